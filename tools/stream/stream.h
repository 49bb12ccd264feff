#pragma once

#include "charset/charset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace benri {

// One stage of a conversion that runs over input of any size a piece at a
// time: whatever the pieces, the output is the same as the whole input's
// in one go (a character, a group or an escape cut by a piece's edge is
// kept until the next piece brings the rest).
class ByteStream
{
public:
    virtual ~ByteStream() = default;
    // Appends to `out` what `in` turns into so far.
    virtual void Feed(QByteArrayView in, QByteArray &out) = 0;
    // Appends what is left once the input has ended.
    virtual void Finish(QByteArray &out) = 0;
};

// Base64 in lines of `lineWrap` characters (one line when 0), each ended by
// a line feed as the command-line base64 writes them: EncodeBase64's lines.
// What is kept between pieces does not grow with the width.
std::unique_ptr<ByteStream> MakeBase64Encoder(qint64 lineWrap = 76);
// DecodeBase64's lenient reading.
std::unique_ptr<ByteStream> MakeBase64Decoder();
// EncodeURLComponent's escapes, with a line feed at the end.
std::unique_ptr<ByteStream> MakeUriEncoder();
// "%" and two hex digits become that byte; every other byte stays.
std::unique_ptr<ByteStream> MakeUriDecoder();
// EncodeBase32's characters (no padding), with a line feed at the end.
std::unique_ptr<ByteStream> MakeBase32Encoder();

// UTF-8 text to the chosen character set, as TextToCharset makes it. A
// character Shift_JIS cannot hold raises ToolError naming it and where it
// stands (line and character, counted from 1); bytes that are not UTF-8
// raise ToolError naming the offset of the first. UTF-8 passes unchanged.
std::unique_ptr<ByteStream> MakeTextToCharset(CharsetChoice choice);
// The chosen character set to UTF-8 text, as CharsetToText reads it. UTF-8
// passes unchanged.
std::unique_ptr<ByteStream> MakeCharsetToText(CharsetChoice choice);

} // namespace benri
