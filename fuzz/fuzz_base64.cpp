#include "codec/codec.h"

#include <QList>
#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Any text decodes without harm.
    (void)DecodeBase64(QString::fromLatin1(bytes));
    (void)DecodeBase64(QString::fromUtf8(bytes));
    // Encoding gives lines of at most 76 characters that decode to the input.
    const QString encoded = EncodeBase64(bytes, 76);
    for (const QStringView line : QStringView(encoded).split(u'\n'))
        if (line.size() > 76 || line.isEmpty() != encoded.isEmpty())
            abort();
    if (DecodeBase64(encoded) != bytes)
        abort();
    // The page's encoder, which converts the text a slice at a time, writes
    // what encoding the text's whole UTF-8 writes, lone surrogates included.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    if (Base64EncodeText(text, CharsetChoice::UTF8) != EncodeBase64(text.toUtf8(), 76))
        abort();
    return 0;
}
