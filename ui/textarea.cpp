#include "textarea.h"

#include "textframe.h"
#include "textstops.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <cmath>
#include <limits>

namespace {

constexpr int kMargin = 4; // around the text, as the toolkit's text edits leave

} // namespace

TextArea::TextArea(QWidget *parent)
    : QWidget(parent)
    , m_editor(new TextEditor(TextEditor::Lines::Multi, this))
    , m_layout(*m_editor)
    , m_interaction(new TextInteraction(*this, *m_editor))
{
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout.setFont(font());
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->setCursor(Qt::ArrowCursor);
    m_bar->setRange(0, 0);
    // Steps and pages move by rows; dragging lands on the row that holds
    // the character the thumb points at.
    connect(m_bar, &QScrollBar::actionTriggered, this, [this](int action) {
        auto fullRows = [this] {
            const QList<ShownRow> rows = shownRows();
            int full = 0;
            for (const ShownRow &shown : rows)
                full += shown.y + m_layout.rowHeight(shown.row) <= textRect().height();
            return std::max(1, full);
        };
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: m_bar->setSliderPosition(int(topAfter(1))); break;
        case QAbstractSlider::SliderSingleStepSub: m_bar->setSliderPosition(int(topAfter(-1))); break;
        case QAbstractSlider::SliderPageStepAdd: m_bar->setSliderPosition(int(topAfter(fullRows()))); break;
        case QAbstractSlider::SliderPageStepSub: m_bar->setSliderPosition(int(topAfter(-fullRows()))); break;
        default: break;
        }
    });
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        const qsizetype top = m_layout.rowStart(m_layout.rowAt(value));
        if (top != m_top) {
            m_top = top;
            update();
            updateMicroFocus();
        }
    });
    connect(m_editor, &TextEditor::textChanged, this, &TextArea::textEdited);
    connect(m_editor, &TextEditor::cursorChanged, this, &TextArea::viewFollowCursor);
    connect(m_editor, &TextEditor::preeditChanged, this, [this] {
        updateScrollBar();
        viewFollowCursor();
    });
    connect(m_editor, &TextEditor::readOnlyChanged, this, qOverload<>(&QWidget::update));
    connect(m_interaction, &TextInteraction::pasteFailed, this, &TextArea::pasteFailed);
}

TextArea::~TextArea() = default;

QString TextArea::text() const { return m_editor->text(); }
qsizetype TextArea::length() const { return m_editor->size(); }
bool TextArea::isReadOnly() const { return m_editor->isReadOnly(); }
void TextArea::setReadOnly(bool readOnly) { m_editor->setReadOnly(readOnly); }
qsizetype TextArea::cursorPosition() const { return m_editor->cursor(); }
void TextArea::setCursorPosition(qsizetype position) { m_editor->moveTo(position, false, TextEditor::Move::Put); }
bool TextArea::hasSelectedText() const { return m_editor->hasSelection(); }
QString TextArea::selectedText() const { return m_editor->selectedText(); }
qsizetype TextArea::selectionStart() const { return m_editor->selectionStart(); }
qsizetype TextArea::selectionLength() const { return m_editor->selectionEnd() - m_editor->selectionStart(); }
void TextArea::deselect() { m_editor->deselect(); }
void TextArea::insert(const QString &text) { m_editor->insertTyped(text); }
bool TextArea::isUndoAvailable() const { return m_editor->canUndo(); }
bool TextArea::isRedoAvailable() const { return m_editor->canRedo(); }
qsizetype TextArea::undoHeld() const { return m_editor->undoHeld(); }
void TextArea::selectAll() { m_interaction->selectAll(); }
void TextArea::undo() { m_editor->undo(); }
void TextArea::redo() { m_editor->redo(); }
void TextArea::cut() { m_interaction->cut(); }
void TextArea::copy() const { m_interaction->copy(); }
void TextArea::paste() { m_interaction->paste(); }
void TextArea::del() { m_editor->deleteForward(); }

void TextArea::setText(const QString &text)
{
    m_top = 0;
    m_editor->setText(text, 0);
}

void TextArea::setText(TextBuffer &&text)
{
    m_top = 0;
    m_editor->setText(std::move(text), 0);
}

QList<QStringView> TextArea::textPieces() const
{
    return m_editor->buffer().pieces();
}

// A start outside the text selects nothing and leaves the cursor, as the
// line edit ignores it; the length is cut at either end of the text.
void TextArea::setSelection(qsizetype start, qsizetype length)
{
    if (start < 0 || start > m_editor->size())
        return;
    const qsizetype end = std::clamp<qsizetype>(start + length, 0, m_editor->size());
    m_editor->setCursorAndAnchor(end, start);
}

void TextArea::textEdited(qsizetype position, qsizetype removed, qsizetype inserted)
{
    m_layout.trim();
    m_goalCursor = -1;
    if (m_top > position)
        m_top = m_top >= position + removed ? m_top + inserted - removed : position;
    // The view keeps its place, and never shows blank space under the last
    // row while rows above it are hidden.
    m_top = std::clamp<qsizetype>(m_top, 0, m_editor->size());
    m_top = std::min(m_layout.rowStart(m_layout.rowAt(m_top)), lastTop());
    updateScrollBar();
    update();
    emit textChanged();
    if (removed + inserted >= kLargeEdit)
        emit largeEdit();
}

// ---- rows on the screen -----------------------------------------------------

QList<TextArea::ShownRow> TextArea::shownRows() const
{
    QList<ShownRow> rows;
    const qreal height = textRect().height();
    Row row = m_layout.rowAt(m_top);
    qreal y = 0;
    do {
        rows.append({row, y});
        y += m_layout.rowHeight(row);
    } while (y < height && m_layout.nextRow(row));
    return rows;
}

qsizetype TextArea::topAfter(int rows) const
{
    Row row = m_layout.rowAt(m_top);
    const qsizetype last = lastTop();
    for (; rows > 0 && m_layout.rowStart(row) < last && m_layout.nextRow(row); --rows) {
    }
    for (; rows < 0 && m_layout.previousRow(row); ++rows) {
    }
    return std::min(m_layout.rowStart(row), last);
}

qsizetype TextArea::lastTop() const
{
    return m_layout.rowStart(topAbove(m_layout.rowAt(m_editor->size())));
}

// The top row of a view whose last full row is `bottom`: scrolled, so with
// no margin above, unless all the rows up to `bottom` fit with it.
TextArea::Row TextArea::topAbove(Row bottom) const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const qreal height = this->height() - 2 * frame;
    qreal used = m_layout.rowHeight(bottom);
    Row above = bottom;
    while (m_layout.previousRow(above)) {
        used += m_layout.rowHeight(above);
        if (used > height)
            return bottom;
        bottom = above;
    }
    // The first row reached: the margin above it takes its room too.
    if (used + kMargin > height)
        m_layout.nextRow(bottom);
    return bottom;
}

void TextArea::scrollTo(qsizetype top)
{
    m_top = m_layout.rowStart(m_layout.rowAt(std::clamp<qsizetype>(top, 0, lastTop())));
    const QSignalBlocker blocker(m_bar);
    m_bar->setValue(int(m_top));
    update();
}

void TextArea::updateScrollBar()
{
    const QSignalBlocker blocker(m_bar);
    if (m_editor->size() == 0) { // nothing to lay out, nor to load a font for
        m_bar->setRange(0, 0);
        m_bar->setPageStep(1);
        m_bar->setValue(0);
        return;
    }
    m_bar->setRange(0, int(lastTop()));
    const QList<ShownRow> rows = shownRows();
    const qsizetype shown = rows.isEmpty() ? 0 : m_layout.rowEnd(rows.last().row) - m_top;
    m_bar->setPageStep(int(std::max<qsizetype>(1, shown)));
    m_bar->setValue(int(m_top));
}

void TextArea::viewFollowCursor()
{
    if (m_editor->size() == 0 && !m_editor->isComposing()) {
        m_top = 0;
        updateScrollBar();
    } else {
        m_top = m_layout.rowStart(m_layout.rowAt(m_top));
        const Row cursor = m_layout.rowAt(m_editor->cursor());
        const qsizetype start = m_layout.rowStart(cursor);
        const qreal height = textRect().height();
        bool shown = false;
        if (start >= m_top) {
            for (const ShownRow &row : shownRows()) {
                if (row.row == cursor && (row.y + m_layout.rowHeight(row.row) <= height || row.y == 0))
                    shown = true;
            }
        }
        if (start < m_top)
            scrollTo(start);
        else if (!shown) // below the view: the cursor's row goes to the bottom
            scrollTo(m_layout.rowStart(topAbove(cursor)));
        const QSignalBlocker blocker(m_bar);
        m_bar->setValue(int(m_top));
    }
    // The view has settled: the input method hears where the caret is now.
    updateMicroFocus();
    update();
}

// ---- geometry ---------------------------------------------------------------

QSize TextArea::sizeHint() const
{
    return QSize(256, 192);
}

QSize TextArea::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.maxWidth() + m_bar->sizeHint().width() + 2 * kMargin, fm.height() + 2 * kMargin);
}

// Margins as the plain text edit's document leaves them: at the sides, and
// above the first row only, so that the top margin scrolls away with it.
// Rows run on to the frame at the bottom, where the last may show in part.
QRect TextArea::textRect() const
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return rect().adjusted(frame + kMargin, frame + (m_top == 0 ? kMargin : 0), -frame - kMargin - m_bar->sizeHint().width(),
                           -frame);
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
    return m_layout.columnIn(hit->row, point.x() - r.left());
}

QRect TextArea::characterRect(qsizetype position) const
{
    if (position < m_top || position >= m_editor->size())
        return {};
    const QRect r = textRect();
    for (const ShownRow &shown : shownRows()) {
        if (position < m_layout.rowStart(shown.row) || position >= m_layout.rowEnd(shown.row))
            continue;
        const qreal height = m_layout.rowHeight(shown.row);
        if (shown.y + height > r.height())
            return {};
        const qreal a = m_layout.xOf(shown.row, position, false);
        const qreal b = m_layout.xOf(shown.row, TextStops::NextGrapheme(m_editor->buffer(), position), false);
        const qreal left = std::min(a, b);
        return QRect(QPoint(r.left() + qRound(left), r.top() + qRound(shown.y)),
                     QSize(std::max(1, qRound(std::abs(b - a))), qRound(height)));
    }
    return {};
}

QRect TextArea::cursorRect(qsizetype position, bool withPreedit) const
{
    const QRect r = textRect();
    const Row at = m_layout.rowAt(position);
    for (const ShownRow &shown : shownRows()) {
        if (!(shown.row == at))
            continue;
        return QRect(r.left() + qRound(m_layout.xOf(at, position, withPreedit)), r.top() + qRound(shown.y), 1,
                     qRound(m_layout.rowHeight(at)));
    }
    return QRect(r.topLeft(), QSize(1, QFontMetrics(font()).height()));
}

bool TextArea::rowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const
{
    Row row = m_layout.rowAt(position);
    for (; delta > 0; --delta) {
        if (!m_layout.nextRow(row))
            return false;
    }
    for (; delta < 0; ++delta) {
        if (!m_layout.previousRow(row))
            return false;
    }
    *start = m_layout.rowStart(row);
    *end = rowEndAsShown(row);
    return true;
}

// Where End takes the cursor on a row: a row that ends a line ends before
// its break; one wrapped at a space ends before the space; one wrapped
// anywhere ends where the next begins.
qsizetype TextArea::rowEndAsShown(const Row &row) const
{
    qsizetype end = m_layout.rowEnd(row);
    if (!m_layout.endsLine(row) && end > m_layout.rowStart(row) && m_editor->buffer().at(end - 1).isSpace())
        --end;
    return end;
}

Qt::LayoutDirection TextArea::viewDirectionAt(qsizetype position) const
{
    const TextBuffer &text = m_editor->buffer();
    return TextStops::Direction(text, text.lineStart(position), text.lineEnd(position));
}

std::pair<qsizetype, qsizetype> TextArea::viewLineAround(qsizetype position) const
{
    // The line with its break, as a triple click in the plain text edit selects it.
    return m_editor->buffer().lineWithBreak(position);
}

qsizetype TextArea::viewScrollToward(const QPoint &point)
{
    const QRect r = textRect();
    if (point.y() < r.top()) {
        if (m_top == 0) // nothing above: the selection reaches the start
            return 0;
        scrollTo(topAfter(-1));
        return positionAt(QPoint(point.x(), r.top()));
    }
    if (m_top >= lastTop()) // nothing below: the selection reaches the end
        return m_editor->size();
    scrollTo(topAfter(1));
    const QList<ShownRow> rows = shownRows();
    qreal bottom = 0;
    for (const ShownRow &shown : rows)
        if (shown.y + m_layout.rowHeight(shown.row) <= r.height())
            bottom = shown.y;
    return positionAt(QPoint(point.x(), r.top() + qRound(bottom)));
}

void TextArea::accessibleShow(qsizetype position)
{
    setCursorPosition(position);
}

// ---- keys -------------------------------------------------------------------

void TextArea::moveVertically(int rows, bool mark)
{
    const qsizetype cursor = m_editor->cursor();
    Row row = m_layout.rowAt(cursor);
    if (m_goalCursor != cursor)
        m_goalX = m_layout.xOf(row, cursor, false);
    int moved = 0;
    for (; rows > 0 && m_layout.nextRow(row); --rows)
        ++moved;
    for (; rows < 0 && m_layout.previousRow(row); ++rows)
        ++moved;
    if (moved == 0) {
        // On the first or last row, Shift+Up and Shift+Down select to the
        // start or the end, as in the plain text edit; the arrows alone stay.
        if (mark)
            m_editor->moveTo(rows < 0 ? 0 : m_editor->size(), true);
        return;
    }
    const qreal goal = m_goalX;
    m_editor->moveTo(m_layout.columnIn(row, goal), mark);
    m_goalX = goal;
    m_goalCursor = m_editor->cursor();
}

// A page as the plain text edit turns it: the row that showed only in part
// at the bottom becomes the top (going down), or the old top row goes to
// the bottom (going up), and the cursor moves by rows, keeping its column,
// until it stands as high in the view as before. Where the text ends, it
// goes to the last (or first) row.
void TextArea::page(bool down, bool mark)
{
    viewFollowCursor();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const qreal viewHeight = height() - 2 * frame;
    // The y of a row's top in the view; far above or below it when not shown.
    auto yOf = [this](const Row &row) -> qreal {
        const qreal margin = textRect().top() - style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        for (const ShownRow &shown : shownRows())
            if (shown.row == row)
                return margin + shown.y;
        return m_layout.rowStart(row) < m_top ? -1e9 : 1e9;
    };
    // Pages turned one after another keep the y the cursor had at the first.
    if (!m_pageYKept)
        m_pageY = yOf(m_layout.rowAt(m_editor->cursor()));
    m_pageYKept = true;
    qreal lastY = m_pageY;
    if (down) {
        const QList<ShownRow> rows = shownRows();
        const qreal margin = textRect().top() - frame;
        const ShownRow *partial = nullptr;
        for (const ShownRow &shown : rows) {
            if (margin + shown.y + m_layout.rowHeight(shown.row) > viewHeight) {
                partial = &shown;
                break;
            }
        }
        Row after = rows.last().row;
        const bool more = m_layout.nextRow(after);
        // The end counts as in view when the last row and the margin under
        // it fit, as in the plain text edit's document.
        const bool endInView = !partial && !more
            && margin + rows.last().y + m_layout.rowHeight(rows.last().row) + kMargin < viewHeight;
        if (endInView)
            lastY = viewHeight; // to the last row
        else if (partial)
            scrollTo(m_layout.rowStart(partial->row));
        else if (more)
            scrollTo(m_layout.rowStart(after));
    } else {
        if (m_top == 0) {
            lastY = 0; // the start is in view: to the first row
        } else {
            qreal used = 0;
            Row top = m_layout.rowAt(m_top);
            for (Row row = top; m_layout.previousRow(row);) {
                used += m_layout.rowHeight(row);
                if (used > viewHeight)
                    break;
                top = row;
            }
            scrollTo(m_layout.rowStart(top));
        }
    }
    // The cursor moves a row at a time until it stands where it stood.
    const qsizetype cursor = m_editor->cursor();
    Row row = m_layout.rowAt(cursor);
    if (m_goalCursor != cursor)
        m_goalX = m_layout.xOf(row, cursor, false);
    const qreal goal = m_goalX;
    const qsizetype top = m_top;
    // At least one row, then on until it stands as high as before.
    for (int moved = 0; moved < 1000000; ++moved) {
        Row next = row;
        if (!(down ? m_layout.nextRow(next) : m_layout.previousRow(next)))
            break;
        row = next;
        const qreal y = yOf(row);
        if (down ? y >= lastY : y <= lastY)
            break;
    }
    // The plain text edit puts its cursor there as a program would.
    m_editor->moveTo(m_layout.columnIn(row, goal), mark, TextEditor::Move::Put);
    m_goalX = goal;
    m_goalCursor = m_editor->cursor();
    scrollTo(top); // the cursor's moves leave the page where it was turned to
}

bool TextArea::viewKeyPress(QKeyEvent *event)
{
    const bool paging = event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage)
        || event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage);
    if (!paging)
        m_pageYKept = false;
    const TextBuffer &text = m_editor->buffer();
    const qsizetype cursor = m_editor->cursor();
    const bool mark = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isReadOnly() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->ignore(); // the window's default button may take it
            return true;
        }
        m_editor->insertTyped(QStringLiteral("\n"));
    } else if (event->matches(QKeySequence::MoveToNextLine) || event->matches(QKeySequence::SelectNextLine)) {
        moveVertically(1, mark);
    } else if (event->matches(QKeySequence::MoveToPreviousLine) || event->matches(QKeySequence::SelectPreviousLine)) {
        moveVertically(-1, mark);
    } else if (event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage)) {
        page(true, mark);
    } else if (event->matches(QKeySequence::MoveToPreviousPage) || event->matches(QKeySequence::SelectPreviousPage)) {
        page(false, mark);
    } else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::SelectStartOfLine)) {
        m_editor->moveTo(m_layout.rowStart(m_layout.rowAt(cursor)), mark);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine)) {
        m_editor->moveTo(rowEndAsShown(m_layout.rowAt(cursor)), mark);
    } else if (event->matches(QKeySequence::MoveToStartOfBlock) || event->matches(QKeySequence::SelectStartOfBlock)) {
        m_editor->moveTo(text.lineStart(cursor), mark);
    } else if (event->matches(QKeySequence::MoveToEndOfBlock) || event->matches(QKeySequence::SelectEndOfBlock)) {
        m_editor->moveTo(text.lineEnd(cursor), mark);
    } else {
        return false;
    }
    event->accept();
    return true;
}

// ---- input methods ----------------------------------------------------------

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_interaction->inputMethodQuery(query);
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    m_interaction->inputMethod(event);
}

// ---- events -----------------------------------------------------------------

bool TextArea::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && m_interaction->shortcutOverride(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    const bool handled = QWidget::event(event);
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

void TextArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_layout.setFont(font());
        m_layout.setWidth(textRect().width());
        if (m_editor->size() > 0) {
            m_top = std::min(m_layout.rowStart(m_layout.rowAt(m_top)), lastTop());
            updateScrollBar();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - frame - barWidth, frame, barWidth, height() - 2 * frame);
    m_layout.setWidth(textRect().width());
    if (m_editor->size() > 0) {
        m_top = std::min(m_layout.rowStart(m_layout.rowAt(m_top)), lastTop());
        viewFollowCursor();
    }
    updateScrollBar();
    QWidget::resizeEvent(event);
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

void TextArea::keyPressEvent(QKeyEvent *event) { m_interaction->keyPress(event); }
void TextArea::mousePressEvent(QMouseEvent *event)
{
    m_pageYKept = false;
    m_interaction->mousePress(event);
}
void TextArea::mouseMoveEvent(QMouseEvent *event) { m_interaction->mouseMove(event); }
void TextArea::mouseReleaseEvent(QMouseEvent *event) { m_interaction->mouseRelease(event); }
void TextArea::mouseDoubleClickEvent(QMouseEvent *event) { m_interaction->mouseDoubleClick(event); }
void TextArea::dragEnterEvent(QDragEnterEvent *event) { m_interaction->dragMove(event); }
void TextArea::dragMoveEvent(QDragMoveEvent *event) { m_interaction->dragMove(event); }
void TextArea::dragLeaveEvent(QDragLeaveEvent *) { m_interaction->dragLeave(); }
void TextArea::dropEvent(QDropEvent *event) { m_interaction->drop(event); }
void TextArea::contextMenuEvent(QContextMenuEvent *event) { m_interaction->contextMenu(event); }

void TextArea::focusInEvent(QFocusEvent *event)
{
    m_interaction->focusIn(event);
    QWidget::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    m_interaction->focusOut(event);
    QWidget::focusOutEvent(event);
}

void TextArea::paintEvent(QPaintEvent *)
{
    m_layout.trim();
    QPainter painter(this);
    DrawTextPanel(this, painter, isReadOnly());

    const QRect r = textRect();
    const QRect clip = r.adjusted(-kMargin, -kMargin, kMargin, 0);
    painter.setClipRect(clip);
    painter.setPen(palette().color(QPalette::Text));
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const bool selecting = m_editor->hasSelection() && m_interaction->selectionShown();
    const qsizetype cursor = m_editor->cursor();
    const Row cursorRow = m_layout.rowAt(cursor);
    const qsizetype drop = m_interaction->dropPosition();
    const Row dropRow = drop >= 0 ? m_layout.rowAt(drop) : Row{-1, 0, 0};

    for (const ShownRow &shown : shownRows()) {
        const Row &row = shown.row;
        const QTextLine line = m_layout.lineOf(row);
        const QPointF origin(r.left(), r.top() + shown.y - line.y());
        QList<QTextLayout::FormatRange> selections;
        if (selecting) {
            const qsizetype from = std::max(m_editor->selectionStart(), m_layout.rowStart(row));
            const qsizetype to = std::min(m_editor->selectionEnd(), m_layout.rowEnd(row));
            if (from < to) {
                QTextLayout::FormatRange selection;
                selection.start = m_layout.toLayout(row, from);
                selection.length = m_layout.toLayout(row, to) - selection.start;
                selection.format.setBackground(palette().brush(group, QPalette::Highlight));
                selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
                selections.append(selection);
            }
        }
        const QRectF rowRect(clip.left(), r.top() + shown.y, clip.width(), m_layout.rowHeight(row));
        const QTextLayout &layout = m_layout.layoutOf(row);
        layout.draw(&painter, origin, selections, rowRect.intersected(QRectF(clip)));
        if (row == cursorRow && m_interaction->caretShown()) {
            int at = m_layout.toLayout(row, cursor);
            if (m_layout.holdsPreedit(row))
                at += m_editor->preedit().cursor;
            layout.drawCursor(&painter, origin, at, 1);
        }
        if (row == dropRow)
            layout.drawCursor(&painter, origin, m_layout.toLayout(row, drop), 1);
    }
}
