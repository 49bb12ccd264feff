#pragma once

// Checking UTF-8 without the toolkit: the command line reads its text with
// this before anything else touches it.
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

// Well-formed means as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF. Runs of ASCII are checked eight bytes at a time.
inline Utf8Check CheckUtf8(const char *data, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *const begin = p;
    const auto *const end = p + size;
    while (p < end) {
        p = AsciiRunEnd(p, end);
        if (p == end)
            break;
        const unsigned b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned lower = 0x80;
        unsigned upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            lower = b == 0xE0 ? 0xA0 : 0x80;
            upper = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            lower = b == 0xF0 ? 0x90 : 0x80;
            upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return {std::size_t(p - begin), false};
        }
        for (int i = 1; i < length; ++i) {
            if (p + i == end)
                return {std::size_t(p - begin), true};
            const unsigned next = p[i];
            if (next < (i == 1 ? lower : 0x80) || next > (i == 1 ? upper : 0xBF))
                return {std::size_t(p - begin), false};
        }
        p += length;
    }
    return {size, false};
}

// How many bytes at `p` (where CheckUtf8 found no character) one U+FFFD
// stands for: a lead byte with the continuation bytes it allows before the
// first it does not (the maximal subpart), or the one byte that begins
// nothing. At least 1, and never past `end`.
inline std::size_t InvalidUtf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned b = *p;
    int length = 0;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        lower = b == 0xE0 ? 0xA0 : 0x80;
        upper = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        lower = b == 0xF0 ? 0x90 : 0x80;
        upper = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    std::size_t taken = 1;
    for (int i = 1; i < length && p + i < end; ++i) {
        const unsigned next = p[i];
        if (next < (i == 1 ? lower : 0x80) || next > (i == 1 ? upper : 0xBF))
            break;
        ++taken;
    }
    return taken;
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
// first byte 0x80 or more) and moves `p` past it.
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
