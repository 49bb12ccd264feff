#pragma once

// Where UTF-16 text may be cut or stepped through so that no character is
// broken in two: never between the halves of a surrogate pair. (Text shown
// to the user is cut where no grapheme is split, by the text engine's
// grapheme stops; this is for work on the text itself.) Plain C++.
#include <cstddef>

namespace benri {

constexpr bool IsHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
constexpr bool IsLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// The start of the code point at `at` in `text` of `size` units: `at`, or
// one unit before where `at` is the second half of a pair.
template <typename Size>
constexpr Size CodePointStart(const char16_t *text, Size size, Size at)
{
    return at > 0 && at < size && IsLowSurrogate(text[at]) && IsHighSurrogate(text[at - 1]) ? at - 1 : at;
}

// The start of the code point after the one at `from`.
template <typename Size>
constexpr Size NextCodePoint(const char16_t *text, Size size, Size from)
{
    return from + 1 < size && IsHighSurrogate(text[from]) && IsLowSurrogate(text[from + 1]) ? from + 2 : from + 1;
}

} // namespace benri
