/*
 * Fuzzes the charset converters with the input read as UTF-8 text. UTF-8 must round-trip exactly.
 * Whenever Shift_JIS encoding succeeds, its bytes must decode without a new U+FFFD and must
 * re-encode to the same text.
 */
#include "charset/charset.h"
#include "toolerror.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (CharsetToText(TextToCharset(text, CharsetChoice::UTF8), CharsetChoice::UTF8) != text)
        abort();
    try {
        const QByteArray sjis = TextToCharset(text, CharsetChoice::ShiftJIS);
        // What the encoder writes always reads back, and reads back stably.
        const QString read = CharsetToText(sjis, CharsetChoice::ShiftJIS);
        // fromUtf8 already turns invalid input bytes into U+FFFD, so only a replacement character
        // that the input lacks counts against the decoder.
        if (read.contains(QChar(0xFFFD)) && !text.contains(QChar(0xFFFD)))
            abort();
        if (CharsetToText(TextToCharset(read, CharsetChoice::ShiftJIS), CharsetChoice::ShiftJIS) != read)
            abort();
    } catch (const ToolError &) {
        // a character Shift_JIS cannot hold
    }
    return 0;
}
