#include "accessibletext.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// A piece of a longer text, seen through the text interface so that the
// toolkit's own boundary rules can be run on it.
class TextPiece final : public QAccessibleTextInterface
{
public:
    explicit TextPiece(QString text)
        : m_text(std::move(text))
    {
    }
    QString text(int startOffset, int endOffset) const override
    {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(m_text.size()); }

    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QString m_text;
};

enum Which { Before = -1, At = 0, After = 1 };

// Item boundaries decided by fewer characters than this on either side of a
// cut are not trusted; the piece is widened instead.
constexpr qsizetype kMargin = 32;
constexpr qsizetype kFirstRadius = 256;

// The item at `offset`: back to the nearest item edge and forward to the
// next, as the toolkit's own text interface finds it. That one never returns
// when the text does not start with an item and the offset is 0, or when an
// item ends at the very end and the offset is there; this one answers with
// the stretch up to the first edge, or with nothing at the end.
QString itemAt(const QString &text, qsizetype offset, QAccessible::TextBoundaryType type, int *startOffset,
               int *endOffset)
{
    const qsizetype n = text.size();
    *startOffset = *endOffset = -1;
    if (n == 0 || offset < 0 || offset > n || (offset == n && type == QAccessible::CharBoundary))
        return {};
    const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                   : type == QAccessible::SentenceBoundary
                                                       ? QTextBoundaryFinder::Sentence
                                                       : QTextBoundaryFinder::Grapheme;
    constexpr auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    while (!(finder.boundaryReasons() & edge) && finder.position() > 0)
        finder.toPreviousBoundary();
    const qsizetype start = finder.position();
    qsizetype next;
    do
        next = finder.toNextBoundary();
    while (next >= 0 && next < n && !(finder.boundaryReasons() & edge));
    const qsizetype end = next < 0 ? n : next;
    *startOffset = int(start);
    *endOffset = int(end);
    return text.mid(start, end - start);
}

// The text item of the given kind before, at or after `offset`, with the
// answers of the toolkit's own text interface, found in a piece of the text
// around the offset that is widened only while the item may reach past its cuts.
QString itemAround(const TextBuffer &text, Which which, qsizetype offset, QAccessible::TextBoundaryType type,
                   int *startOffset, int *endOffset)
{
    const qsizetype n = text.size();
    for (qsizetype radius = kFirstRadius;; radius *= 2) {
        const qsizetype lo = std::max<qsizetype>(0, offset - radius);
        const qsizetype hi = std::min(n, offset + radius);
        const TextPiece piece(text.mid(lo, hi - lo));
        const int local = int(offset - lo);
        int s = -1;
        int e = -1;
        QString found;
        switch (which) {
        case Before: found = piece.QAccessibleTextInterface::textBeforeOffset(local, type, &s, &e); break;
        case At: found = itemAt(piece.text(0, piece.characterCount()), local, type, &s, &e); break;
        case After: found = piece.QAccessibleTextInterface::textAfterOffset(local, type, &s, &e); break;
        }
        const bool cutBefore = lo > 0;
        const bool cutAfter = hi < n;
        bool trusted;
        if (s < 0) // nothing found: true only if the piece was not cut on the side looked at
            trusted = which == At || (which == Before ? !cutBefore : !cutAfter);
        else
            trusted = (!cutBefore || s >= kMargin) && (!cutAfter || (hi - lo) - e >= kMargin);
        if (trusted || (!cutBefore && !cutAfter)) {
            *startOffset = s < 0 ? s : int(lo + s);
            *endOffset = e < 0 ? e : int(lo + e);
            return found;
        }
    }
}

// The line (the text's own lines, ended by any line break, which belongs to
// the line it ends) before, at or after `offset`.
QString lineAround(const TextBuffer &text, Which which, qsizetype offset, int *startOffset, int *endOffset)
{
    qsizetype at = offset;
    if (which == Before) {
        const qsizetype start = text.lineStart(offset);
        if (start == 0)
            return {};
        at = start - 1;
    } else if (which == After) {
        const qsizetype end = text.lineEnd(offset);
        if (end >= text.size())
            return {};
        at = text.pastBreak(end);
    }
    const auto [start, end] = text.lineWithBreak(at);
    *startOffset = int(start);
    *endOffset = int(end);
    return text.mid(start, end - start);
}

} // namespace

QString AccessibleText::around(int which, int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
{
    TextEditor &editor = m_source.accessibleEditor();
    const TextBuffer &text = editor.buffer();
    const qsizetype n = text.size();
    *start = *end = -1;
    if (offset == -2)
        offset = int(editor.cursor());
    if (offset == -1)
        offset = int(n);
    const bool outside = which == Before ? (offset <= 0 || offset > n)
                         : which == After ? (offset < 0 || offset >= n)
                                          : (offset < 0 || offset > n);
    if (n == 0 || outside)
        return {};
    switch (type) {
    case QAccessible::NoBoundary:
        if (which != At)
            return {};
        *start = 0;
        *end = int(n);
        return text.text();
    case QAccessible::LineBoundary:
        if (m_source.accessibleIsMultiLine()) {
            // In an area a line is a row as shown, as in the toolkit's text edits.
            qsizetype s = 0;
            qsizetype e = 0;
            if (!m_source.accessibleRowAround(offset, which, &s, &e))
                return {};
            *start = int(s);
            *end = int(e);
            return text.mid(s, e - s);
        }
        return lineAround(text, Which(which), offset, start, end);
    case QAccessible::ParagraphBoundary:
        return lineAround(text, Which(which), offset, start, end);
    default:
        return itemAround(text, Which(which), offset, type, start, end);
    }
}

QString AccessibleText::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
{
    return around(Before, offset, type, start, end);
}

QString AccessibleText::textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
{
    return around(At, offset, type, start, end);
}

QString AccessibleText::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const
{
    return around(After, offset, type, start, end);
}

QString AccessibleText::attributes(int offset, int *start, int *end) const
{
    if (!m_source.accessibleIsMultiLine()) {
        // The field answers as the toolkit's line edit: no attributes, an empty run.
        *start = *end = offset;
        return {};
    }
    // An area answers as the plain text edit: all its text is of one format,
    // so the run around an offset is its paragraph, the break included.
    // Screen readers build the lines they speak from these runs.
    TextEditor &editor = m_source.accessibleEditor();
    const TextBuffer &text = editor.buffer();
    const qsizetype n = text.size();
    if (offset == -2)
        offset = int(editor.cursor());
    if (offset == -1 || offset == n)
        offset = int(n) - 1;
    if (n == 0 || offset < 0 || offset >= n) {
        *start = *end = std::max(0, std::min(offset, int(n)));
        return {};
    }
    const auto [lineStart, lineEnd] = text.lineWithBreak(offset);
    *start = int(lineStart);
    *end = int(lineEnd);
    return {};
}
