#include "codec/codec.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QByteArray decoded = DecodeURLComponent(text);
    // Decoding never lengthens: each escape shrinks, everything else stays.
    if (decoded.size() > text.toUtf8().size())
        abort();
    const QString encoded = EncodeURLComponent(bytes);
    for (const QChar c : encoded)
        if (c.unicode() > 0x7E)
            abort();
    if (DecodeURLComponent(encoded) != bytes)
        abort();
    // ASCII is the same in Shift_JIS: an ASCII text decodes as its bytes do.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii && UriDecodeText(text, CharsetChoice::ShiftJIS) != CharsetToText(decoded, CharsetChoice::ShiftJIS))
        abort();
    return 0;
}
