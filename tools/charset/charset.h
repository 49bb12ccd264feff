#pragma once

#include "charset/charsetchoice.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace benri {

// The text's bytes in the chosen set, with no byte-order mark or terminator.
// Shift_JIS is the web's Shift_JIS (code page 932 with the NEC and IBM
// extensions). A character Shift_JIS cannot hold raises ToolError naming it.
QByteArray TextToCharset(const QString &text, CharsetChoice choice);
// The same bytes for text given as UTF-8 (read as CharsetToText reads it).
QByteArray Utf8ToCharset(QByteArrayView utf8, CharsetChoice choice);

// The bytes read in the chosen set. Invalid or unmapped sequences become
// U+FFFD, exactly as a browser's TextDecoder reads them.
QString CharsetToText(const QByteArray &bytes, CharsetChoice choice);
// The same text, as UTF-8.
QByteArray CharsetToUtf8(QByteArrayView bytes, CharsetChoice choice);

} // namespace benri
