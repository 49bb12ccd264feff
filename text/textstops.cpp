#include "textstops.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace TextStops {
namespace {

// Characters looked at on each side of a position: enough for any grapheme
// that occurs in practice (an emoji family with its joiners and modifiers).
constexpr qsizetype kContext = 128;
// Characters looked at for the direction of a paragraph.
constexpr qsizetype kDirectionWindow = 4096;

struct Window
{
    QString text;
    qsizetype start = 0;
};

QString piece(const TextBuffer &text, qsizetype start, qsizetype length)
{
    return text.mid(start, length);
}

QString piece(QStringView text, qsizetype start, qsizetype length)
{
    return text.mid(start, length).toString();
}

template <typename Text>
Window around(const Text &text, qsizetype at, qsizetype before, qsizetype after)
{
    const qsizetype start = std::max<qsizetype>(0, at - before);
    const qsizetype end = std::min(text.size(), at + after);
    return {piece(text, start, end - start), start};
}

template <typename Text>
qsizetype graphemeStart(const Text &text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    if (at == 0 || at == text.size())
        return at;
    const Window w = around(text, at, kContext, kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(at - w.start);
    if (finder.isAtBoundary())
        return at;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? w.start : w.start + previous;
}

} // namespace

bool IsGraphemeBoundary(const TextBuffer &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const Window w = around(text, at, kContext, kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(at - w.start);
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
    const Window w = around(text, from, kContext, kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(from - w.start);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? std::min(text.size(), from + 1) : w.start + next;
}

qsizetype PreviousGrapheme(const TextBuffer &text, qsizetype from)
{
    if (from <= 0)
        return 0;
    from = std::min(from, text.size());
    const Window w = around(text, from, kContext, kContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, w.text);
    finder.setPosition(from - w.start);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? from - 1 : w.start + previous;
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
    const qsizetype from = std::max<qsizetype>(0, start - kContext);
    const qsizetype to = std::min(text.size(), limit + kContext);
    const QString window = text.mid(from, to - from);
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, window);
    lines.setPosition(limit - from);
    if (lines.isAtBoundary() && limit - from > 0)
        return limit;
    const qsizetype previous = lines.toPreviousBoundary();
    if (previous > 0 && from + previous > start)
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
