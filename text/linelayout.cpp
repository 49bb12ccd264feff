#include "linelayout.h"

#include "display.h"
#include "textstops.h"

#include <QFontMetrics>
#include <cmath>

int LineLayout::Shown::toLayout(qsizetype position) const
{
    int offset = int(position - start);
    if (preeditAt >= 0 && offset > preeditAt)
        offset += preeditLength;
    return offset;
}

qsizetype LineLayout::Shown::toText(int offset) const
{
    if (preeditAt >= 0 && offset > preeditAt)
        offset = std::max(preeditAt, offset - preeditLength);
    return start + offset;
}

LineLayout::LineLayout(const TextEditor &editor)
    : m_editor(editor)
    , m_heardText(QObject::connect(&editor, &TextEditor::textChanged,
                                   [this](qsizetype position, qsizetype removed, qsizetype inserted) {
                                       textChanged(position, removed, inserted);
                                   }))
    , m_heardPreedit(QObject::connect(&editor, &TextEditor::preeditChanged, [this] { invalidate(); }))
{
}

LineLayout::~LineLayout()
{
    QObject::disconnect(m_heardText);
    QObject::disconnect(m_heardPreedit);
}

void LineLayout::setFont(const QFont &font)
{
    m_font = font;
    invalidate();
}

void LineLayout::setWidth(int width)
{
    m_width = std::max(1, width);
    invalidate();
}

void LineLayout::invalidate()
{
    m_shown.reset();
}

Qt::LayoutDirection LineLayout::direction() const
{
    if (m_direction < 0)
        m_direction = TextStops::Direction(m_editor.buffer(), 0, m_editor.size());
    return Qt::LayoutDirection(m_direction);
}

void LineLayout::textChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    if (m_first >= position && m_first < position + std::max<qsizetype>(1, removed))
        m_scroll = 0;
    if (m_first > position)
        m_first = m_first >= position + removed ? m_first + inserted - removed : position;
    m_first = std::clamp<qsizetype>(m_first, 0, m_editor.size());
    m_direction = -1;
    invalidate();
}

// Characters enough to fill the width when none of them is narrower than
// a quarter of the average: where to start laying out, and how far back to
// look first. Marks and joiners take no room, so a layout reaches on until
// it is as wide as the view (see layoutFrom).
qsizetype LineLayout::capacity() const
{
    const QFontMetrics fm(m_font);
    const int narrow = std::max(1, fm.averageCharWidth() / 4);
    return m_width / narrow + 4;
}

// Whole graphemes from `start`, through `through` at least, and on until the
// text laid out reaches past the far edge of the view (the first grapheme
// may be scrolled by m_scroll) or the text ends. Costs what is shown, and
// the length of a grapheme that reaches past the view's edge.
std::unique_ptr<LineLayout::Shown> LineLayout::layoutFrom(qsizetype start, qsizetype through) const
{
    const TextBuffer &text = m_editor.buffer();
    const qreal wanted = m_width + (start == m_first ? m_scroll : 0) + 1;
    for (qsizetype count = capacity();; count *= 2) {
        qsizetype end = std::min(text.size(), std::max(start + count, through));
        if (!TextStops::IsGraphemeBoundary(text, end))
            end = TextStops::NextGrapheme(text, end);
        auto shown = layoutRange(start, end);
        const QTextLine line = shown->layout.lineAt(0);
        if (end >= text.size() || !line.isValid() || line.naturalTextWidth() >= wanted)
            return shown;
    }
}

std::unique_ptr<LineLayout::Shown> LineLayout::layoutRange(qsizetype start, qsizetype end) const
{
    auto shown = std::make_unique<Shown>();
    shown->start = start;
    shown->end = end;
    QString display = DisplayText(m_editor.buffer().mid(start, end - start), DisplayOf::SingleLine);
    QList<QTextLayout::FormatRange> formats;
    const qsizetype cursor = m_editor.cursor();
    if (m_editor.isComposing() && cursor >= start && cursor <= end) {
        shown->preeditAt = int(cursor - start);
        shown->preeditLength = int(m_editor.preedit().text.size());
        display.insert(shown->preeditAt, m_editor.preedit().text);
        formats = m_editor.preedit().formatsAt(shown->preeditAt);
    }
    shown->layout.setText(display);
    shown->layout.setFont(m_font);
    shown->layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTextDirection(direction());
    shown->layout.setTextOption(option);
    shown->layout.setFormats(formats);
    // One line as wide as the text, laid out from x 0 in visual order, as
    // the line edit lays out its own.
    shown->layout.beginLayout();
    shown->layout.createLine();
    shown->layout.endLayout();
    // The start edge of the text stands m_scroll pixels before the view's.
    const QTextLine line = shown->layout.lineAt(0);
    // Right to left, the text's start is at the right: its ink's right end
    // two pixels in, as the line edit aligns it (the ink reaches past the
    // caret by the first character's bearing, measured at the text's start).
    if (direction() == Qt::RightToLeft && line.isValid()) {
        if (start == 0)
            m_bearing = std::max<qreal>(0, line.naturalTextWidth() - line.cursorToX(0));
        shown->origin = m_width - 2 - m_bearing + (start == m_first ? m_scroll : 0) - line.cursorToX(0);
    } else {
        shown->origin = start == m_first ? -m_scroll : 0;
    }
    return shown;
}

const LineLayout::Shown &LineLayout::shown() const
{
    if (!m_shown)
        m_shown = layoutFrom(m_first);
    return *m_shown;
}

// From the caret at the start of what is laid out.
qreal LineLayout::advance(const Shown &shown, qsizetype position, int extra)
{
    const QTextLine line = shown.layout.lineAt(0);
    if (!line.isValid())
        return 0;
    const qreal x = line.cursorToX(shown.toLayout(position) + extra);
    return std::abs(x - line.cursorToX(0));
}

// Distances are taken from the start edge of the text (the left for
// left-to-right text, the right for right-to-left): the view's start edge
// stands m_scroll pixels into the first grapheme shown. As the line edit
// keeps its view: the caret stays between the edges, going no further than
// it must, and the view never shows room before the text's start, nor after
// its end while the text is wider than the view.
void LineLayout::follow()
{
    const TextBuffer &text = m_editor.buffer();
    // The caret's own pixel; right to left, the text's start stands a
    // pixel further in, as in the line edit.
    if (direction() == Qt::RightToLeft && m_first > 0)
        layoutFrom(0); // the first character's bearing, if not yet measured
    const qreal room = direction() == Qt::RightToLeft ? m_width - 2 - m_bearing : m_width - 1;
    const qsizetype firstBefore = m_first;
    const qreal scrollBefore = m_scroll;
    const qsizetype cursor = m_editor.cursor();
    const int extra = m_editor.isComposing() ? m_editor.preedit().cursor : 0;
    m_first = TextStops::GraphemeStart(text, std::min(m_first, text.size()));

    // Puts the view's start edge `distance` pixels before `position`, laid
    // out from further back until the text before it is that wide, or from
    // the text's start.
    auto startEdgeBefore = [&](qsizetype position, int positionExtra, qreal distance) {
        std::unique_ptr<Shown> laid;
        qreal edge = 0;
        for (qsizetype back = capacity();; back *= 2) {
            const qsizetype from = TextStops::GraphemeStart(text, std::max<qsizetype>(0, position - back));
            laid = layoutFrom(from, position);
            edge = advance(*laid, position, positionExtra) - distance;
            if (edge > 0 || from == 0)
                break;
        }
        if (edge <= 0) {
            m_first = 0;
            m_scroll = 0;
            return;
        }
        // The grapheme the edge falls in, and how far into it.
        int offset = 0;
        qsizetype at = laid->start;
        const int end = laid->toLayout(position);
        while (offset < end) {
            const int next = laid->layout.nextCursorPosition(offset);
            if (next <= offset || advance(*laid, laid->toText(next)) > edge)
                break;
            offset = next;
            at = laid->toText(next);
        }
        m_first = at;
        m_scroll = edge - advance(*laid, at);
    };

    std::unique_ptr<Shown> laid; // from m_first, as the view now stands
    if (cursor < m_first || (cursor == m_first && m_scroll > 0 && extra == 0)) {
        m_first = TextStops::GraphemeStart(text, cursor);
        m_scroll = 0;
    } else {
        // What is laid out from the first position reaches past the far
        // edge: a cursor after it is out of view.
        laid = layoutFrom(m_first);
        const qreal at = cursor > laid->end ? room + 1 : advance(*laid, cursor, extra) - m_scroll;
        if (at > room) {
            startEdgeBefore(cursor, extra, room);
            laid.reset();
        }
    }
    if (!laid)
        laid = layoutFrom(m_first);
    // No room after the end while the text is wider than the view: its end
    // goes to the far edge, a pixel in as the line edit leaves it (or, when
    // all of it fits, its start to the start edge).
    if (laid->end >= text.size()) {
        const int endExtra = laid->preeditAt >= 0 && cursor == text.size() ? laid->preeditLength : 0;
        if (advance(*laid, text.size(), endExtra) - m_scroll < room - 1) {
            startEdgeBefore(text.size(), endExtra, room - 1);
            if (m_first == 0 && m_scroll < 0)
                m_scroll = 0;
            laid.reset();
        }
    }
    if (m_first != firstBefore || m_scroll != scrollBefore)
        invalidate();
    if (laid && !m_shown)
        m_shown = std::move(laid);
}

qsizetype LineLayout::positionAt(qreal x) const
{
    const Shown &laid = shown();
    const QTextLine line = laid.layout.lineAt(0);
    if (!line.isValid())
        return laid.start;
    const int offset = line.xToCursor(x - laid.origin, QTextLine::CursorBetweenCharacters);
    return std::clamp<qsizetype>(laid.toText(offset), 0, m_editor.size());
}

qreal LineLayout::cursorX(qsizetype position, bool withPreedit) const
{
    const Shown &laid = shown();
    const QTextLine line = laid.layout.lineAt(0);
    if (!line.isValid())
        return direction() == Qt::RightToLeft ? m_width - 1 : 0;
    int offset = laid.toLayout(std::clamp(position, laid.start, m_editor.size()));
    if (withPreedit && laid.preeditAt >= 0 && position == m_editor.cursor())
        offset += m_editor.preedit().cursor;
    return laid.origin + line.cursorToX(offset);
}

QRectF LineLayout::characterRect(qsizetype position) const
{
    const Shown &laid = shown();
    const QTextLine line = laid.layout.lineAt(0);
    if (position < laid.start || position >= m_editor.size() || !line.isValid())
        return {};
    const int offset = laid.toLayout(position);
    if (offset >= laid.layout.text().size())
        return {};
    const int next = laid.layout.nextCursorPosition(offset);
    const qreal a = laid.origin + line.cursorToX(offset);
    const qreal b = laid.origin + line.cursorToX(next);
    const qreal left = std::min(a, b);
    const qreal right = std::max(a, b);
    if (right <= 0 || left >= m_width)
        return {};
    return QRectF(left, 0, std::max<qreal>(1, right - left), line.height());
}
