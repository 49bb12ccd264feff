#pragma once

// Which character set Japanese text comes in, guessed from its bytes as
// `nkf -g` guesses: UTF-8, Shift_JIS, EUC-JP or ISO-2022-JP (or plain
// ASCII, which reads the same in all four). Plain C++.
//
// A JIS escape sequence (ESC $ B, ESC $ @, ESC ( J, ESC ( I, ESC ( B)
// before any byte of 0x80 or more makes it ISO-2022-JP. Otherwise every set that reads the
// bytes without an error stays a candidate, and is marked by the rarest
// kinds of character it had to read: JIS level-2 kanji, half-width
// katakana, NEC's row 13, NEC's and IBM's extensions, JIS X 0212, the
// user-defined area. The fewest errors win, then the mildest marks, then
// UTF-8, EUC-JP and Shift_JIS in that order. So well-formed UTF-8 is
// always taken as UTF-8, where nkf would take a short text such as "café"
// for EUC-JP.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace benri {

enum class GuessedCharset { Ascii, Utf8, ShiftJis, EucJp, Iso2022Jp };

// The guess's name as nkf -g prints it ("ASCII", "UTF-8", "Shift_JIS",
// "EUC-JP", "ISO-2022-JP").
const char *GuessedCharsetName(GuessedCharset charset);

// Guesses from the input a piece at a time. The guess is settled as soon as
// only one set remains (or the escape sequence is found), or once kMostRead
// bytes have been read after the ASCII that starts the input; it then reads
// no more. Whatever the pieces, the guess is the same.
class CharsetGuesser
{
public:
    static constexpr std::uint64_t kMostRead = 1 << 20;

    // The length of the run of ASCII at the start of `bytes` that leaves the
    // guess where it is: bytes under 0x80 but ESC, SO and SI. Passed before
    // anything else, it reads the same whatever the guess.
    static std::size_t PlainLength(std::string_view bytes);

    // Reads the next bytes; returns how many it took (fewer than given only
    // once the guess is settled).
    std::size_t Feed(std::string_view bytes);
    // The input has ended: a character it cut short is an error.
    void Finish();
    bool Settled() const { return m_settled; }
    // Whether the input so far was all plain ASCII (see PlainLength).
    bool Plain() const { return m_read == 0; }
    GuessedCharset Guess() const;

private:
    // A candidate set: its errors, and the marks of what it read.
    struct Candidate
    {
        std::uint64_t errors = 0;
        unsigned marks = 0;
        unsigned lead = 0;
    };
    void readByte(unsigned b);
    void readUtf8(unsigned b);
    void readShiftJis(unsigned b);
    void readEucJp(unsigned b);
    bool settledNow() const;

    Candidate m_utf8, m_sjis, m_euc;
    // UTF-8: continuation bytes still needed, and the range of the next.
    int m_utf8Needed = 0;
    unsigned m_utf8Lower = 0x80, m_utf8Upper = 0xBF;
    bool m_eucJis0212 = false;
    int m_escape = 0;          // 1 after ESC, 2 after ESC "$", 3 after ESC "("
    bool m_designated = false; // a JIS escape sequence was read
    bool m_eightBit = false;   // a byte of 0x80 or more was read
    std::uint64_t m_read = 0;  // bytes read since the first that is not plain
    bool m_settled = false;
};

// The guess for a whole input.
GuessedCharset GuessCharset(std::string_view bytes);

} // namespace benri
