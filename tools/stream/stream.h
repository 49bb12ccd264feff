#pragma once

// The codecs as stages that run over input of any size a piece at a time,
// in plain C++: the command line's codecs load nothing else.

#include "charset/charsetchoice.h"
#include "charset/guess.h"
#include "codec/codecparts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace benri {

// Input a stage cannot read or convert; the message says what and where,
// for the user to read as it stands (UTF-8).
class StreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One stage of a conversion: whatever the pieces, the output is the same as
// the whole input's in one go (a character, a group or an escape cut by a
// piece's edge is kept until the next piece brings the rest).
class ByteStream
{
public:
    virtual ~ByteStream() = default;
    // Appends to `out` what `in` turns into so far. Raises StreamError.
    virtual void Feed(std::string_view in, std::string &out) = 0;
    // Appends what is left once the input has ended. Raises StreamError.
    virtual void Finish(std::string &out) = 0;
};

// Base64 with padding in lines of `lineWrap` characters, each ended by a
// line feed, as the command-line base64 writes them; with 0, one line and
// no line feed at all. What is kept between pieces does not grow with the
// width.
std::unique_ptr<ByteStream> MakeBase64Encoder(std::int64_t lineWrap = kBase64LineWidth);
// Lenient, as the window reads Base64: white space and other characters
// outside the alphabet are skipped, "-" and "_" read as "+" and "/", and
// "=" ends a group.
std::unique_ptr<ByteStream> MakeBase64Decoder();
// Every byte but the RFC 3986 unreserved characters as "%" and two
// upper-case hex digits, with a line feed at the end.
std::unique_ptr<ByteStream> MakeUriEncoder();
// "%" and two hex digits become that byte; every other byte stays, but for
// one line ending (LF or CR LF) at the very end, which the encoder wrote.
std::unique_ptr<ByteStream> MakeUriDecoder();
// The same for percent-encoded text whose bytes are in `choice`: every
// character that is not an escape is UTF-8 text and is encoded in that set
// before the escapes' bytes join it, so that "あ%82%A0" gives the bytes of
// ああ in Shift_JIS. A byte that is not UTF-8 there, and a character the
// set cannot hold, raise StreamError naming its offset in the input.
std::unique_ptr<ByteStream> MakeUriTextDecoder(CharsetChoice choice);
// In EUC-JP or ISO-2022-JP as well (each run of text between escapes then
// ends in ASCII).
std::unique_ptr<ByteStream> MakeUriTextDecoder(TextCharset charset);
// RFC 4648 Base32 without padding, with a line feed at the end.
std::unique_ptr<ByteStream> MakeBase32Encoder();
// RFC 4648 Base32, padded or not: line breaks, spaces and tabs are
// skipped, lower-case letters read as upper-case; any other character, and
// a last group too short to hold a byte, raise StreamError with the offset.
std::unique_ptr<ByteStream> MakeBase32Decoder();

// UTF-8 text to the chosen character set, as the window converts it. A
// character Shift_JIS cannot hold raises StreamError naming it and where it
// stands (line and character, counted from 1); bytes that are not UTF-8
// raise StreamError naming the offset of the first. Well-formed UTF-8 passes
// unchanged.
std::unique_ptr<ByteStream> MakeTextToCharset(CharsetChoice choice);
// Bytes in the chosen character set to UTF-8 text, as the window reads
// them: bytes that make no character become U+FFFD (the one rule for every
// set, see charsetchoice.h).
std::unique_ptr<ByteStream> MakeCharsetToText(CharsetChoice choice);
// The same in any of the sets the command line takes: the two above, or
// EUC-JP and ISO-2022-JP as the streams below convert them.
std::unique_ptr<ByteStream> MakeTextToCharset(TextCharset charset);
std::unique_ptr<ByteStream> MakeCharsetToText(TextCharset charset);

// UTF-8 text to EUC-JP or ISO-2022-JP, as the WHATWG Encoding Standard
// writes them (ISO-2022-JP ends in ASCII, half-width katakana become
// full-width). Errors as MakeTextToCharset raises them for Shift_JIS.
std::unique_ptr<ByteStream> MakeTextToEucJp();
std::unique_ptr<ByteStream> MakeTextToIso2022Jp();
// EUC-JP or ISO-2022-JP to UTF-8 text, as the WHATWG Encoding Standard
// reads them (bytes that make no character become U+FFFD).
std::unique_ptr<ByteStream> MakeEucJpToText();
std::unique_ptr<ByteStream> MakeIso2022JpToText();
// UTF-8, Shift_JIS, EUC-JP or ISO-2022-JP to UTF-8 text, the set guessed
// from the input by CharsetGuesser (UTF-8 and ASCII pass unchanged, the
// others are read as the streams above read them). `guessed` is told the
// guess once, when it is made: the input from its first byte that is not
// plain ASCII is held until then (at most CharsetGuesser::kMostRead bytes).
std::unique_ptr<ByteStream> MakeGuessedCharsetToText(std::function<void(GuessedCharset)> guessed);

} // namespace benri
