#include "charset/charset.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const CharsetChoice choice : {CharsetChoice::UTF8, CharsetChoice::ShiftJIS}) {
        const QString text = CharsetToText(bytes, choice);
        if (text.size() > bytes.size())
            abort(); // every character comes from at least one byte
        if (text.contains(QChar(0xFFFD)))
            continue;
        // Text read without a replacement is written back the same way.
        const QByteArray again = TextToCharset(text, choice);
        if (choice == CharsetChoice::UTF8 && again != bytes)
            abort();
        if (CharsetToText(again, choice) != text)
            abort();
    }
    return 0;
}
