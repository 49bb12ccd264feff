#include "base32.h"

namespace benri {

QString EncodeBase32(const QByteArray &data)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    QString out((n * 8 + 4) / 5, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());

    // Walk the bit stream five bits at a time; b is how many bits of byte i
    // are already used.
    qsizetype i = 0;
    int b = 0;
    while (i < n) {
        unsigned value;
        if (b <= 3) {
            value = (in[i] >> (3 - b)) & 0x1F;
            b = (b + 5) % 8;
            if (b == 0)
                ++i;
        } else {
            const int next = b - 3; // bits taken from byte i + 1
            value = (in[i] & (0xFFu >> b)) << next;
            if (i + 1 < n)
                value |= in[i + 1] >> (8 - next);
            b = next;
            ++i;
        }
        *o++ = char16_t(kAlphabet[value]);
    }
    return out;
}

QString Base32EncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeBase32(TextToCharset(text, choice));
}

} // namespace benri
