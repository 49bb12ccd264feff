#pragma once

// Pieces the codecs share with their streaming forms; plain C++, so that
// the command line's codecs need nothing else.

#include <array>
#include <cstddef>
#include <type_traits>

namespace benri {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr char kHex[] = "0123456789ABCDEF";

// Base64's line width where nothing else is asked for: the most RFC 2045
// allows, as the window and benri-cli write it.
inline constexpr int kBase64LineWidth = 76;

// Value of each Base64 character, both alphabets; -1 outside them, -2 for "=".
constexpr std::array<signed char, 128> MakeBase64Values()
{
    std::array<signed char, 128> v{};
    for (auto &x : v)
        x = -1;
    for (int i = 0; i < 64; ++i)
        v[std::size_t(kBase64Alphabet[i])] = static_cast<signed char>(i);
    v['-'] = 62;
    v['_'] = 63;
    v['='] = -2;
    return v;
}
inline constexpr auto kBase64Values = MakeBase64Values();

constexpr int HexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte an escape of two hexadecimal digits stands for ("%41" in a URI,
// "=41" in a quoted word), where p[i] opens one of the n units; -1 where the
// text ends before the two digits or they are not both hexadecimal.
template <typename Unit>
constexpr int EscapedByte(const Unit *p, std::size_t i, std::size_t n)
{
    if (i + 2 >= n)
        return -1;
    auto unit = [](Unit u) { return static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(u)); };
    const int hi = HexValue(unit(p[i + 1]));
    const int lo = HexValue(unit(p[i + 2]));
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

// The RFC 3986 unreserved characters, which percent-encoding leaves alone.
constexpr bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// The lenient Base64 reader, fed a piece of text at a time: white space and
// other characters outside the alphabet are skipped, "-" and "_" read as "+"
// and "/", and "=" ends the current group. A group cut short by "=" or by
// the end leaves its whole bytes. Writes at most three bytes for every four
// characters, plus two.
class Base64Reader
{
public:
    template <typename Char>
    char *read(const Char *p, const Char *end, char *o)
    {
        while (p < end) {
            // Whole groups of four alphabet characters, the common case.
            if (m_count == 0) {
                while (end - p >= 4) {
                    if ((unsigned(p[0]) | unsigned(p[1]) | unsigned(p[2]) | unsigned(p[3])) >= 128)
                        break;
                    const int a = kBase64Values[std::size_t(p[0])], b = kBase64Values[std::size_t(p[1])];
                    const int c = kBase64Values[std::size_t(p[2])], d = kBase64Values[std::size_t(p[3])];
                    if ((a | b | c | d) < 0)
                        break;
                    const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
                    o[0] = char(v >> 16);
                    o[1] = char((v >> 8) & 0xFF);
                    o[2] = char(v & 0xFF);
                    o += 3;
                    p += 4;
                }
                if (p == end)
                    break;
            }
            const unsigned c = unsigned(*p++) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF);
            const int v = c < 128 ? kBase64Values[c] : -1;
            if (v >= 0) {
                m_bits = m_bits << 6 | unsigned(v);
                if (++m_count == 4) {
                    o[0] = char(m_bits >> 16);
                    o[1] = char((m_bits >> 8) & 0xFF);
                    o[2] = char(m_bits & 0xFF);
                    o += 3;
                    m_bits = 0;
                    m_count = 0;
                }
            } else if (v == -2) {
                o = finish(o);
            }
        }
        return o;
    }

    // The whole bytes of a group cut short, if any.
    char *finish(char *o)
    {
        // A group cut short leaves 12 or 18 bits: one or two whole bytes.
        if (m_count >= 2)
            *o++ = char((m_bits >> (6 * m_count - 8)) & 0xFF);
        if (m_count == 3)
            *o++ = char((m_bits >> 2) & 0xFF);
        m_bits = 0;
        m_count = 0;
        return o;
    }

private:
    unsigned m_bits = 0;
    int m_count = 0; // characters in the current group of four
};

} // namespace benri
