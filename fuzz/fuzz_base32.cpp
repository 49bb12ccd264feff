/*
 * Fuzzes EncodeBase32 by checking that its output has the expected length and that each character
 * matches the input's next five bits, read one at a time, with zeros filling in past the end.
 */
#include "base32/base32.h"

#include <cstdlib>

using namespace benri;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString encoded = EncodeBase32(bytes);
    // For example, 3 bytes give (24+4)/5 = 5 characters, so no '=' padding is allowed.
    if (size_t(encoded.size()) != (size * 8 + 4) / 5)
        abort();
    // Bit by bit, the slow way.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    for (qsizetype k = 0; k < encoded.size(); ++k) {
        unsigned v = 0;
        for (size_t bit = size_t(k) * 5; bit < size_t(k) * 5 + 5; ++bit) {
            // Bits past the last byte read as zero, which fills out the final group.
            const unsigned b = bit / 8 < size ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0;
            v = v << 1 | b;
        }
        if (encoded[k] != QLatin1Char(alphabet[v]))
            abort();
    }
    return 0;
}
