/*
 * Turns EUC-JP into UTF-8 a piece at a time, and UTF-8 into EUC-JP through the shared
 * Utf8ToCharset with this set's Put. Decoder keeps a pending lead byte, and a flag for JIS X 0212,
 * between Decode calls, so a sequence split across pieces decodes as it would whole; Finish turns
 * a lead still pending into U+FFFD.
 */
#include "charset/eucjp.h"

#include <cstring>

namespace benri::eucjp {

const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
{
    return Utf8ToCharset(in, end, o, bad, Put);
}

char *Decoder::Decode(const unsigned char *p, const unsigned char *end, char *o)
{
    while (p < end) {
        const unsigned b = *p;
        if (m_lead == 0) {
            if (b < 0x80) {
                // The search starts at p + 1 because b is already known to be ASCII.
                const auto *run = AsciiRunEnd(p + 1, end);
                std::memcpy(o, p, std::size_t(run - p));
                o += run - p;
                p = run;
                continue;
            }
            ++p;
            if (b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE)) {
                m_lead = b;
            } else {
                PutUtf8(shiftjis::kReplacement, o);
                ++m_errors;
            }
            continue;
        }
        const unsigned lead = m_lead;
        if (lead == 0x8E && b >= 0xA1 && b <= 0xDF) {
            m_lead = 0;
            ++p;
            // Half-width katakana: 0xA1 gives U+FF61 and 0xDF gives U+FF9F.
            PutUtf8(0xFF61 - 0xA1 + b, o);
            continue;
        }
        if (lead == 0x8F && b >= 0xA1 && b <= 0xFE) {
            // The second byte becomes the lead, so the third pairs with it like a JIS X 0208 trail
            // but is looked up in kJis0212.
            m_jis0212 = true;
            m_lead = b;
            ++p;
            continue;
        }
        m_lead = 0;
        char16_t c = 0;
        if (lead >= 0xA1 && lead <= 0xFE && b >= 0xA1 && b <= 0xFE) {
            const int pointer = int((lead - 0xA1) * 94 + b - 0xA1);
            c = m_jis0212 ? kJis0212[pointer] : jis0208::CharOf(pointer);
        }
        m_jis0212 = false;
        if (c != 0) {
            ++p;
            PutUtf8(c, o);
            continue;
        }
        // An ASCII byte that cannot end the sequence is read again on its own.
        if (b >= 0x80)
            ++p;
        PutUtf8(shiftjis::kReplacement, o);
        ++m_errors;
    }
    return o;
}

char *Decoder::Finish(char *o)
{
    if (m_lead != 0) {
        m_lead = 0;
        m_jis0212 = false;
        PutUtf8(shiftjis::kReplacement, o);
        ++m_errors;
    }
    return o;
}

} // namespace benri::eucjp
