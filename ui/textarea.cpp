#include "textarea.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4; // around the text, as the toolkit's text edits leave

bool startsBreak(const QChar *text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c == u'\n')
        return i == 0 || text[i - 1] != u'\r'; // the second half of a CRLF is not a break of its own
    return c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Appends where line breaks start in [from, to).
void findBreaks(const QString &text, qsizetype from, qsizetype to, QList<qsizetype> &out)
{
    const QChar *data = text.constData();
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = data[i].unicode();
        if ((c <= u'\r' || (c >= 0x2028 && c <= 0x2029)) && startsBreak(data, i))
            out.append(i);
    }
}

// Draws a frame's four lines one device pixel wide on the outermost whole
// device pixels of its parent, above the parent's scroll bar and text.
class FrameLines final : public QWidget
{
public:
    explicit FrameLines(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Window).darker(140));
        pen.setCosmetic(true);
        pen.setWidth(1);
        painter.setPen(pen);
        // Lines through the centres of the first and last whole device
        // pixels, found from where the widget sits in its window.
        const QPoint origin = mapTo(window(), QPoint(0, 0));
        auto first = [ratio](int at) { return (std::ceil(at * ratio) + 0.5) / ratio - at; };
        auto last = [ratio](int at, int length) { return (std::floor((at + length) * ratio) - 0.5) / ratio - at; };
        const qreal left = first(origin.x());
        const qreal top = first(origin.y());
        const qreal right = last(origin.x(), width());
        const qreal bottom = last(origin.y(), height());
        painter.drawLine(QPointF(left, top), QPointF(right, top));
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        painter.drawLine(QPointF(left, top), QPointF(left, bottom));
        painter.drawLine(QPointF(right, top), QPointF(right, bottom));
    }
};

} // namespace

TextArea::TextArea(QWidget *parent)
    : TextField(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_spaceEndsTypingStep = false; // typing is one undo step up to a line break, as in text edits
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setCursor(Qt::ArrowCursor);
    m_bar->setRange(0, 0);
    // Steps and pages move by rows; dragging lands on the row that holds
    // the character the thumb points at.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: m_bar->setSliderPosition(int(topAfter(1))); break;
        case QAbstractSlider::SliderSingleStepSub: m_bar->setSliderPosition(int(topAfter(-1))); break;
        case QAbstractSlider::SliderPageStepAdd: m_bar->setSliderPosition(int(topAfter(pageRows() - 1))); break;
        case QAbstractSlider::SliderPageStepSub: m_bar->setSliderPosition(int(topAfter(1 - pageRows()))); break;
        default: break;
        }
    });
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        const qsizetype top = rowStart(rowAt(value));
        if (top != m_first) {
            m_first = top;
            update();
            updateMicroFocus();
        }
    });
}

TextArea::~TextArea() = default;

void TextArea::setText(const QString &text)
{
    resetText(text, 0);
}

// ---- lines and pieces ------------------------------------------------------

// Between the CR and the LF of a CRLF counts as before the CR.
qsizetype TextArea::normalized(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (position > 0 && position < m_text.size() && m_text.at(position) == u'\n' && m_text.at(position - 1) == u'\r')
        --position;
    return position;
}

qsizetype TextArea::breakLength(qsizetype at) const
{
    return at + 1 < m_text.size() && m_text.at(at) == u'\r' && m_text.at(at + 1) == u'\n' ? 2 : 1;
}

qsizetype TextArea::lineStart(qsizetype position) const
{
    position = normalized(position);
    const auto after = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), position);
    if (after == m_breaks.cbegin())
        return 0;
    const qsizetype at = *(after - 1);
    return at + breakLength(at);
}

qsizetype TextArea::lineEnd(qsizetype position) const
{
    position = normalized(position);
    const auto at = std::lower_bound(m_breaks.cbegin(), m_breaks.cend(), position);
    return at == m_breaks.cend() ? m_text.size() : *at;
}

// Where the k-th piece of the line [start, end) begins; never between the
// halves of a surrogate pair.
qsizetype TextArea::pieceBoundary(qsizetype start, qsizetype end, qsizetype k) const
{
    qsizetype at = start + k * kPiece;
    if (at >= end)
        return end;
    if (at > start && m_text.at(at).isLowSurrogate() && m_text.at(at - 1).isHighSurrogate())
        --at;
    return at;
}

TextArea::Piece TextArea::pieceAt(qsizetype position) const
{
    position = normalized(position);
    const qsizetype start = lineStart(position);
    const qsizetype end = lineEnd(position);
    // The last piece that begins at or before the position; the end of the
    // line belongs to its last piece.
    qsizetype k = (position - start) / kPiece + 1;
    while (k > 0) {
        const qsizetype at = pieceBoundary(start, end, k);
        if (at <= position && at < end)
            break;
        --k;
    }
    return {pieceBoundary(start, end, k), pieceBoundary(start, end, k + 1)};
}

// The offset in the piece's layout where the text being composed sits, or
// -1 when it is not in this piece.
int TextArea::preeditOffset(const Piece &piece) const
{
    if (m_preedit.isEmpty())
        return -1;
    const Piece home = pieceAt(m_cursor);
    return home.start == piece.start ? int(m_cursor - piece.start) : -1;
}

int TextArea::toLayout(const Piece &piece, qsizetype position) const
{
    int offset = int(std::clamp(position, piece.start, piece.end) - piece.start);
    const int preedit = preeditOffset(piece);
    if (preedit >= 0 && offset > preedit)
        offset += int(m_preedit.size());
    return offset;
}

qsizetype TextArea::toText(const Piece &piece, int offset) const
{
    const int preedit = preeditOffset(piece);
    if (preedit >= 0 && offset > preedit)
        offset = std::max(preedit, offset - int(m_preedit.size()));
    return std::min(piece.start + offset, piece.end);
}

const QTextLayout &TextArea::layoutOf(const Piece &piece) const
{
    const int width = std::max(1, textRect().width());
    const qsizetype preeditAt = m_preedit.isEmpty() ? -1 : m_cursor;
    if (width != m_layoutWidth || m_preedit != m_layoutPreedit || preeditAt != m_layoutPreeditAt
        || m_preeditFormats != m_layoutPreeditFormats) {
        m_layouts.clear();
        m_layoutWidth = width;
        m_layoutPreedit = m_preedit;
        m_layoutPreeditAt = preeditAt;
        m_layoutPreeditFormats = m_preeditFormats;
    }
    auto &slot = m_layouts[piece.start];
    if (slot)
        return *slot;
    if (m_layouts.size() > 256) { // a long scroll: keep only what is needed now
        m_layouts.clear();
        return layoutOf(piece);
    }

    // Control characters other than tabs show as blanks.
    QString shown = m_text.mid(piece.start, piece.end - piece.start);
    for (QChar &c : shown) {
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
            c = u' ';
    }
    QList<QTextLayout::FormatRange> formats;
    const int preedit = preeditOffset(piece);
    if (preedit >= 0) {
        shown.insert(preedit, m_preedit);
        formats = preeditFormatsAt(preedit);
    }
    slot = std::make_unique<QTextLayout>(shown, font());
    slot->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    slot->setTextOption(option);
    slot->setFormats(formats);
    slot->beginLayout();
    qreal y = 0;
    for (QTextLine line = slot->createLine(); line.isValid(); line = slot->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    slot->endLayout();
    return *slot;
}

QTextLine TextArea::lineOf(const Row &row) const
{
    return layoutOf(row.piece).lineAt(row.line);
}

// ---- rows ------------------------------------------------------------------

TextArea::Row TextArea::rowAt(qsizetype position) const
{
    position = normalized(position);
    const Piece piece = pieceAt(position);
    const QTextLayout &layout = layoutOf(piece);
    const int offset = toLayout(piece, position);
    int line = 0;
    while (line + 1 < layout.lineCount() && layout.lineAt(line + 1).textStart() <= offset)
        ++line;
    return {piece, line};
}

qsizetype TextArea::rowStart(const Row &row) const
{
    const QTextLine line = lineOf(row);
    return line.isValid() ? toText(row.piece, line.textStart()) : row.piece.start;
}

qsizetype TextArea::rowEnd(const Row &row) const
{
    const QTextLayout &layout = layoutOf(row.piece);
    if (row.line + 1 >= layout.lineCount())
        return row.piece.end;
    return toText(row.piece, layout.lineAt(row.line + 1).textStart());
}

// Whether the row is the last of its line, so a line break (or the end of
// the text) follows it.
bool TextArea::endsLine(const Row &row) const
{
    return row.line + 1 >= layoutOf(row.piece).lineCount() && row.piece.end == lineEnd(row.piece.start);
}

bool TextArea::nextRow(Row &row) const
{
    if (row.line + 1 < layoutOf(row.piece).lineCount()) {
        ++row.line;
        return true;
    }
    const qsizetype end = lineEnd(row.piece.start);
    qsizetype next;
    if (row.piece.end < end)
        next = row.piece.end;
    else if (end < m_text.size())
        next = end + breakLength(end);
    else
        return false;
    row = {pieceAt(next), 0};
    return true;
}

bool TextArea::previousRow(Row &row) const
{
    if (row.line > 0) {
        --row.line;
        return true;
    }
    const qsizetype start = lineStart(row.piece.start);
    qsizetype previous;
    if (row.piece.start > start)
        previous = row.piece.start - 1;
    else if (start > 0)
        previous = lineEnd(start - 1);
    else
        return false;
    const Piece piece = pieceAt(previous);
    row = {piece, std::max(0, layoutOf(piece).lineCount() - 1)};
    return true;
}

qreal TextArea::rowHeight(const Row &row) const
{
    const QTextLine line = lineOf(row);
    return line.isValid() ? line.height() : QFontMetricsF(font()).height();
}

QList<TextArea::ShownRow> TextArea::shownRows() const
{
    QList<ShownRow> rows;
    const qreal height = textRect().height();
    Row row = rowAt(m_first);
    qreal y = 0;
    do {
        rows.append({row, y});
        y += rowHeight(row);
    } while (y < height && nextRow(row));
    return rows;
}

int TextArea::pageRows() const
{
    return std::max(1, int(textRect().height() / QFontMetricsF(font()).lineSpacing()));
}

qsizetype TextArea::topAfter(int rows) const
{
    Row row = rowAt(m_first);
    const qsizetype last = lastTop();
    for (; rows > 0 && rowStart(row) < last && nextRow(row); --rows) {
    }
    for (; rows < 0 && previousRow(row); ++rows) {
    }
    return std::min(rowStart(row), last);
}

qsizetype TextArea::lastTop() const
{
    return rowStart(topAbove(rowAt(m_text.size())));
}

TextArea::Row TextArea::topAbove(Row bottom) const
{
    const qreal height = textRect().height();
    qreal used = rowHeight(bottom);
    for (Row above = bottom; previousRow(above);) {
        used += rowHeight(above);
        if (used > height)
            break;
        bottom = above;
    }
    return bottom;
}

// The position in the row nearest to `x`; never past a row that wraps
// into the next.
qsizetype TextArea::columnIn(const Row &row, qreal x) const
{
    const QTextLine line = lineOf(row);
    if (!line.isValid())
        return row.piece.start;
    const qsizetype at = toText(row.piece, line.xToCursor(x, QTextLine::CursorBetweenCharacters));
    const qsizetype end = rowEnd(row);
    if (!endsLine(row) && row.line + 1 < layoutOf(row.piece).lineCount() && at >= end && end > rowStart(row))
        return previousPosition(end);
    return at;
}

bool TextArea::rowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const
{
    Row row = rowAt(position);
    for (; delta > 0; --delta) {
        if (!nextRow(row))
            return false;
    }
    for (; delta < 0; ++delta) {
        if (!previousRow(row))
            return false;
    }
    *start = rowStart(row);
    *end = rowEnd(row);
    if (endsLine(row) && *end < m_text.size())
        *end += breakLength(*end);
    return true;
}

// ---- geometry --------------------------------------------------------------

QSize TextArea::sizeHint() const
{
    return QSize(256, 192);
}

QSize TextArea::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.maxWidth() + m_bar->sizeHint().width() + 2 * kMargin, fm.height() + 2 * kMargin);
}

QRect TextArea::textRect() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return rect().adjusted(frame + kMargin, frame + kMargin, -frame - kMargin - m_bar->sizeHint().width(),
                           -frame - kMargin);
}

qsizetype TextArea::positionAt(const QPoint &point) const
{
    const QRect r = textRect();
    const QList<ShownRow> rows = shownRows();
    const qreal y = point.y() - r.top();
    const ShownRow *hit = &rows.first();
    for (const ShownRow &row : rows) {
        if (row.y <= y)
            hit = &row;
    }
    return columnIn(hit->row, point.x() - r.left());
}

QRect TextArea::characterRect(qsizetype position) const
{
    if (position < m_first || position >= m_text.size())
        return {};
    const QRect r = textRect();
    for (const ShownRow &shown : shownRows()) {
        if (position < rowStart(shown.row) || position >= rowEnd(shown.row))
            continue;
        if (shown.y + rowHeight(shown.row) > r.height())
            return {};
        const QTextLine line = lineOf(shown.row);
        const int offset = toLayout(shown.row.piece, position);
        const qreal left = line.cursorToX(offset);
        const qreal right = line.cursorToX(offset + int(nextPosition(position) - position));
        return QRect(QPoint(r.left() + qRound(left), r.top() + qRound(shown.y)),
                     QSize(std::max(1, qRound(right - left)), qRound(line.height())));
    }
    return {};
}

QRect TextArea::cursorRect(qsizetype position, bool withPreedit) const
{
    const QRect r = textRect();
    const Row at = rowAt(position);
    for (const ShownRow &shown : shownRows()) {
        if (shown.row.piece.start != at.piece.start || shown.row.line != at.line)
            continue;
        const QTextLine line = lineOf(shown.row);
        int offset = toLayout(at.piece, position);
        if (withPreedit && preeditOffset(at.piece) >= 0)
            offset += m_preeditCursor;
        return QRect(r.left() + qRound(line.cursorToX(offset)), r.top() + qRound(shown.y), 1, qRound(line.height()));
    }
    return QRect(r.topLeft(), QSize(1, QFontMetrics(font()).height()));
}

// ---- scrolling -------------------------------------------------------------

void TextArea::scrollTo(qsizetype top)
{
    m_first = rowStart(rowAt(std::clamp<qsizetype>(top, 0, lastTop())));
    const QSignalBlocker blocker(m_bar);
    m_bar->setValue(int(m_first));
    update();
}

void TextArea::updateScrollBar()
{
    const QSignalBlocker blocker(m_bar);
    if (m_text.isEmpty()) { // nothing to lay out, nor to load a font for
        m_bar->setRange(0, 0);
        m_bar->setPageStep(1);
        m_bar->setValue(0);
        return;
    }
    const qsizetype last = lastTop();
    m_bar->setRange(0, int(last));
    qsizetype shown = 0;
    const QList<ShownRow> rows = shownRows();
    if (!rows.isEmpty())
        shown = rowEnd(rows.last().row) - m_first;
    m_bar->setPageStep(int(std::max<qsizetype>(1, shown)));
    m_bar->setValue(int(m_first));
}

void TextArea::scrollToCursor()
{
    if (m_text.isEmpty()) {
        m_first = 0;
        const QSignalBlocker blocker(m_bar);
        m_bar->setValue(0);
        return;
    }
    m_first = rowStart(rowAt(m_first));
    const Row cursor = rowAt(m_cursor);
    const qsizetype start = rowStart(cursor);
    if (start < m_first) {
        scrollTo(start);
        return;
    }
    const qreal height = textRect().height();
    for (const ShownRow &shown : shownRows()) {
        if (shown.row.piece.start == cursor.piece.start && shown.row.line == cursor.line
            && (shown.y + rowHeight(shown.row) <= height || shown.y == 0)) {
            const QSignalBlocker blocker(m_bar);
            m_bar->setValue(int(m_first));
            return;
        }
    }
    // Below the view: the cursor's row goes to the bottom.
    scrollTo(rowStart(topAbove(cursor)));
}

void TextArea::textReplaced(qsizetype position, qsizetype removed, qsizetype inserted)
{
    // A CR just before the change and a LF just after it may join or part,
    // so the breaks are looked for again one character to either side.
    const qsizetype delta = inserted - removed;
    const auto from = std::lower_bound(m_breaks.begin(), m_breaks.end(), position - 1);
    const auto to = std::lower_bound(from, m_breaks.end(), position + removed + 1);
    const qsizetype at = from - m_breaks.begin();
    m_breaks.erase(from, to);
    for (auto it = m_breaks.begin() + at; it != m_breaks.end(); ++it)
        *it += delta;
    QList<qsizetype> found;
    findBreaks(m_text, std::max<qsizetype>(0, position - 1), std::min(m_text.size(), position + inserted + 1), found);
    m_breaks.insert(at, found.size(), 0);
    std::copy(found.cbegin(), found.cend(), m_breaks.begin() + at);

    m_layouts.clear();
    m_goalCursor = -1;
    if (m_first > position)
        m_first = m_first >= position + removed ? m_first + delta : position;
    m_first = std::clamp<qsizetype>(m_first, 0, m_text.size());
    m_first = rowStart(rowAt(m_first));
    updateScrollBar();
}

// ---- events ----------------------------------------------------------------

void TextArea::keyPress(QKeyEvent *event)
{
    const bool mark = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isReadOnly() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore(); // the window's default button may take it
            return;
        }
        insertTyped(QStringLiteral("\n"));
    } else if (event->matches(QKeySequence::MoveToNextLine) || event->matches(QKeySequence::SelectNextLine)) {
        moveVertically(1, mark);
    } else if (event->matches(QKeySequence::MoveToPreviousLine) || event->matches(QKeySequence::SelectPreviousLine)) {
        moveVertically(-1, mark);
    } else if (event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage)) {
        scrollTo(topAfter(pageRows() - 1));
        moveVertically(pageRows() - 1, mark);
    } else if (event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage)) {
        scrollTo(topAfter(1 - pageRows()));
        moveVertically(1 - pageRows(), mark);
    } else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::SelectStartOfLine)) {
        moveCursor(rowStart(rowAt(m_cursor)), mark);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine)) {
        const Row row = rowAt(m_cursor);
        qsizetype end = rowEnd(row);
        // A row wrapped at a space ends before it; one wrapped anywhere
        // ends where the next begins.
        if (!endsLine(row) && end > rowStart(row) && m_text.at(end - 1).isSpace())
            --end;
        moveCursor(end, mark);
    } else if (event->matches(QKeySequence::MoveToStartOfBlock) || event->matches(QKeySequence::SelectStartOfBlock)) {
        moveCursor(lineStart(m_cursor), mark);
    } else if (event->matches(QKeySequence::MoveToEndOfBlock) || event->matches(QKeySequence::SelectEndOfBlock)) {
        moveCursor(lineEnd(m_cursor), mark);
    } else {
        TextField::keyPress(event);
        return;
    }
    event->accept();
}

qsizetype TextArea::wordForward(qsizetype from) const
{
    from = normalized(from);
    const qsizetype end = lineEnd(from);
    if (from >= end)
        return end < m_text.size() ? end + breakLength(end) : end;
    return wordForwardWithin(from, end);
}

qsizetype TextArea::wordBackward(qsizetype from) const
{
    from = normalized(from);
    const qsizetype start = lineStart(from);
    if (from <= start)
        return start > 0 ? lineEnd(start - 1) : 0;
    return wordBackwardWithin(from, start);
}

void TextArea::moveVertically(int rows, bool mark)
{
    Row row = rowAt(m_cursor);
    if (m_goalCursor != m_cursor) {
        const QTextLine line = lineOf(row);
        m_goalX = line.isValid() ? line.cursorToX(toLayout(row.piece, m_cursor)) : 0;
    }
    for (; rows > 0 && nextRow(row); --rows) {
    }
    for (; rows < 0 && previousRow(row); ++rows) {
    }
    moveCursor(columnIn(row, m_goalX), mark);
    m_goalCursor = m_cursor;
}

bool TextArea::event(QEvent *event)
{
    const bool handled = TextField::event(event);
    switch (event->type()) {
    // At a fractional scale the style's one-point frame lines fall between
    // device pixels, and the scroll bar, rounded to whole pixels, covers
    // them: then the lines are drawn again above everything.
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
    case QEvent::Resize:
    case QEvent::Move: {
        const qreal ratio = devicePixelRatioF();
        const bool fractional = !qFuzzyCompare(ratio, std::round(ratio));
        if (fractional && !m_frameLines)
            m_frameLines = new FrameLines(this);
        if (m_frameLines) {
            m_frameLines->setVisible(fractional);
            m_frameLines->setGeometry(rect());
            m_frameLines->raise();
        }
        break;
    }
    default:
        break;
    }
    return handled;
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - frame - barWidth, frame, barWidth, height() - 2 * frame);
    m_layouts.clear();
    updateScrollBar();
    TextField::resizeEvent(event);
}

void TextArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_layouts.clear();
        m_layoutWidth = -1;
        updateScrollBar();
        update();
    }
    TextField::changeEvent(event);
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    m_wheelRest += event->angleDelta().y();
    const int notches = m_wheelRest / 120;
    m_wheelRest -= notches * 120;
    if (notches != 0)
        scrollTo(topAfter(-notches * QApplication::wheelScrollLines()));
    event->accept();
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_dragPending) {
        TextField::mouseMoveEvent(event);
        return;
    }
    if (!m_selecting)
        return;
    // Selecting past the top or the bottom scrolls a row at a time.
    QPoint point = event->position().toPoint();
    const QRect r = textRect();
    if (point.y() < r.top()) {
        scrollTo(topAfter(-1));
        point.setY(r.top());
    } else if (point.y() > r.bottom()) {
        scrollTo(topAfter(1));
        point.setY(r.bottom());
    }
    moveCursor(positionAt(point), true);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    // Unlike a field, an area keeps its cursor and selection when tabbed into.
    restartBlink();
    update();
    QWidget::focusInEvent(event);
}

void TextArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawPanel(painter);

    const QRect r = textRect();
    const QRect clip = r.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    painter.setClipRect(clip);
    painter.setPen(palette().color(QPalette::Text));
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const Row cursorRow = rowAt(m_cursor);

    const QList<ShownRow> rows = shownRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each piece is drawn once, from its first row on the screen.
        const Row &row = rows.at(i).row;
        if (i > 0 && rows.at(i - 1).row.piece.start == row.piece.start)
            continue;
        const QTextLayout &layout = layoutOf(row.piece);
        const QPointF origin(r.left(), r.top() + rows.at(i).y - layout.lineAt(row.line).y());
        QList<QTextLayout::FormatRange> selections;
        if (hasSelectedText()) {
            const qsizetype from = std::max(selectionStart(), row.piece.start);
            const qsizetype to = std::min(selectionStart() + selectionLength(), row.piece.end);
            if (from < to) {
                QTextLayout::FormatRange selection;
                selection.start = toLayout(row.piece, from);
                selection.length = toLayout(row.piece, to) - selection.start;
                selection.format.setBackground(palette().brush(group, QPalette::Highlight));
                selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
                selections.append(selection);
            }
        }
        const QRectF lines(r.left(), r.top() + rows.at(i).y, r.width(), r.height() - rows.at(i).y);
        layout.draw(&painter, origin, selections, lines.intersected(QRectF(clip)));
        if (row.piece.start == cursorRow.piece.start && hasFocus() && m_cursorShown
            && (m_preedit.isEmpty() || m_preeditCursorShown)) {
            int at = toLayout(row.piece, m_cursor);
            if (preeditOffset(row.piece) >= 0)
                at += m_preeditCursor;
            layout.drawCursor(&painter, origin, at, 1);
        }
        if (m_dropPosition >= row.piece.start && m_dropPosition <= row.piece.end
            && pieceAt(m_dropPosition).start == row.piece.start)
            layout.drawCursor(&painter, origin, toLayout(row.piece, m_dropPosition), 1);
    }
}
