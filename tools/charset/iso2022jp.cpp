/*
 * Writes and reads ISO-2022-JP, which switches with escape sequences between ASCII, JIS-Roman,
 * half-width katakana and JIS X 0208 in 7-bit bytes. Encoder keeps the mode it last wrote and
 * emits an escape only when a character needs another mode; Finish returns to ASCII. Decoder reads
 * through the state machine in step(), Decode adds fast paths for ASCII runs and JIS X 0208 pairs,
 * and Finish settles whatever the end left open; m_outputState is the mode that bad escape bytes
 * fall back to.
 */
#include "charset/iso2022jp.h"

#include "charset/utf8.h"

#include <cstring>

namespace benri::iso2022jp {
namespace {

// The full-width forms of the half-width katakana U+FF61 to U+FF9F.
constexpr char16_t kKatakana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

constexpr bool isShift(unsigned b) { return b == 0x0E || b == 0x0F || b == 0x1B; }

// The end of the run at `p` of ASCII bytes that read as themselves in
// ASCII mode (all but ESC, SO and SI), eight bytes at a time while it lasts.
const unsigned char *plainRunEnd(const unsigned char *p, const unsigned char *end)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    // hasZero is nonzero when some byte of v is zero, and XOR with a repeated byte turns every
    // byte equal to it into zero.
    auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    while (end - p >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, p, 8);
        // No byte of 0x80 or more, none 0x1B, none 0x0E or 0x0F.
        if ((eight & kHigh) || hasZero(eight ^ (0x1B * kOnes)) || hasZero((eight & ~kOnes) ^ (0x0E * kOnes)))
            break;
        p += 8;
    }
    while (p < end && *p < 0x80 && !isShift(*p))
        ++p;
    return p;
}

void putEscape(char *&o, char first, char second)
{
    o[0] = '\x1B';
    o[1] = first;
    o[2] = second;
    o += 3;
}

} // namespace

bool Encoder::Put(char32_t c, char *&o)
{
    // ESC, SO and SI cannot be written, since the decoder reads them as an escape or an error.
    if (isShift(c))
        return false;
    if (c < 0x80) {
        // JIS-Roman differs from ASCII only at 0x5C and 0x7E, so any other ASCII byte is written
        // in Roman mode with no escape.
        if (m_mode == Mode::Jis0208 || (m_mode == Mode::Roman && (c == 0x5C || c == 0x7E))) {
            putEscape(o, '(', 'B');
            m_mode = Mode::Ascii;
        }
        *o++ = char(c);
        return true;
    }
    if (c == 0xA5 || c == 0x203E) {
        if (m_mode != Mode::Roman) {
            putEscape(o, '(', 'J');
            m_mode = Mode::Roman;
        }
        *o++ = c == 0xA5 ? '\x5C' : '\x7E';
        return true;
    }
    // Half-width katakana are written as their full-width forms in JIS X 0208; the encoder never
    // emits ESC ( I.
    if (c >= 0xFF61 && c <= 0xFF9F)
        c = kKatakana[c - 0xFF61];
    const int pointer = jis0208::PointerOf(c);
    if (pointer < 0)
        return false;
    // Pointer 0 gives the bytes 0x21 0x21; row and cell each run from 0x21.
    if (m_mode != Mode::Jis0208) {
        putEscape(o, '$', 'B');
        m_mode = Mode::Jis0208;
    }
    *o++ = char(pointer / 94 + 0x21);
    *o++ = char(pointer % 94 + 0x21);
    return true;
}

const char *Encoder::FromUtf8(const char *in, const char *end, char *&o, char32_t *bad)
{
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    while (p < stop) {
        if (m_mode == Mode::Ascii) {
            // Only in ASCII mode do plain bytes read as themselves, so only there are they copied
            // in bulk; in other modes an ASCII byte goes through Put, which switches back.
            const auto *run = plainRunEnd(p, stop);
            std::memcpy(o, p, std::size_t(run - p));
            o += run - p;
            p = run;
            if (p == stop)
                break;
        }
        const auto *at = p;
        const char32_t c = *p < 0x80 ? *p++ : ReadUtf8(p);
        if (!Put(c, o)) {
            *bad = c;
            // Put writes nothing when it fails, so o ends after the last character written and the
            // return points at the start of the refused one.
            return reinterpret_cast<const char *>(at);
        }
    }
    return end;
}

void Encoder::Finish(char *&o)
{
    if (m_mode != Mode::Ascii) {
        putEscape(o, '(', 'B');
        m_mode = Mode::Ascii;
    }
}

void Decoder::error(char *&o)
{
    PutUtf8(shiftjis::kReplacement, o);
    ++m_errors;
}

// Returns false when b was not used and must be read again in the state just set; each error
// writes U+FFFD and counts it.
bool Decoder::step(unsigned b, char *&o)
{
    switch (m_state) {
    case State::Ascii:
    case State::Roman:
    case State::Katakana:
    case State::Lead:
        if (b == 0x1B) {
            m_state = State::EscapeStart;
            return true;
        }
        // Any byte other than ESC ends a run of escape sequences, so a later one is not taken as
        // doubled.
        m_escaped = false;
        if (m_state == State::Lead) {
            if (b >= 0x21 && b <= 0x7E) {
                m_lead = b;
                m_state = State::Trail;
            } else {
                error(o);
            }
        } else if (m_state == State::Katakana) {
            if (b >= 0x21 && b <= 0x5F)
                PutUtf8(0xFF61 - 0x21 + b, o);
            else
                error(o);
        } else if (b >= 0x80 || isShift(b)) {
            error(o);
        } else if (m_state == State::Roman && b == 0x5C) {
            PutUtf8(0xA5, o);
        } else if (m_state == State::Roman && b == 0x7E) {
            PutUtf8(0x203E, o);
        } else {
            *o++ = char(b);
        }
        return true;
    case State::Trail:
        if (b == 0x1B) {
            m_state = State::EscapeStart;
            // ESC cuts the pair short: the lead is an error, and the escape is still read.
            error(o);
            return true;
        }
        m_state = State::Lead;
        if (b >= 0x21 && b <= 0x7E) {
            if (const char16_t c = jis0208::CharOf(int((m_lead - 0x21) * 94 + b - 0x21))) {
                PutUtf8(c, o);
                return true;
            }
        }
        error(o);
        return true;
    case State::EscapeStart:
        if (b == 0x24 || b == 0x28) {
            m_lead = b;
            m_state = State::Escape;
            return true;
        }
        m_escaped = false;
        m_state = m_outputState;
        error(o);
        return false; // the byte is read again, in the mode there was
    case State::Escape: {
        const unsigned lead = m_lead;
        m_lead = 0;
        State chosen = State::Escape; // none
        if (lead == 0x28 && b == 0x42)
            chosen = State::Ascii;
        else if (lead == 0x28 && b == 0x4A)
            chosen = State::Roman;
        else if (lead == 0x28 && b == 0x49)
            chosen = State::Katakana;
        else if (lead == 0x24 && (b == 0x40 || b == 0x42))
            chosen = State::Lead;
        if (chosen != State::Escape) {
            m_state = m_outputState = chosen;
            // Two escape sequences in a row with no byte between them cost one U+FFFD.
            const bool twice = m_escaped;
            m_escaped = true;
            if (twice)
                error(o);
            return true;
        }
        // Not an escape sequence: ESC is an error, and the two bytes after
        // it are read again in the mode there was.
        m_escaped = false;
        m_state = m_outputState;
        error(o);
        step(lead, o); // "$" or "(", which every such mode takes
        return false;
    }
    }
    return true;
}

char *Decoder::Decode(const unsigned char *p, const unsigned char *end, char *o)
{
    while (p < end) {
        if (m_state == State::Ascii) {
            const auto *run = plainRunEnd(p, end);
            if (run != p) {
                std::memcpy(o, p, std::size_t(run - p));
                o += run - p;
                p = run;
                m_escaped = false;
                if (p == end)
                    break;
            }
        } else if (m_state == State::Lead) {
            // Pairs of JIS X 0208, the body of Japanese text.
            while (end - p >= 2 && p[0] >= 0x21 && p[0] <= 0x7E && p[1] >= 0x21 && p[1] <= 0x7E) {
                const char16_t c = jis0208::CharOf(int((p[0] - 0x21) * 94 + p[1] - 0x21));
                // An unmapped pair is left for step, which reads it as lead and trail and writes
                // U+FFFD.
                if (c == 0)
                    break;
                PutUtf8(c, o);
                p += 2;
                m_escaped = false;
            }
            if (p == end)
                break;
        }
        // p moves only when step used the byte.
        if (step(*p, o))
            ++p;
    }
    return o;
}

char *Decoder::Finish(char *o)
{
    // Loops until a mode state is reached, because re-reading a kept "$" can leave a lead pending:
    // input ending in ESC $ in JIS X 0208 mode gives U+FFFD for ESC, then "$" becomes a lead and
    // Trail gives a second U+FFFD.
    for (;;) {
        switch (m_state) {
        case State::Ascii:
        case State::Roman:
        case State::Katakana:
        case State::Lead:
            return o;
        case State::Trail:
            m_state = State::Lead;
            error(o);
            break;
        case State::EscapeStart:
            m_escaped = false;
            m_state = m_outputState;
            error(o);
            break;
        case State::Escape: {
            const unsigned lead = m_lead;
            m_lead = 0;
            m_escaped = false;
            m_state = m_outputState;
            error(o);
            step(lead, o);
            break;
        }
        }
    }
}

} // namespace benri::iso2022jp
