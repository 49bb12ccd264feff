#include "charset/shiftjis.h"

#include <cstring>

namespace benri::shiftjis {

const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
{
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    while (p < stop) {
        const unsigned b = *p;
        if (b < 0x80) {
            // A run of ASCII, the same in both.
            const auto *run = AsciiRunEnd(p + 1, stop);
            std::memcpy(o, p, std::size_t(run - p));
            o += run - p;
            p = run;
            continue;
        }
        char32_t c;
        int length;
        if (b < 0xE0) {
            c = (b & 0x1F) << 6 | (p[1] & 0x3F);
            length = 2;
        } else if (b < 0xF0) {
            c = (b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            length = 3;
        } else {
            c = (b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            length = 4;
        }
        if (!Put(c, o)) {
            *bad = c;
            return reinterpret_cast<const char *>(p);
        }
        p += length;
    }
    return end;
}

char *ToUtf8(const char *in, const char *end, char *o)
{
    // Every character Shift_JIS holds is in the BMP: one to three bytes.
    Read(
        reinterpret_cast<const unsigned char *>(in), reinterpret_cast<const unsigned char *>(end),
        [&o](char16_t c) {
            if (c < 0x80) {
                *o++ = char(c);
            } else if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            }
        },
        [&o](const unsigned char *run, std::size_t n) {
            std::memcpy(o, run, n);
            o += n;
        });
    return o;
}

std::string UnencodableMessage(char32_t c)
{
    std::string shown;
    if (c < 0x80) {
        shown += char(c);
    } else if (c < 0x800) {
        shown += char(0xC0 | (c >> 6));
        shown += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000 && !(c >= 0xD800 && c <= 0xDFFF)) {
        shown += char(0xE0 | (c >> 12));
        shown += char(0x80 | ((c >> 6) & 0x3F));
        shown += char(0x80 | (c & 0x3F));
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
        shown += char(0xF0 | (c >> 18));
        shown += char(0x80 | ((c >> 12) & 0x3F));
        shown += char(0x80 | ((c >> 6) & 0x3F));
        shown += char(0x80 | (c & 0x3F));
    } // a lone surrogate has nothing to show
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t v = c; v != 0 || hex.size() < 4; v >>= 4)
        hex.insert(hex.begin(), kHex[v & 15]);
    return "Shift_JIS で表せない文字があります: 「" + shown + "」(U+" + hex + ")";
}

} // namespace benri::shiftjis
