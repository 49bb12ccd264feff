#pragma once

// ISO-2022-JP (RFC 1468, as mail writes Japanese) as the WHATWG Encoding
// Standard reads and writes it: seven-bit bytes, with escape sequences that
// switch between ASCII (ESC ( B), JIS X 0201 Roman (ESC ( J), JIS X 0208
// (ESC $ @ or ESC $ B) and, when reading, half-width katakana (ESC ( I).
// Plain C++.

#include "charset/jis0208.h"

#include <cstddef>
#include <cstdint>

namespace benri::iso2022jp {

// Writes text as ISO-2022-JP, one character after another, keeping the
// mode the last escape sequence chose. Half-width katakana are written as
// their full-width forms (ISO-2022-JP has none).
class Encoder
{
public:
    // The most that Put() writes for one character.
    static constexpr std::size_t kMostPerCharacter = 5;

    // Writes one character at `o` and moves `o` past it; false, writing
    // nothing, when ISO-2022-JP cannot hold it (ESC, SO and SI among them:
    // they would change the mode of what follows).
    bool Put(char32_t c, char *&o);
    // Well-formed UTF-8 in [in, end) at `o` (which needs room for three
    // bytes a byte read, and three more). Stops before a character ISO-2022-JP cannot hold,
    // which it gives in `*bad`. Returns where it stopped (`end` when all
    // went); moves `o` past what it wrote.
    const char *FromUtf8(const char *in, const char *end, char *&o, char32_t *bad);
    // Ends the text in ASCII, as it must end: writes ESC ( B (three bytes)
    // when another mode is on.
    void Finish(char *&o);
    // How many bytes Finish() would write now.
    int FinishLength() const { return m_mode == Mode::Ascii ? 0 : 3; }

private:
    enum class Mode { Ascii, Roman, Jis0208 };
    Mode m_mode = Mode::Ascii;
};

// Reads ISO-2022-JP a piece at a time into UTF-8: an escape sequence or a
// character cut by a piece's end is finished by the next. Bytes that make
// no character become U+FFFD and are counted in errors(); so is an escape
// sequence that directly follows another (it would hide text between them).
class Decoder
{
public:
    // The most UTF-8 that Decode() writes for `n` bytes, or Finish() for 0.
    static constexpr std::size_t Room(std::size_t n) { return 3 * n + 9; }

    // Writes the UTF-8 of [p, end) at `o`; returns the end of what it wrote.
    char *Decode(const unsigned char *p, const unsigned char *end, char *o);
    // Ends the input: a character or escape sequence left unfinished
    // becomes U+FFFD.
    char *Finish(char *o);
    std::uint64_t errors() const { return m_errors; }

    // The bytes that follow were written apart from those before (in
    // another encoded-word of a mail header, which each end in ASCII): an
    // escape sequence at their start is not taken as directly following one
    // that ended the bytes before.
    void Rejoin() { m_escaped = false; }

private:
    enum class State { Ascii, Roman, Katakana, Lead, Trail, EscapeStart, Escape };
    // Reads one byte; false when the byte is to be read again (in the state
    // this one has left).
    bool step(unsigned b, char *&o);
    void error(char *&o);

    State m_state = State::Ascii;
    State m_outputState = State::Ascii;
    unsigned m_lead = 0;
    bool m_escaped = false; // the last thing read was an escape sequence
    std::uint64_t m_errors = 0;
};

} // namespace benri::iso2022jp
