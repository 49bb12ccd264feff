#pragma once

#include <QSysInfo>
#include <QtGlobal>
#include <array>

namespace benri {

// For an encoder that writes `Bits` bits per character: the two UTF-16
// characters of every 2*Bits-bit value, packed so that one 32-bit store
// writes them in order.
template <int Bits, size_t N>
constexpr std::array<quint32, size_t(1) << (2 * Bits)> MakePairTable(const char (&alphabet)[N])
{
    static_assert(N - 1 == (size_t(1) << Bits), "one character per value");
    std::array<quint32, size_t(1) << (2 * Bits)> pairs{};
    for (unsigned v = 0; v < pairs.size(); ++v) {
        const quint32 first = char16_t(alphabet[v >> Bits]);
        const quint32 second = char16_t(alphabet[v & ((1u << Bits) - 1)]);
        pairs[v] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? (second << 16 | first) : (first << 16 | second);
    }
    return pairs;
}

} // namespace benri
