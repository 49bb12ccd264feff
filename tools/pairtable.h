#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace benri {

// For an encoder that writes `Bits` bits per character: the two UTF-16
// characters of every 2*Bits-bit value, packed so that one 32-bit store
// writes them in order.
template <int Bits, std::size_t N>
constexpr std::array<std::uint32_t, std::size_t(1) << (2 * Bits)> MakePairTable(const char (&alphabet)[N])
{
    static_assert(N - 1 == (std::size_t(1) << Bits), "one character per value");
    std::array<std::uint32_t, std::size_t(1) << (2 * Bits)> pairs{};
    for (unsigned v = 0; v < pairs.size(); ++v) {
        const std::uint32_t first = char16_t(alphabet[v >> Bits]);
        const std::uint32_t second = char16_t(alphabet[v & ((1u << Bits) - 1)]);
        pairs[v] = std::endian::native == std::endian::little ? (second << 16 | first) : (first << 16 | second);
    }
    return pairs;
}

} // namespace benri
