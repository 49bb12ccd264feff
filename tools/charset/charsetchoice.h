#pragma once

namespace benri {

// The character set chosen with the popup on the "BASE64/URI" page.
//
// Every conversion from bytes to text in a chosen set (the window's
// CharsetToText, the command line's MakeCharsetToText) follows one rule for
// bytes that make no character in that set: each maximal run of them that
// could begin a character becomes one U+FFFD, as the WHATWG Encoding
// Standard decodes (browsers' TextDecoder, Python's errors="replace"), and
// the conversion goes on. A decoder added for another set follows it too.
// Text made into bytes is the other way round: a character the set cannot
// hold is an error that names it.
enum class CharsetChoice { UTF8 = 0, ShiftJIS = 1 };

// The sets the command line reads and writes text in: the window's two, and
// the two of mail and older Unix text. The same rules hold for each.
enum class TextCharset { Utf8, ShiftJis, EucJp, Iso2022Jp };

constexpr TextCharset TextCharsetOf(CharsetChoice choice)
{
    return choice == CharsetChoice::ShiftJIS ? TextCharset::ShiftJis : TextCharset::Utf8;
}

} // namespace benri
