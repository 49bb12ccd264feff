#include "wrappedlayout.h"

#include "display.h"
#include "textstops.h"

#include <QFontMetricsF>
#include <algorithm>

namespace {

// How far back from its nominal place a stretch may begin, to begin where
// the line may wrap.
constexpr qsizetype kStretchSlack = 4096;
// How far from an edit within a line the stretches are laid out again: the
// edges of a stretch and of its pieces are chosen looking this far around.
constexpr qsizetype kEditReach = 512;
// How far into a line an edit may change the line's direction.
constexpr qsizetype kDirectionReach = 4096;
// Stretches kept laid out; past this, the ones used longest ago go.
constexpr size_t kKeptStretches = 512;

} // namespace

struct WrappedLayout::Piece
{
    qsizetype start = 0;
    qsizetype end = 0;     // where its last row it keeps ends
    qsizetype textEnd = 0; // what was laid out
    int rows = 0;          // the rows it keeps
    int preeditAt = -1;
    int preeditLength = 0;
    std::unique_ptr<QTextLayout> layout;

    int toLayout(qsizetype position) const
    {
        int offset = int(std::clamp(position, start, textEnd) - start);
        if (preeditAt >= 0 && offset > preeditAt)
            offset += preeditLength;
        return offset;
    }
    qsizetype toText(int offset) const
    {
        if (preeditAt >= 0 && offset > preeditAt)
            offset = std::max(preeditAt, offset - preeditLength);
        return std::min(start + offset, textEnd);
    }
};

struct WrappedLayout::Stretch
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool endsLine = false; // the last stretch of its line
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::vector<Piece> pieces;
    bool complete = false;
    mutable quint64 used = 0;
};

WrappedLayout::WrappedLayout(const TextEditor &editor)
    : m_editor(editor)
    , m_heardText(QObject::connect(&editor, &TextEditor::textChanged,
                                   [this](qsizetype position, qsizetype removed, qsizetype inserted) {
                                       textChanged(position, removed, inserted);
                                   }))
    , m_heardPreedit(QObject::connect(&editor, &TextEditor::preeditChanged, [this] { preeditChanged(); }))
{
}

WrappedLayout::~WrappedLayout()
{
    QObject::disconnect(m_heardText);
    QObject::disconnect(m_heardPreedit);
}

void WrappedLayout::setFont(const QFont &font)
{
    m_font = font;
    invalidate();
}

void WrappedLayout::setWidth(int width)
{
    width = std::max(1, width);
    if (width == m_width)
        return;
    m_width = width;
    invalidate();
}

void WrappedLayout::invalidate()
{
    m_stretches.clear();
}

void WrappedLayout::textChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    const TextBuffer &text = m_editor.buffer();
    const qsizetype delta = inserted - removed;
    const qsizetype lines = text.lineCount();
    const bool breaks = lines != m_lineCount || text.hasBreak(position, inserted);
    m_lineCount = lines;
    const qsizetype firstLine = text.lineStart(position);
    const qsizetype lastLineOld = text.lineEnd(position + inserted) - delta;
    // What an edit within a line touches: the stretches around it, whose
    // edges were chosen looking a little past them. The lines around an edit
    // that adds or removes a line break are laid out again whole.
    qsizetype from = position - kEditReach;
    qsizetype to = position + removed + kEditReach;
    if (breaks) {
        from = firstLine;
        to = lastLineOld;
    } else if (position - firstLine < kDirectionReach) {
        // The line's direction goes by its first strong character.
        const qsizetype lineEnd = text.lineEnd(position);
        const Qt::LayoutDirection direction = TextStops::Direction(text, firstLine, lineEnd);
        for (const auto &[start, stretch] : m_stretches) {
            if (start >= firstLine && start <= lastLineOld && stretch->direction != direction) {
                from = firstLine;
                to = lastLineOld;
                break;
            }
        }
    }
    std::map<qsizetype, std::unique_ptr<Stretch>> kept;
    for (auto &[start, stretch] : m_stretches) {
        // Before the edit, and not chosen looking at it: a line's end is
        // where the line ends, other edges depend on what is around them.
        const bool before = stretch->end < from || (stretch->endsLine && stretch->end < position && !breaks);
        if (before) {
            kept.emplace(start, std::move(stretch));
        } else if (!breaks && start < from && position <= stretch->end && (stretch->end > to || stretch->endsLine)) {
            // The edit falls inside the stretch, away from its start, and
            // away from its end unless that is the line's: the pieces
            // before it stay, the rest is laid out again.
            forgetFrom(*stretch, from);
            stretch->end += delta;
            kept.emplace(start, std::move(stretch));
        } else if (start > to) {
            stretch->start += delta;
            stretch->end += delta;
            for (Piece &piece : stretch->pieces) {
                piece.start += delta;
                piece.end += delta;
                piece.textEnd += delta;
            }
            kept.emplace(start + delta, std::move(stretch));
        }
    }
    m_stretches = std::move(kept);
    if (m_preeditLine > position)
        m_preeditLine = -1;
}

void WrappedLayout::forgetFrom(Stretch &stretch, qsizetype position)
{
    auto firstTouched = std::find_if(stretch.pieces.begin(), stretch.pieces.end(),
                                     [position](const Piece &piece) { return piece.textEnd >= position; });
    stretch.pieces.erase(firstTouched, stretch.pieces.end());
    stretch.complete = false;
}

void WrappedLayout::preeditChanged()
{
    // The preedit is laid out in the piece that holds the cursor, so that
    // piece and the ones after it in its stretch are laid out again.
    for (const qsizetype at : {m_preeditLine, m_editor.cursor()}) {
        if (at < 0)
            continue;
        auto after = m_stretches.upper_bound(at);
        if (after == m_stretches.begin())
            continue;
        Stretch &stretch = *std::prev(after)->second;
        if (at <= stretch.end)
            forgetFrom(stretch, at - kEditReach);
    }
    m_preeditLine = m_editor.isComposing() ? m_editor.cursor() : -1;
}

void WrappedLayout::evict() const
{
    if (m_stretches.size() <= kKeptStretches)
        return;
    std::vector<quint64> ages;
    ages.reserve(m_stretches.size());
    for (const auto &entry : m_stretches)
        ages.push_back(entry.second->used);
    std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
    const quint64 cut = ages[ages.size() / 2];
    for (auto it = m_stretches.begin(); it != m_stretches.end();)
        it = it->second->used < cut ? m_stretches.erase(it) : std::next(it);
}

qsizetype WrappedLayout::stretchBoundary(qsizetype lineStart, qsizetype lineEnd, qsizetype k) const
{
    if (k <= 0)
        return lineStart;
    const qsizetype nominal = lineStart + k * kStretch;
    if (nominal >= lineEnd)
        return lineEnd;
    return TextStops::StretchEnd(m_editor.buffer(), std::max(lineStart, nominal - kStretchSlack), nominal);
}

const WrappedLayout::Stretch &WrappedLayout::stretchAt(qsizetype position) const
{
    const TextBuffer &text = m_editor.buffer();
    position = text.normalized(position);
    const qsizetype lineStart = text.lineStart(position);
    const qsizetype lineEnd = text.lineEnd(position);
    // A stretch laid out already that holds the position, or the gap
    // between the ones around it where a new one goes.
    qsizetype lo = lineStart;
    qsizetype hi = lineEnd;
    auto after = m_stretches.upper_bound(position);
    if (after != m_stretches.begin()) {
        const Stretch &previous = *std::prev(after)->second;
        if (previous.start >= lineStart) {
            if (position < previous.end || (position == previous.end && previous.endsLine)) {
                previous.used = ++m_clock;
                return previous;
            }
            lo = previous.end;
        }
    }
    if (after != m_stretches.end() && after->first <= lineEnd)
        hi = after->first;
    // Stretches begin near every kStretch characters from the line's start,
    // fitted into the gap without leaving a sliver at either side.
    const qsizetype k = (position - lineStart) / kStretch;
    qsizetype start = stretchBoundary(lineStart, lineEnd, k);
    qsizetype end = stretchBoundary(lineStart, lineEnd, k + 1);
    if (position >= end && end < lineEnd) {
        start = end;
        end = stretchBoundary(lineStart, lineEnd, k + 2);
    }
    if (start < lo || start - lo < kStretchSlack)
        start = lo;
    if (end > hi || hi - end < kStretchSlack)
        end = hi;
    auto slot = std::make_unique<Stretch>();
    slot->start = start;
    slot->end = end;
    slot->endsLine = end == lineEnd;
    slot->direction = TextStops::Direction(text, lineStart, lineEnd);
    slot->used = ++m_clock;
    return *(m_stretches[start] = std::move(slot));
}

const WrappedLayout::Stretch &WrappedLayout::stretchStartingAt(qsizetype start) const
{
    const auto found = m_stretches.find(start);
    if (found != m_stretches.end()) {
        found->second->used = ++m_clock;
        return *found->second;
    }
    return stretchAt(start);
}

void WrappedLayout::trim()
{
    evict();
}

void WrappedLayout::extend(const Stretch &constStretch, qsizetype position, int index) const
{
    auto &stretch = const_cast<Stretch &>(constStretch);
    const TextBuffer &text = m_editor.buffer();
    while (!stretch.complete
           && (stretch.pieces.empty() || stretch.pieces.back().end <= position || int(stretch.pieces.size()) <= index)) {
        Piece piece;
        piece.start = stretch.pieces.empty() ? stretch.start : stretch.pieces.back().end;
        const qsizetype limit = std::min(stretch.end, piece.start + kPiece);
        piece.textEnd = limit < stretch.end ? TextStops::StretchEnd(text, piece.start, limit) : stretch.end;
        QString shown = DisplayText(text.mid(piece.start, piece.textEnd - piece.start), DisplayOf::WrappedLine);
        QList<QTextLayout::FormatRange> formats;
        const qsizetype cursor = m_editor.cursor();
        if (m_editor.isComposing() && cursor >= piece.start
            && (cursor < piece.textEnd || (cursor == piece.textEnd && piece.textEnd == stretch.end))) {
            piece.preeditAt = int(cursor - piece.start);
            piece.preeditLength = int(m_editor.preedit().text.size());
            shown.insert(piece.preeditAt, m_editor.preedit().text);
            formats = m_editor.preedit().formatsAt(piece.preeditAt);
        }
        piece.layout = std::make_unique<QTextLayout>(shown, m_font);
        piece.layout->setCacheEnabled(true);
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(stretch.direction);
        piece.layout->setTextOption(option);
        piece.layout->setFormats(formats);
        piece.layout->beginLayout();
        qreal y = 0;
        for (QTextLine line = piece.layout->createLine(); line.isValid(); line = piece.layout->createLine()) {
            line.setLeadingIncluded(true); // rows as tall as the plain text edit's
            line.setLineWidth(m_width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        piece.layout->endLayout();
        const int lines = std::max(1, piece.layout->lineCount());
        piece.rows = lines;
        piece.end = piece.textEnd;
        if (piece.textEnd < stretch.end && lines >= 2) {
            // The last row may be short only because the piece ended: it
            // goes to the next piece, which starts where it started.
            const int lastStart = piece.layout->lineAt(lines - 1).textStart();
            const bool cutsPreedit = piece.preeditAt >= 0 && lastStart <= piece.preeditAt + piece.preeditLength;
            if (!cutsPreedit) {
                piece.rows = lines - 1;
                piece.end = piece.toText(lastStart);
            }
        }
        stretch.complete = piece.end >= stretch.end;
        stretch.pieces.push_back(std::move(piece));
    }
}

const WrappedLayout::Piece &WrappedLayout::pieceOf(const Row &row) const
{
    const Stretch &stretch = stretchStartingAt(row.stretch);
    extend(stretch, -1, row.piece);
    return stretch.pieces[size_t(std::min<int>(row.piece, int(stretch.pieces.size()) - 1))];
}

WrappedLayout::Row WrappedLayout::rowAt(qsizetype position) const
{
    position = m_editor.buffer().normalized(position);
    const Stretch &stretch = stretchAt(position);
    extend(stretch, position);
    int index = 0;
    while (index + 1 < int(stretch.pieces.size()) && stretch.pieces[size_t(index)].end <= position)
        ++index;
    const Piece &piece = stretch.pieces[size_t(index)];
    const int offset = piece.toLayout(position);
    int line = 0;
    while (line + 1 < piece.rows && piece.layout->lineAt(line + 1).textStart() <= offset)
        ++line;
    return {stretch.start, index, line};
}

qsizetype WrappedLayout::rowStart(const Row &row) const
{
    const Piece &piece = pieceOf(row);
    if (row.line == 0)
        return piece.start;
    return piece.toText(piece.layout->lineAt(row.line).textStart());
}

qsizetype WrappedLayout::rowEnd(const Row &row) const
{
    const Piece &piece = pieceOf(row);
    if (row.line + 1 < piece.rows)
        return piece.toText(piece.layout->lineAt(row.line + 1).textStart());
    return piece.end;
}

bool WrappedLayout::endsLine(const Row &row) const
{
    const Stretch &stretch = stretchStartingAt(row.stretch);
    const Piece &piece = pieceOf(row);
    return row.line + 1 >= piece.rows && piece.end >= stretch.end && stretch.endsLine;
}

bool WrappedLayout::nextRow(Row &row) const
{
    const Piece &piece = pieceOf(row);
    if (row.line + 1 < piece.rows) {
        ++row.line;
        return true;
    }
    const Stretch &stretch = stretchStartingAt(row.stretch);
    extend(stretch, -1, row.piece + 1);
    if (row.piece + 1 < int(stretch.pieces.size())) {
        row = {row.stretch, row.piece + 1, 0};
        return true;
    }
    const TextBuffer &text = m_editor.buffer();
    qsizetype next;
    if (!stretch.endsLine)
        next = stretch.end;
    else if (stretch.end < text.size())
        next = text.pastBreak(stretch.end);
    else
        return false;
    row = {stretchAt(next).start, 0, 0};
    return true;
}

bool WrappedLayout::previousRow(Row &row) const
{
    if (row.line > 0) {
        --row.line;
        return true;
    }
    if (row.piece > 0) {
        --row.piece;
        row.line = pieceOf(row).rows - 1;
        return true;
    }
    if (row.stretch == 0)
        return false;
    const TextBuffer &text = m_editor.buffer();
    // The last row of the stretch before: of this line, or of the line before.
    const qsizetype lineStart = text.lineStart(row.stretch);
    const qsizetype previous = row.stretch > lineStart ? row.stretch - 1 : text.lineEnd(lineStart - 1);
    const Stretch &stretch = stretchAt(previous);
    extend(stretch, stretch.end);
    row = {stretch.start, int(stretch.pieces.size()) - 1, 0};
    row.line = pieceOf(row).rows - 1;
    return true;
}

qreal WrappedLayout::rowHeight(const Row &row) const
{
    const QTextLine line = lineOf(row);
    return line.isValid() ? line.height() : QFontMetricsF(m_font).height();
}

const QTextLayout &WrappedLayout::layoutOf(const Row &row) const
{
    return *pieceOf(row).layout;
}

QTextLine WrappedLayout::lineOf(const Row &row) const
{
    return pieceOf(row).layout->lineAt(row.line);
}

int WrappedLayout::toLayout(const Row &row, qsizetype position) const
{
    return pieceOf(row).toLayout(position);
}

qsizetype WrappedLayout::toText(const Row &row, int offset) const
{
    return pieceOf(row).toText(offset);
}

bool WrappedLayout::holdsPreedit(const Row &row) const
{
    return pieceOf(row).preeditAt >= 0;
}

qsizetype WrappedLayout::columnIn(const Row &row, qreal x) const
{
    const QTextLine line = lineOf(row);
    if (!line.isValid())
        return rowStart(row);
    const qsizetype at = toText(row, line.xToCursor(x, QTextLine::CursorBetweenCharacters));
    const qsizetype end = rowEnd(row);
    // The end of a row that wraps into the next is the next row's start:
    // the caret stays on this row, before the last character.
    if (!endsLine(row) && at >= end && end > rowStart(row))
        return TextStops::PreviousGrapheme(m_editor.buffer(), end);
    return std::clamp(at, rowStart(row), end);
}

qreal WrappedLayout::xOf(const Row &row, qsizetype position, bool withPreedit) const
{
    const QTextLine line = lineOf(row);
    if (!line.isValid())
        return 0;
    int offset = toLayout(row, position);
    if (withPreedit && holdsPreedit(row) && position == m_editor.cursor())
        offset += m_editor.preedit().cursor;
    return line.cursorToX(offset);
}
