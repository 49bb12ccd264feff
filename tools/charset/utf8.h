#pragma once

// UTF-8 read, checked and written, without the toolkit: the window's
// character sets, the streams and the command line all read it here.
#include "messages/messages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace benri {

struct Utf8Check
{
    // Bytes from the start that are well-formed UTF-8, whole characters only.
    std::size_t valid = 0;
    // Whether the bytes after `valid` are only the start of a character that
    // the end of the data cut short (more may follow in a stream); otherwise
    // `valid` is the offset of the first byte that is not UTF-8, or the size.
    bool cutShort = false;
};

// The end of the run of ASCII at `p`, taken eight bytes at a time: the
// first block of eight that holds a byte of 0x80 or more, or the last fewer
// than eight bytes before `end`.
inline const unsigned char *AsciiRunEnd(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p, 8);
        if (eight & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    return p;
}

// How a character that begins with the byte `b` goes on: its length in
// bytes (1 for ASCII; 0 where `b` begins none: a continuation byte, 0xC0,
// 0xC1, 0xF5 to 0xFF) and the range its second byte must fall in, which
// rules out overlong forms, surrogates and what lies above U+10FFFF (any
// later byte is 0x80 to 0xBF). The one statement of what well-formed UTF-8
// is, as Unicode defines it: every reader of UTF-8 here asks it.
struct Utf8Lead
{
    int length;
    unsigned lower;
    unsigned upper;
};

constexpr Utf8Lead LeadOf(unsigned b)
{
    if (b < 0x80)
        return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF)
        return {3, b == 0xE0 ? 0xA0u : 0x80u, b == 0xED ? 0x9Fu : 0xBFu};
    if (b >= 0xF0 && b <= 0xF4)
        return {4, b == 0xF0 ? 0x90u : 0x80u, b == 0xF4 ? 0x8Fu : 0xBFu};
    return {0, 0, 0};
}

// What the bytes at `p` make, where the first is 0x80 or more.
struct Utf8Step
{
    enum class Kind { Character, Invalid, CutShort };
    Kind kind;
    // The character read (for Kind::Character).
    char32_t c;
    // The bytes taken: the whole character; where there is none, the bytes
    // one U+FFFD stands for (the lead byte with the continuation bytes it
    // allows before the first it does not: at least 1, never past `end`).
    // CutShort: they are all that is left, and may be the start of a
    // character that more bytes would finish.
    std::size_t length;
};

inline Utf8Step StepUtf8(const unsigned char *p, const unsigned char *end)
{
    const Utf8Lead lead = LeadOf(*p);
    if (lead.length < 2)
        return {Utf8Step::Kind::Invalid, 0, 1};
    char32_t c = *p & (0x7F >> lead.length);
    unsigned lower = lead.lower;
    unsigned upper = lead.upper;
    for (int i = 1; i < lead.length; ++i) {
        if (p + i == end)
            return {Utf8Step::Kind::CutShort, 0, std::size_t(i)};
        const unsigned next = p[i];
        if (next < lower || next > upper)
            return {Utf8Step::Kind::Invalid, 0, std::size_t(i)};
        lower = 0x80;
        upper = 0xBF;
        c = c << 6 | (next & 0x3F);
    }
    return {Utf8Step::Kind::Character, c, std::size_t(lead.length)};
}

// Well-formed UTF-8 as LeadOf() states it. Runs of ASCII are checked eight
// bytes at a time.
inline Utf8Check CheckUtf8(const char *data, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *const begin = p;
    const auto *const end = p + size;
    while (p < end) {
        p = AsciiRunEnd(p, end);
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const Utf8Step step = StepUtf8(p, end);
        if (step.kind != Utf8Step::Kind::Character)
            return {std::size_t(p - begin), step.kind == Utf8Step::Kind::CutShort};
        p += step.length;
    }
    return {size, false};
}

// How many bytes at `p` (where CheckUtf8 found no character) one U+FFFD
// stands for (see Utf8Step::length).
inline std::size_t InvalidUtf8Length(const unsigned char *p, const unsigned char *end)
{
    return StepUtf8(p, end).length;
}

// Writes the UTF-8 of `c` (a scalar value) at `o` and moves `o` past it.
inline void PutUtf8(char32_t c, char *&o)
{
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
}

// Reads the character at `p` of text known to be well-formed UTF-8 (its
// first byte 0x80 or more, checked before) and moves `p` past it.
inline char32_t ReadUtf8(const unsigned char *&p)
{
    const unsigned b = *p;
    char32_t c;
    if (b < 0xE0) {
        c = (b & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
    } else if (b < 0xF0) {
        c = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
    } else {
        c = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        p += 4;
    }
    return c;
}

// Well-formed UTF-8 in [in, end) to another character set at `o`: runs of
// ASCII copied whole (the same in every set written here), every other
// character written by `put(c, o)`, which returns false, writing nothing,
// for one the set cannot hold. Stops before such a character and gives it
// in `*bad`. Returns where it stopped (`end` when all went).
template <typename Put>
const char *Utf8ToCharset(const char *in, const char *end, char *&o, char32_t *bad, Put put)
{
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    while (p < stop) {
        if (*p < 0x80) {
            const auto *run = AsciiRunEnd(p + 1, stop);
            std::memcpy(o, p, std::size_t(run - p));
            o += run - p;
            p = run;
            continue;
        }
        const auto *at = p;
        const char32_t c = ReadUtf8(p);
        if (!put(c, o)) {
            *bad = c;
            return reinterpret_cast<const char *>(at);
        }
    }
    return end;
}

// What the user reads about a character that `charset` cannot hold: the
// character itself (nothing for a lone surrogate) and its code point.
inline std::string UnencodableMessage(std::string_view charset, char32_t c)
{
    std::string shown;
    if (c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
        char bytes[4];
        char *o = bytes;
        PutUtf8(c, o);
        shown.assign(bytes, std::size_t(o - bytes));
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t v = c; v != 0 || hex.size() < 4; v >>= 4)
        hex.insert(hex.begin(), kHex[v & 15]);
    return Tr("%1$s cannot hold the character \"%2$s\" (U+%3$s)", {charset, shown, hex});
}

// What the user reads about bytes that are not UTF-8: where the first one
// stands, counted in bytes from 0, and its value.
inline std::string InvalidUtf8Message(std::uint64_t offset, unsigned char byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    const char value[] = {kHex[byte >> 4], kHex[byte & 15], '\0'};
    return Tr("byte 0x%1$s is not UTF-8 (offset %2$s)", {value, std::to_string(offset)});
}

} // namespace benri
