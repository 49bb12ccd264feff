#pragma once

// The Base64 writer the codecs share with their streaming forms: plain C++.

#include "codec/codecparts.h"
#include "pairtable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace benri {
namespace base64 {

inline constexpr auto kPairs = MakePairTable<6>(kBase64Alphabet);

#if defined(__x86_64__) || defined(__i386__)
#define BENRI_BASE64_SIMD 1

// Twelve bytes to sixteen Base64 characters at a time with SSSE3 byte
// shuffles: each 32-bit lane gathers three bytes, the shifts and masks pull
// out the four 6-bit values, and one table lookup per class of value (A-Z,
// a-z, 0-9, + and /) gives the offset to its character. Reads sixteen
// bytes for every twelve it encodes, so the caller leaves four to spare.
template <typename Char>
__attribute__((target("ssse3"))) inline Char *encodeSixteen(Char *o, const unsigned char *in, std::ptrdiff_t steps)
{
    const __m128i gather = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i offsets = _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    const __m128i zero = _mm_setzero_si128();
    for (std::ptrdiff_t s = 0; s < steps; ++s, in += 12, o += 16) {
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), gather);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(high, low); // sixteen values 0..63
        // Class: 0 for A-Z, 1 for a-z, 2-11 for the digits, 12 for "+", 13 for "/".
        __m128i klass = _mm_subs_epu8(values, _mm_set1_epi8(51));
        klass = _mm_sub_epi8(klass, _mm_cmpgt_epi8(values, _mm_set1_epi8(25)));
        const __m128i chars = _mm_add_epi8(values, _mm_shuffle_epi8(offsets, klass));
        if constexpr (sizeof(Char) == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), chars);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(chars, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(chars, zero));
        }
    }
    return o;
}

inline bool haveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

// Writes Base64 in lines of `lineWrap` characters (no break after the last
// line; one line when 0) as bytes arrive, into a buffer the caller sized.
// A writer may go on over many buffers (setOutput), as a stream's pieces
// arrive.
template <typename Char>
class Base64Writer
{
public:
    Base64Writer(Char *out, int lineWrap)
        : m_o(out)
        , m_wrap(lineWrap)
    {
    }

    // A writer that takes over after `bytesBefore` bytes written by another
    // into the same buffer, `carry` being the last bytesBefore % 3 of them
    // (which that writer left, unfinished, for this one).
    Base64Writer(Char *out, int lineWrap, std::ptrdiff_t bytesBefore, const unsigned char *carry)
        : m_wrap(lineWrap)
    {
        const std::ptrdiff_t chars = bytesBefore / 3 * 4;
        const bool broken = lineWrap > 0 && chars > 0;
        m_o = out + chars + (broken ? (chars - 1) / lineWrap : 0);
        m_column = broken ? int((chars - 1) % lineWrap) + 1 : 0;
        m_carried = int(bytesBefore % 3);
        for (int i = 0; i < m_carried; ++i)
            m_carry[i] = carry[i];
    }

    // Where the text goes on from now, and where it has reached.
    void setOutput(Char *out) { m_o = out; }
    Char *output() const { return m_o; }

    // The most characters that `bytes` more bytes can add, line breaks
    // included, to what this writer has written.
    std::ptrdiff_t room(std::ptrdiff_t bytes) const
    {
        const std::ptrdiff_t chars = (m_carried + bytes + 2) / 3 * 4;
        return chars + (m_wrap > 0 ? chars / m_wrap + 1 : 0);
    }

    void write(const unsigned char *in, std::ptrdiff_t n)
    {
        std::ptrdiff_t i = 0;
        while (m_carried > 0 && m_carried < 3 && i < n)
            m_carry[m_carried++] = in[i++];
        if (m_carried == 3) {
            group(m_carry);
            m_carried = 0;
        }
        if (m_wrap % 4 == 0) {
            // Runs of whole groups up to the end of the line, if any.
            while (n - i >= 3) {
                if (m_wrap > 0 && m_column == m_wrap) {
                    *m_o++ = Char('\n');
                    m_column = 0;
                }
                const std::ptrdiff_t room = m_wrap > 0 ? (m_wrap - m_column) / 4 : (n - i) / 3;
                const std::ptrdiff_t run = std::min(room, (n - i) / 3);
                Char *o = m_o; // a local, so the stores need not reload it
                std::ptrdiff_t g = 0;
#ifdef BENRI_BASE64_SIMD
                if (haveSsse3()) {
                    // Four groups a step, leaving the four bytes each step
                    // reads beyond its twelve.
                    const std::ptrdiff_t steps = std::min(run / 4, (n - i - 4) / 12);
                    if (steps > 0) {
                        o = encodeSixteen(o, in + i, steps);
                        g = steps * 4;
                        i += steps * 12;
                    }
                }
#endif
                for (; g < run; ++g, i += 3)
                    o = quad(o, in + i);
                m_o = o;
                if (m_wrap > 0)
                    m_column += int(run * 4);
            }
        } else {
            for (; n - i >= 3; i += 3)
                group(in + i);
        }
        while (i < n)
            m_carry[m_carried++] = in[i++];
    }

    // Writes the last one or two bytes, padded; returns the end of the text.
    Char *finish()
    {
        if (m_carried > 0) {
            const unsigned char last[3] = {m_carry[0], static_cast<unsigned char>(m_carried > 1 ? m_carry[1] : 0), 0};
            Char chars[4];
            quad(chars, last);
            chars[3] = Char('=');
            if (m_carried == 1)
                chars[2] = Char('=');
            put(chars);
            m_carried = 0;
        }
        return m_o;
    }

    static std::ptrdiff_t length(std::ptrdiff_t bytes, int lineWrap)
    {
        const std::ptrdiff_t chars = (bytes + 2) / 3 * 4;
        return chars + ((lineWrap > 0 && chars > 0) ? (chars - 1) / lineWrap : 0);
    }

private:
    // Four characters at o, no line handling; returns the place after them.
    static Char *quad(Char *o, const unsigned char *b)
    {
        const unsigned v = unsigned(b[0]) << 16 | unsigned(b[1]) << 8 | b[2];
        if constexpr (sizeof(Char) == 1) {
            o[0] = Char(kBase64Alphabet[v >> 18]);
            o[1] = Char(kBase64Alphabet[(v >> 12) & 63]);
            o[2] = Char(kBase64Alphabet[(v >> 6) & 63]);
            o[3] = Char(kBase64Alphabet[v & 63]);
        } else {
            const std::uint32_t halves[2] = {kPairs[v >> 12], kPairs[v & 0xFFF]};
            memcpy(o, halves, sizeof halves);
        }
        return o + 4;
    }
    // Four characters with line breaks where they fall.
    void group(const unsigned char *b)
    {
        Char chars[4];
        quad(chars, b);
        put(chars);
    }
    void put(const Char (&chars)[4])
    {
        for (const Char c : chars) {
            if (m_wrap > 0 && m_column == m_wrap) {
                *m_o++ = Char('\n');
                m_column = 0;
            }
            *m_o++ = c;
            if (m_wrap > 0)
                ++m_column;
        }
    }

    Char *m_o;
    int m_wrap;
    int m_column = 0;
    unsigned char m_carry[3] = {};
    int m_carried = 0;
};

} // namespace base64

using base64::Base64Writer;

} // namespace benri
