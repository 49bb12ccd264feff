#pragma once

// Mail header values with RFC 2047 encoded-words ("=?ISO-2022-JP?B?...?="),
// read and written. Plain C++: text in and out is UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>

namespace benri::mime {

// A header value that cannot be read or written; the message names the
// encoded-word or the character at fault, for the user to read as it
// stands (UTF-8).
class HeaderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether `text` holds at least one encoded-word: "=?", a charset (with an
// RFC 2231 language after "*" if any), "?", B or Q (either case), "?", one
// or more printable ASCII characters but "?", and "?=". Base64 never holds
// "=?", so no Base64 text is taken for one.
bool HasEncodedWord(std::string_view text);

// The text of a header value, its encoded-words decoded:
// - folded lines are unfolded first (a line break before a space or tab
//   goes);
// - B words are Base64 (padding may be missing), Q words quoted-printable
//   with "_" for a space;
// - white space between two encoded-words goes, and the bytes of adjacent
//   words in the same charset are joined before they are read, so that a
//   character or an ISO-2022-JP mode split between words reads whole;
// - every other character stays as it is.
// Charsets, with the labels the WHATWG Encoding Standard gives them (and
// CP932): UTF-8; ISO-8859-1 and US-ASCII (read as windows-1252, as
// browsers and mail programs read them); Shift_JIS (code page 932);
// EUC-JP; ISO-2022-JP. Raises HeaderError naming the word for an unknown
// charset, encoded text that is not B or Q, and bytes the charset does not
// read as characters.
std::string DecodeHeader(std::string_view text);

enum class HeaderCharset { Utf8, ShiftJis, EucJp, Iso2022Jp };

struct HeaderLayout
{
    // Columns the first line already holds (a field name: "Subject: " is 9).
    int firstColumn = 0;
    // What ends each line but the last; a space begins the next.
    std::string_view lineBreak = "\n";
};

// `utf8` as a header value of B encoded-words in `charset`, in lines of at
// most 76 characters and words of at most 75: each word holds whole
// characters, as many as fit, and an ISO-2022-JP word ends in ASCII, so
// that every word reads on its own. Empty text gives an empty value; when
// not even one character fits after `firstColumn`, the value starts on the
// second line. Raises HeaderError for bytes that are not UTF-8 and for a
// character the charset cannot hold.
std::string EncodeHeader(std::string_view utf8, HeaderCharset charset, const HeaderLayout &layout = {});

} // namespace benri::mime
