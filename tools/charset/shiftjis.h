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

// Where the bytes [p, p + n) end in whole characters: before a lead byte
// at the end, which waits for its second byte. A byte under 0x40 is a
// character of its own and never a second byte, so pairs are looked for
// only after the last such byte.
inline std::size_t WholeCharactersEnd(const unsigned char *p, std::size_t n)
{
    std::size_t i = n;
    while (i > 0 && p[i - 1] >= 0x40)
        --i;
    while (i < n) {
        if (!IsLead(p[i]))
            ++i;
        else if (i + 1 < n)
            i += 2;
        else
            break;
    }
    return i;
}

// Reads Shift_JIS as browsers do, giving each character to `put`, and
// runs of ASCII (the same in Shift_JIS) whole to `putAscii`. Bytes that
// make no character become U+FFFD.
template <typename PutChar, typename PutAscii>
void Read(const unsigned char *p, const unsigned char *end, PutChar put, PutAscii putAscii)
{
    while (p < end) {
        const unsigned b = *p++;
        if (b <= 0x80) {
            put(char16_t(b));
            if (const auto *run = AsciiRunEnd(p, end); run != p) {
                putAscii(p, std::size_t(run - p));
                p = run;
            }
        } else if (b >= 0xA1 && b <= 0xDF) {
            put(char16_t(0xFF61 + b - 0xA1));
        } else if (IsLead(b)) {
            if (p == end) {
                put(kReplacement);
                break;
            }
            const unsigned trail = *p;
            char16_t c = 0;
            if (IsTrail(trail)) {
                const int pointer = PointerOf(b, trail);
                if (pointer >= 8836 && pointer <= 10715)
                    c = char16_t(0xE000 + pointer - 8836); // user-defined area
                else
                    c = kDecode[pointer];
            }
            if (c != 0) {
                put(c);
                ++p;
            } else {
                put(kReplacement);
                // An ASCII byte after a bad lead byte is read again on its own.
                if (trail >= 0x80)
                    ++p;
            }
        } else {
            put(kReplacement); // 0xA0, 0xFD-0xFF
        }
    }
}

// Well-formed UTF-8 in [in, end) to Shift_JIS at `o` (which needs room for
// as many bytes as it reads: no character takes more in Shift_JIS). Stops
// before a character Shift_JIS cannot hold, which it gives in `*bad`.
// Returns where it stopped (`end` when all went); moves `o` past what it wrote.
const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad);

// Shift_JIS in [in, end) to UTF-8 at `o`, which needs three bytes of room
// for every byte read; returns the end of what it wrote.
char *ToUtf8(const char *in, const char *end, char *o);

// Reads Shift_JIS a piece at a time into UTF-8, as Read() does: a lead byte
// at a piece's end waits for the next. Each U+FFFD written for bytes that
// make no character is counted in errors().
class Decoder
{
public:
    // The most UTF-8 that Decode() writes for `n` bytes, or Finish() for 0.
    static constexpr std::size_t Room(std::size_t n) { return 3 * n + 3; }

    // Writes the UTF-8 of [p, end) at `o`; returns the end of what it wrote.
    char *Decode(const unsigned char *p, const unsigned char *end, char *o);
    // Ends the input: a lead byte left alone becomes U+FFFD.
    char *Finish(char *o);
    std::uint64_t errors() const { return m_errors; }

private:
    unsigned m_lead = 0;
    std::uint64_t m_errors = 0;
};

// What the user reads about a character Shift_JIS cannot hold.
std::string UnencodableMessage(char32_t c);

} // namespace benri::shiftjis
