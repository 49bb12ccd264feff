#include "textstops.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace TextStops {
namespace {

// Characters first looked at after a position for the grapheme that
// follows it; widened while a grapheme goes on.
constexpr qsizetype kGraphemeSpan = 32;
// Characters looked at on either side of a place where a line may wrap.
constexpr qsizetype kLineContext = 128;
// Characters read at a time while looking back for a firm start.
constexpr qsizetype kBackChunk = 64;
// Characters looked at for the direction of a paragraph.
constexpr qsizetype kDirectionWindow = 4096;

// Whether the grapheme rules never look back past this character. They
// look back over marks and joiners (an emoji sequence, a conjunct) and
// over regional indicators (which pair up into flags); a letter, a digit,
// punctuation, a symbol, a space or a control stops them. Anything else
// (format and private-use characters, modifiers, unassigned ones) is taken
// as one they may look past.
bool stopsLookBack(char32_t c)
{
    if (c >= 0x1F1E6 && c <= 0x1F1FF) // regional indicators
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return false;
    default:
        return true;
    }
}

QString toString(QString text)
{
    return text;
}

QString toString(QStringView text)
{
    return text.toString();
}

// A position before `at` (or 0) from which the toolkit's grapheme finder,
// run on the text after it, judges every later position as it would in
// the whole text: the character there stops every rule that looks back.
// Costs the length of the run of marks, joiners or flags before `at`.
template <typename Text>
qsizetype firmStart(const Text &text, qsizetype at)
{
    for (qsizetype end = std::min(at, text.size()); end > 0;) {
        const qsizetype from = std::max<qsizetype>(0, end - kBackChunk);
        // One more character, for a surrogate pair that starts at the end.
        const QString chunk = toString(text.mid(from, end + 1 - from));
        for (qsizetype i = end - 1; i >= from; --i) {
            const QChar c = chunk.at(i - from);
            if (c.isLowSurrogate())
                continue; // not where a character starts, or a lone one
            char32_t u = c.unicode();
            if (c.isHighSurrogate() && i + 1 - from < chunk.size() && chunk.at(i + 1 - from).isLowSurrogate())
                u = QChar::surrogateToUcs4(c, chunk.at(i + 1 - from));
            if (stopsLookBack(u))
                return i;
        }
        end = from;
    }
    return 0;
}

// The text from `from` to `to`, and one more character when `to` would
// cut a surrogate pair.
template <typename Text>
QString piece(const Text &text, qsizetype from, qsizetype to)
{
    to = std::min(to, text.size());
    if (to < text.size() && to > from && text.at(to - 1).isHighSurrogate())
        ++to;
    return toString(text.mid(from, to - from));
}

template <typename Text>
qsizetype graphemeStart(const Text &text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    if (at == 0 || at == text.size())
        return at;
    // Each try starts at least twice as far back as the one before.
    for (qsizetype from = firmStart(text, at);; from = firmStart(text, std::max<qsizetype>(0, 2 * from - at))) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece(text, from, at + 1));
        finder.setPosition(at - from);
        if (finder.isAtBoundary())
            return at;
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous > 0 || from == 0)
            return from + std::max<qsizetype>(0, previous);
    }
}

} // namespace

// The finder runs from a firm start before the position, so that its
// answers after that start are the whole text's; an answer that falls on
// the firm start itself is not known until the finder runs from one before.
bool IsGraphemeBoundary(const TextBuffer &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const qsizetype from = firmStart(text, at);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece(text, from, at + 1));
    finder.setPosition(at - from);
    return finder.isAtBoundary();
}

qsizetype GraphemeStart(const TextBuffer &text, qsizetype at)
{
    return graphemeStart(text, at);
}

qsizetype GraphemeStart(QStringView text, qsizetype at)
{
    return graphemeStart(text, at);
}

qsizetype NextGrapheme(const TextBuffer &text, qsizetype from)
{
    if (from >= text.size())
        return text.size();
    from = std::max<qsizetype>(0, from);
    const qsizetype start = firmStart(text, from + 1);
    for (qsizetype span = kGraphemeSpan;; span *= 2) {
        const QString window = piece(text, start, from + span);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        finder.setPosition(from - start);
        const qsizetype next = finder.toNextBoundary();
        const qsizetype end = start + window.size();
        // The window's end is a boundary to the finder: known only at the text's.
        if (next >= 0 && (start + next < end || end == text.size()))
            return start + next;
        if (next < 0 && end == text.size())
            return text.size();
    }
}

qsizetype PreviousGrapheme(const TextBuffer &text, qsizetype from)
{
    if (from <= 0)
        return 0;
    return GraphemeStart(text, std::min(from, text.size()) - 1);
}

qsizetype PreviousCodePoint(const TextBuffer &text, qsizetype from)
{
    if (from <= 0)
        return 0;
    qsizetype at = std::min(from, text.size()) - 1;
    if (at > 0 && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}

// Over a stretch of text that is widened until the move ends inside it:
// a move costs what it passes over, whatever the length of the text.
qsizetype WordForward(const TextBuffer &text, qsizetype from, qsizetype end)
{
    end = std::min(end, text.size());
    if (from >= end)
        return end;
    for (qsizetype span = 256;; span *= 2) {
        const qsizetype to = std::min(end, from + span);
        const QTextLayout piece(text.mid(from, to - from));
        const qsizetype moved = piece.nextCursorPosition(0, QTextLayout::SkipWords);
        if (from + moved < to || to == end)
            return from + moved;
    }
}

qsizetype WordBackward(const TextBuffer &text, qsizetype from, qsizetype start)
{
    start = std::max<qsizetype>(0, start);
    if (from <= start)
        return start;
    for (qsizetype span = 256;; span *= 2) {
        const qsizetype lo = std::max(start, from - span);
        const QTextLayout piece(text.mid(lo, from - lo));
        const qsizetype at = piece.previousCursorPosition(int(from - lo), QTextLayout::SkipWords);
        if (at > 0 || lo == start)
            return lo + at;
    }
}

std::pair<qsizetype, qsizetype> WordAt(const TextBuffer &text, qsizetype position, qsizetype start, qsizetype end)
{
    const qsizetype next = std::min(position + 1, end);
    const qsizetype from = WordBackward(text, next, start);
    qsizetype to = WordForward(text, from, end);
    while (to > position && to > from && text.at(to - 1).isSpace())
        --to;
    return {from, to};
}

qsizetype StretchEnd(const TextBuffer &text, qsizetype start, qsizetype limit)
{
    limit = std::min(limit, text.size());
    if (limit <= start)
        return limit;
    // The finder is given a little on either side, so that the places at
    // the window's edges are judged by their real neighbours.
    const qsizetype from = std::max<qsizetype>(0, start - kLineContext);
    const qsizetype to = std::min(text.size(), limit + kLineContext);
    const QString window = text.mid(from, to - from);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, window);
    lines.setPosition(limit - from);
    if (lines.isAtBoundary() && limit - from > 0 && IsGraphemeBoundary(text, limit))
        return limit;
    const qsizetype previous = lines.toPreviousBoundary();
    if (previous > 0 && from + previous > start && IsGraphemeBoundary(text, from + previous))
        return from + previous;
    const qsizetype cut = GraphemeStart(text, limit);
    return cut > start ? cut : NextGrapheme(text, start);
}

Qt::LayoutDirection Direction(const TextBuffer &text, qsizetype start, qsizetype end)
{
    const QString head = text.mid(start, std::min(end - start, kDirectionWindow));
    for (qsizetype i = 0; i < head.size(); ++i) {
        char32_t c = head.at(i).unicode();
        if (head.at(i).isHighSurrogate() && i + 1 < head.size() && head.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(head.at(i), head.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return Qt::LeftToRight;
}

} // namespace TextStops
