#pragma once

// RFC 4648 Base32 (the section 6 alphabet) in plain C++: the encoder the
// window's codec and the command line's stream share, and the command
// line's decoder.

#include "pairtable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace benri::base32 {

inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

inline constexpr auto kPairs = MakePairTable<5>(kAlphabet);

// The two ASCII characters of every 10-bit value.
constexpr std::array<std::array<char, 2>, 1024> MakeBytePairs()
{
    std::array<std::array<char, 2>, 1024> pairs{};
    for (unsigned v = 0; v < pairs.size(); ++v)
        pairs[v] = {kAlphabet[v >> 5], kAlphabet[v & 31]};
    return pairs;
}
inline constexpr auto kBytePairs = MakeBytePairs();

// Eight characters for every five bytes into `o`, and the rest of the bits
// without padding; returns the end.
template <typename Char>
Char *Encode(const unsigned char *in, std::ptrdiff_t n, Char *o)
{
    // Five bytes make eight characters exactly.
    std::ptrdiff_t i = 0;
    for (; i + 5 <= n; i += 5) {
        const std::uint64_t v = std::uint64_t(in[i]) << 32 | std::uint64_t(in[i + 1]) << 24
            | std::uint64_t(in[i + 2]) << 16 | std::uint64_t(in[i + 3]) << 8 | in[i + 4];
        if constexpr (sizeof(Char) == 1) {
            for (int k = 0; k < 4; ++k)
                std::memcpy(o + 2 * k, kBytePairs[(v >> (30 - 10 * k)) & 0x3FF].data(), 2);
        } else {
            for (int k = 0; k < 4; ++k)
                std::memcpy(o + 2 * k, &kPairs[(v >> (30 - 10 * k)) & 0x3FF], 4);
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

// Value of each character: 0-31 for the alphabet (lower-case letters read
// as upper-case), kSkip for line breaks, spaces and tabs, kPad for "=",
// kBad for everything else.
inline constexpr signed char kSkip = -1;
inline constexpr signed char kPad = -2;
inline constexpr signed char kBad = -3;
constexpr std::array<signed char, 256> MakeValues()
{
    std::array<signed char, 256> v{};
    for (auto &x : v)
        x = kBad;
    for (int i = 0; i < 32; ++i) {
        v[std::size_t(static_cast<unsigned char>(kAlphabet[i]))] = static_cast<signed char>(i);
        if (kAlphabet[i] >= 'A' && kAlphabet[i] <= 'Z')
            v[std::size_t(kAlphabet[i] - 'A' + 'a')] = static_cast<signed char>(i);
    }
    for (const char c : {'\n', '\r', ' ', '\t'})
        v[std::size_t(c)] = kSkip;
    v['='] = kPad;
    return v;
}
inline constexpr auto kValues = MakeValues();

// The Base32 reader, fed a piece of text at a time. Line breaks, spaces and
// tabs are skipped. Padding may be left out; where it is written, "="
// follows a group until it is eight long (so that padded encodings written
// one after another read as one), and may stop short only at the end. Any
// other character, a character within a group's padding, and a group whose
// characters hold no whole number of bytes (1, 3 or 6 of them) are errors:
// read() and finish() then return nullptr, and fault() says what and where.
class Reader
{
public:
    enum class Fault { None, BadCharacter, CutGroup };

    // Writes a byte for every 8/5 characters at most, counting the up to
    // seven characters of a group begun in an earlier piece.
    // Returns the end of what was written, or nullptr on an error.
    char *read(const char *p, const char *end, char *o)
    {
        const char *const start = p;
        while (p < end) {
            // Whole groups of eight alphabet characters, the common case.
            if (m_count == 0 && !m_padding) {
                while (end - p >= 8) {
                    std::uint64_t v = 0;
                    int bad = 0;
                    for (int k = 0; k < 8; ++k) {
                        const int x = kValues[static_cast<unsigned char>(p[k])];
                        bad |= x;
                        v = v << 5 | std::uint64_t(x & 31);
                    }
                    if (bad < 0)
                        break;
                    o[0] = char(v >> 32);
                    o[1] = char(v >> 24);
                    o[2] = char(v >> 16);
                    o[3] = char(v >> 8);
                    o[4] = char(v);
                    o += 5;
                    p += 8;
                }
                if (p == end)
                    break;
            }
            const unsigned char c = static_cast<unsigned char>(*p);
            const int x = kValues[c];
            if (x == kSkip) {
                ++p;
                continue;
            }
            // After "=", only more "=" until the group is whole.
            if (x == kBad || (x >= 0 && m_padding) || (x == kPad && m_count == 0))
                return fail(Fault::BadCharacter, m_offset + std::uint64_t(p - start), c);
            if (x == kPad) {
                if (!m_padding) {
                    o = flush(o);
                    if (!o)
                        return fail(Fault::CutGroup, m_groupStart, c);
                    m_padding = true;
                }
                if (++m_padded == 8) { // the group and its padding are whole
                    m_padding = false;
                    m_padded = 0;
                    m_count = 0;
                }
                ++p;
                continue;
            }
            if (m_count == 0)
                m_groupStart = m_offset + std::uint64_t(p - start);
            m_bits = m_bits << 5 | std::uint64_t(x);
            m_padded = ++m_count;
            if (m_count == 8) {
                for (int k = 4; k >= 0; --k)
                    *o++ = char(m_bits >> (8 * k));
                m_bits = 0;
                m_count = 0;
                m_padded = 0;
            }
            ++p;
        }
        m_offset += std::uint64_t(end - start);
        return o;
    }

    // The bytes of a last group left without padding; nullptr when its
    // characters hold no whole number of bytes.
    char *finish(char *o)
    {
        if (m_padding) {
            m_padding = false;
            m_count = 0;
            m_padded = 0;
            return o;
        }
        char *end = flush(o);
        if (!end)
            return fail(Fault::CutGroup, m_groupStart, 0);
        m_count = 0;
        m_padded = 0;
        return end;
    }

    Fault fault() const { return m_fault; }
    // Where the error stands, in bytes from the start of all the text read:
    // the bad character, or the first character of the cut group.
    std::uint64_t faultOffset() const { return m_faultOffset; }
    unsigned char faultByte() const { return m_faultByte; }

private:
    // Writes the whole bytes of the group begun so far; nullptr when its
    // characters can hold none exactly.
    char *flush(char *o)
    {
        static constexpr int kBytesOf[8] = {0, -1, 1, -1, 2, 3, -1, 4};
        const int bytes = kBytesOf[m_count];
        if (bytes < 0)
            return nullptr;
        const int spare = 5 * m_count - 8 * bytes;
        for (int k = bytes - 1; k >= 0; --k)
            *o++ = char(m_bits >> (spare + 8 * k));
        m_bits = 0;
        return o;
    }

    char *fail(Fault fault, std::uint64_t offset, unsigned char byte)
    {
        m_fault = fault;
        m_faultOffset = offset;
        m_faultByte = byte;
        return nullptr;
    }

    std::uint64_t m_bits = 0;
    int m_count = 0;      // characters of the current group
    int m_padded = 0;     // characters and "=" of the current group
    bool m_padding = false;
    std::uint64_t m_offset = 0;     // text read before this piece
    std::uint64_t m_groupStart = 0; // where the current group began
    Fault m_fault = Fault::None;
    std::uint64_t m_faultOffset = 0;
    unsigned char m_faultByte = 0;
};

} // namespace benri::base32
