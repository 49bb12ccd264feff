#include "base32.h"

#include "base32/base32parts.h"
#include "parallel.h"

namespace benri {

QString EncodeBase32(const QByteArray &data)
{
    QString out((data.size() * 8 + 4) / 5, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    auto *o = reinterpret_cast<char16_t *>(out.data());
    const qsizetype n = data.size();
    // Long data in two parts at once, cut after a whole number of groups of
    // five bytes, so that the second part's characters begin at a known place.
    constexpr qsizetype kTwoThreadsFrom = 4 * 1024 * 1024;
    if (n >= kTwoThreadsFrom) {
        const qsizetype mid = n / 2 / 5 * 5;
        RunSideBySide([in, mid, o] { base32::Encode(in, mid, o); },
                      [in, mid, n, o] { base32::Encode(in + mid, n - mid, o + mid / 5 * 8); });
        return out;
    }
    base32::Encode(in, n, o);
    return out;
}

QString Base32EncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeBase32(TextToCharset(text, choice));
}

} // namespace benri
