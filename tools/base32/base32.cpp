#include "base32.h"

#include "pairtable.h"
#include "parallel.h"

#include <array>
#include <cstring>

namespace benri {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

constexpr auto kPairs = MakePairTable<5>(kAlphabet);

// The two ASCII characters of every 10-bit value.
constexpr std::array<std::array<char, 2>, 1024> makeBytePairs()
{
    std::array<std::array<char, 2>, 1024> pairs{};
    for (unsigned v = 0; v < pairs.size(); ++v)
        pairs[v] = {kAlphabet[v >> 5], kAlphabet[v & 31]};
    return pairs;
}
constexpr auto kBytePairs = makeBytePairs();

} // namespace

namespace {

// Eight characters for every five bytes into `o`, and the rest of the bits;
// returns the end.
template <typename Char>
Char *encode(const unsigned char *in, qsizetype n, Char *o)
{
    // Five bytes make eight characters exactly.
    qsizetype i = 0;
    for (; i + 5 <= n; i += 5) {
        const quint64 v = quint64(in[i]) << 32 | quint64(in[i + 1]) << 24 | quint64(in[i + 2]) << 16
            | quint64(in[i + 3]) << 8 | in[i + 4];
        if constexpr (sizeof(Char) == 1) {
            for (int k = 0; k < 4; ++k)
                memcpy(o + 2 * k, kBytePairs[(v >> (30 - 10 * k)) & 0x3FF].data(), 2);
        } else {
            for (int k = 0; k < 4; ++k)
                memcpy(o + 2 * k, &kPairs[(v >> (30 - 10 * k)) & 0x3FF], 4);
        }
        o += 8;
    }
    // The rest: walk the bit stream five bits at a time; b is how many bits
    // of byte i are already used.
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
        *o++ = Char(kAlphabet[value]);
    }
    return o;
}

} // namespace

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
        RunSideBySide([in, mid, o] { encode(in, mid, o); },
                      [in, mid, n, o] { encode(in + mid, n - mid, o + mid / 5 * 8); });
        return out;
    }
    encode(in, n, o);
    return out;
}

QByteArray EncodeBase32Ascii(QByteArrayView data)
{
    QByteArray out((data.size() * 8 + 4) / 5, Qt::Uninitialized);
    encode(reinterpret_cast<const unsigned char *>(data.data()), data.size(), out.data());
    return out;
}

QString Base32EncodeText(const QString &text, CharsetChoice choice)
{
    return EncodeBase32(TextToCharset(text, choice));
}

} // namespace benri
