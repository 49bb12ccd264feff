#pragma once

// EUC-JP as the WHATWG Encoding Standard reads and writes it: ASCII, JIS X
// 0208 (with NEC's and IBM's characters) in two bytes from 0xA1, half-width
// katakana after 0x8E and, when reading, JIS X 0212 after 0x8F. Plain C++.

#include "charset/jis0208.h"
#include "charset/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace benri::eucjp {

// JIS X 0212 by pointer (row × 94 + cell), 0 where none; made at build time.
extern const char16_t kJis0212[jis0208::kPointerCount];

// Writes the EUC-JP of one character at `o` (one or two bytes) and moves
// `o` past it; false, writing nothing, when EUC-JP cannot hold it.
inline bool Put(char32_t c, char *&o)
{
    if (c < 0x80) {
        *o++ = char(c);
        return true;
    }
    if (c == 0xA5) {
        *o++ = '\x5C';
        return true;
    }
    if (c == 0x203E) {
        *o++ = '\x7E';
        return true;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        *o++ = '\x8E';
        *o++ = char(c - 0xFF61 + 0xA1);
        return true;
    }
    const int pointer = jis0208::PointerOf(c);
    if (pointer < 0)
        return false;
    *o++ = char(pointer / 94 + 0xA1);
    *o++ = char(pointer % 94 + 0xA1);
    return true;
}

// Well-formed UTF-8 in [in, end) to EUC-JP at `o` (which needs room for as
// many bytes as it reads). Stops before a character EUC-JP cannot hold,
// which it gives in `*bad`. Returns where it stopped (`end` when all went);
// moves `o` past what it wrote.
const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad);

// Reads EUC-JP a piece at a time into UTF-8: a sequence cut by a piece's
// end is finished by the next. Bytes that make no character become U+FFFD
// (an ASCII byte that cannot end a sequence is then read on its own), and
// each is counted in errors().
class Decoder
{
public:
    // The most UTF-8 that Decode() writes for `n` bytes, or Finish() for 0.
    static constexpr std::size_t Room(std::size_t n) { return 3 * n + 3; }

    // Writes the UTF-8 of [p, end) at `o`; returns the end of what it wrote.
    char *Decode(const unsigned char *p, const unsigned char *end, char *o);
    // Ends the input: a sequence left unfinished becomes U+FFFD.
    char *Finish(char *o);
    std::uint64_t errors() const { return m_errors; }

private:
    unsigned m_lead = 0;
    bool m_jis0212 = false;
    std::uint64_t m_errors = 0;
};

} // namespace benri::eucjp
