#pragma once

#include "charset/charset.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace benri {

// RFC 4648 Base64 with "=" padding, broken into lines of `lineWrap`
// characters separated by a line feed (none after the last line).
// A lineWrap of 0 or less writes one line.
QString EncodeBase64(const QByteArray &data, int lineWrap);

// Lenient: white space and other characters outside the alphabet are skipped,
// the URL-safe "-" and "_" are read as "+" and "/", padding may be missing,
// and "=" ends the current group, so concatenated encodings decode.
QByteArray DecodeBase64(const QString &data);

// Percent-encodes every byte except the RFC 3986 unreserved characters,
// with upper-case hex digits.
QString EncodeURLComponent(const QByteArray &data);

// "%" and two hex digits (either case) become that byte; every other
// character, a "%" without two hex digits and "+" included, stays as its
// own UTF-8 bytes.
QByteArray DecodeURLComponent(const QString &data);

QString Base64EncodeText(const QString &text, CharsetChoice choice);
// Base64 read as text in the chosen set; but a text that holds an RFC 2047
// encoded-word is a mail header value, decoded as mime::DecodeHeader
// decodes it whatever the choice (its errors raise ToolError).
QString Base64DecodeText(const QString &text, CharsetChoice choice);
// Whether "=?", which opens every encoded-word, stands in the text, so that
// it may be a mail header value rather than Base64.
bool MayHoldEncodedWord(QStringView text);
QString UriEncodeText(const QString &text, CharsetChoice choice);
// Percent-decoding of a text whose bytes are in `choice`: escapes give
// their bytes, every other character its bytes in the chosen set, and the
// bytes are read in that set (so "あ%82%A0" is ああ in Shift_JIS). A
// character the set cannot hold raises ToolError naming it.
QString UriDecodeText(const QString &text, CharsetChoice choice);
// The bytes UriDecodeText reads: escapes' bytes, and every other character
// in the chosen set. Raises ToolError for a character the set cannot hold.
QByteArray UriDecodeBytes(QStringView text, CharsetChoice choice);

// The same four over text that comes and goes a piece at a time (the blocks
// of a text control, whose pieces may end anywhere, inside a surrogate pair
// or an escape): the output is exactly what the functions above make of the
// whole, handed to `out` a piece at a time as it is made, so that neither
// the text nor the result is ever held whole beside the other. They raise
// ToolError as those do, possibly after some output has gone.
using TextPieces = QList<QStringView>;
using TextOut = std::function<void(QStringView)>;
void Base64EncodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out);
void Base64DecodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out);
void UriEncodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out);
void UriDecodeText(const TextPieces &text, CharsetChoice choice, const TextOut &out);

} // namespace benri
