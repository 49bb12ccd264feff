#pragma once

// The web's Shift_JIS (code page 932 with the NEC and IBM extensions, as
// browsers read and write it), in plain C++: the window's character sets
// and the command line's streams are both made on this.

#include "charset/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace benri::shiftjis {

// Double-byte codes are numbered by "pointer": 188 trail bytes (0x40-0x7E,
// 0x80-0xFC) for each lead byte (0x81-0x9F, 0xE0-0xFC).
inline constexpr int kTrailsPerLead = 188;
inline constexpr int kPointerCount = 60 * kTrailsPerLead; // 11280

// Made at build time: the character of each pointer (0 where none), and
// the two bytes of each character of the Basic Multilingual Plane (high
// byte first; 0 where Shift_JIS has none).
extern const char16_t kDecode[kPointerCount];
extern const std::uint16_t kEncode[0x10000];

// The same pointers number JIS X 0208 by row and cell (row × 94 + cell,
// from 0), as EUC-JP and ISO-2022-JP write them: those reach only the
// first 94 rows (pointers under kJisPointerCount). Pointers from
// kUserDefinedFirst to kIbmFirst - 1 are the user-defined area; from
// kIbmFirst on, IBM's rows repeat characters that NEC's copy of them (from
// pointer 8272) holds, and kIbmFirstPointer gives, for each, the first
// pointer of its character.
inline constexpr int kJisPointerCount = 94 * 94; // 8836
inline constexpr int kUserDefinedFirst = kJisPointerCount;
inline constexpr int kIbmFirst = 10716;
extern const std::uint16_t kIbmFirstPointer[kPointerCount - kIbmFirst];

inline constexpr char16_t kReplacement = 0xFFFD;

constexpr bool IsLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsTrail(unsigned b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

constexpr int PointerOf(unsigned lead, unsigned trail)
{
    const unsigned leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    const unsigned trailOffset = trail < 0x7F ? 0x40 : 0x41;
    return int((lead - leadOffset) * kTrailsPerLead + trail - trailOffset);
}

// Writes the Shift_JIS of one character at `o` (one or two bytes) and
// moves `o` past it; false, writing nothing, when Shift_JIS cannot hold it.
inline bool Put(char32_t c, char *&o)
{
    if (c <= 0x80) {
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
        *o++ = char(c - 0xFF61 + 0xA1);
        return true;
    }
    if (c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF)) {
        if (const std::uint16_t code = kEncode[c]) {
            *o++ = char(code >> 8);
            *o++ = char(code & 0xFF);
            return true;
        }
    }
    return false;
}

// The character of the two bytes `lead` (IsLead) and `trail`, or 0 where
// they make none: the user-defined area's pointers stand for the Private
// Use Area from U+E000, as browsers read them.
inline char16_t PairOf(unsigned lead, unsigned trail)
{
    if (!IsTrail(trail))
        return 0;
    const int pointer = PointerOf(lead, trail);
    if (pointer >= kUserDefinedFirst && pointer < kIbmFirst)
        return char16_t(0xE000 + pointer - kUserDefinedFirst);
    return kDecode[pointer];
}

// Reads Shift_JIS as browsers read it, a piece at a time: a lead byte at a
// piece's end waits for the next piece. The one place where Shift_JIS is
// read; Read() and ToUtf8() below read a whole text with it.
class Decoder
{
public:
    // The most UTF-8 that Decode() writes for `n` bytes, or Finish() for 0.
    static constexpr std::size_t Room(std::size_t n) { return 3 * n + 3; }

    // Gives each character of [p, end) to `put` (a char16_t: every
    // character Shift_JIS holds is in the BMP) and each run of ASCII, the
    // same in Shift_JIS, whole to `putAscii` (its bytes and their count).
    // Bytes that make no character become U+FFFD, each counted in errors():
    // a lead byte with a byte that ends no pair (an ASCII byte after it is
    // read again on its own), and 0xA0 and 0xFD to 0xFF.
    template <typename Put, typename PutAscii>
    void Read(const unsigned char *p, const unsigned char *end, Put put, PutAscii putAscii)
    {
        if (m_lead != 0 && p < end) {
            const unsigned lead = m_lead;
            m_lead = 0;
            p = pair(lead, p, put);
        }
        while (p < end) {
            const unsigned b = *p;
            if (b < 0x80) {
                const auto *run = AsciiRunEnd(p + 1, end);
                putAscii(p, std::size_t(run - p));
                p = run;
                continue;
            }
            ++p;
            if (IsLead(b)) {
                if (p == end) {
                    m_lead = b;
                    break;
                }
                p = pair(b, p, put);
            } else if (b >= 0xA1 && b <= 0xDF) {
                put(char16_t(0xFF61 + b - 0xA1)); // half-width katakana
            } else if (b == 0x80) {
                put(char16_t(0x80));
            } else {
                put(kReplacement);
                ++m_errors;
            }
        }
    }
    // Ends the input: a lead byte left alone becomes U+FFFD.
    template <typename Put>
    void Finish(Put put)
    {
        if (m_lead != 0) {
            m_lead = 0;
            put(kReplacement);
            ++m_errors;
        }
    }

    // The same, writing UTF-8 at `o`; each returns the end of what it wrote.
    char *Decode(const unsigned char *p, const unsigned char *end, char *o);
    char *Finish(char *o);

    std::uint64_t errors() const { return m_errors; }

private:
    // The pair of `lead` and the byte at `p`; returns where reading goes on.
    template <typename Put>
    const unsigned char *pair(unsigned lead, const unsigned char *p, Put &put)
    {
        const unsigned trail = *p;
        if (const char16_t c = PairOf(lead, trail)) {
            put(c);
            return p + 1;
        }
        put(kReplacement);
        ++m_errors;
        return trail >= 0x80 ? p + 1 : p;
    }

    unsigned m_lead = 0;
    std::uint64_t m_errors = 0;
};

// A whole text read as Decoder reads it.
template <typename PutChar, typename PutAscii>
void Read(const unsigned char *p, const unsigned char *end, PutChar put, PutAscii putAscii)
{
    Decoder decoder;
    decoder.Read(p, end, put, putAscii);
    decoder.Finish(put);
}

// Well-formed UTF-8 in [in, end) to Shift_JIS at `o` (which needs room for
// as many bytes as it reads: no character takes more in Shift_JIS). Stops
// before a character Shift_JIS cannot hold, which it gives in `*bad`.
// Returns where it stopped (`end` when all went); moves `o` past what it wrote.
const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad);

// Shift_JIS in [in, end) to UTF-8 at `o`, which needs three bytes of room
// for every byte read; returns the end of what it wrote.
char *ToUtf8(const char *in, const char *end, char *o);

// What the user reads about a character Shift_JIS cannot hold.
std::string UnencodableMessage(char32_t c);

} // namespace benri::shiftjis
