#pragma once

#include "textbuffer.h"

#include <utility>

// Where things stop in a text: graphemes (what the user sees as one
// character: a letter with its accents, an emoji sequence, a CRLF), words
// and the places where a line may wrap. Each rule has its home here; the
// editor, the layouts and the accessible text ask.
//
// Every answer looks only at the characters around the position asked
// about (a few on each side for a grapheme, a few hundred for a word or a
// place to wrap), widened only while a grapheme or a word goes on, so it
// costs the same in a long text as in a short one. A grapheme of any
// length is one: thousands of combining marks on one letter, or an emoji
// sequence joined without end, cost their own length and no more.
namespace TextStops {

// ---- graphemes ----
bool IsGraphemeBoundary(const TextBuffer &text, qsizetype at);
// The boundary at or before `at`: where a caret put at `at` stands, and
// where a text cut short to `at` characters ends, so that nothing a reader
// sees as one character is split. Every place that shortens text cuts here.
qsizetype GraphemeStart(const TextBuffer &text, qsizetype at);
// The same in a text of its own.
qsizetype GraphemeStart(QStringView text, qsizetype at);
qsizetype NextGrapheme(const TextBuffer &text, qsizetype from);
qsizetype PreviousGrapheme(const TextBuffer &text, qsizetype from);
// One code point back (a surrogate pair is one), as Backspace deletes.
qsizetype PreviousCodePoint(const TextBuffer &text, qsizetype from);

// ---- words, as the toolkit's text layout finds them for Ctrl+Left and Right ----
// Never past `end` or before `start`.
qsizetype WordForward(const TextBuffer &text, qsizetype from, qsizetype end);
qsizetype WordBackward(const TextBuffer &text, qsizetype from, qsizetype start);
// The word a double click at `position` selects, within [start, end):
// trailing white space left out.
std::pair<qsizetype, qsizetype> WordAt(const TextBuffer &text, qsizetype position, qsizetype start, qsizetype end);

// ---- wrapping ----
// Where a stretch of a line that starts at `start` may end at or before
// `limit` without cutting anything a reader sees as one: the last place
// where the line may wrap (after a space, between ideographs ...), or in a
// run with none (a long token), the last grapheme boundary. Never `start`
// itself unless `limit` is.
qsizetype StretchEnd(const TextBuffer &text, qsizetype start, qsizetype limit);

// ---- direction ----
// The direction of the paragraph that starts at `start`, from its first
// strongly directional character within `end`; left to right when the
// first few thousand characters have none.
Qt::LayoutDirection Direction(const TextBuffer &text, qsizetype start, qsizetype end);

} // namespace TextStops
