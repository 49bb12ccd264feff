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

char *Decoder::Decode(const unsigned char *p, const unsigned char *end, char *o)
{
    while (p < end) {
        const unsigned b = *p;
        if (m_lead != 0) {
            const unsigned lead = m_lead;
            m_lead = 0;
            char16_t c = 0;
            if (IsTrail(b)) {
                const int pointer = PointerOf(lead, b);
                c = pointer >= kUserDefinedFirst && pointer < kIbmFirst
                    ? char16_t(0xE000 + pointer - kUserDefinedFirst)
                    : kDecode[pointer];
            }
            if (c != 0) {
                ++p;
                PutUtf8(c, o);
                continue;
            }
            // An ASCII byte after a bad lead byte is read again on its own.
            if (b >= 0x80)
                ++p;
            PutUtf8(kReplacement, o);
            ++m_errors;
            continue;
        }
        if (b < 0x80) {
            const auto *run = AsciiRunEnd(p + 1, end);
            std::memcpy(o, p, std::size_t(run - p));
            o += run - p;
            p = run;
            continue;
        }
        ++p;
        if (b == 0x80) {
            PutUtf8(0x80, o);
        } else if (b >= 0xA1 && b <= 0xDF) {
            PutUtf8(0xFF61 + b - 0xA1, o);
        } else if (IsLead(b)) {
            m_lead = b;
        } else {
            PutUtf8(kReplacement, o);
            ++m_errors;
        }
    }
    return o;
}

char *Decoder::Finish(char *o)
{
    if (m_lead != 0) {
        m_lead = 0;
        PutUtf8(kReplacement, o);
        ++m_errors;
    }
    return o;
}

std::string UnencodableMessage(char32_t c)
{
    return benri::UnencodableMessage("Shift_JIS", c);
}

} // namespace benri::shiftjis
