/*
 * A single-line text field: a widget over a single-line TextEditor, a layout of the stretch of
 * text on show, and a TextInteraction that takes the keys, mouse, drags, clipboard and input
 * method. The widget's events go straight to the interaction, which edits through the editor. The
 * editor's cursor and preedit signals make the layout follow the cursor and the widget repaint.
 * Geometry starts from the style's line edit contents rectangle, trimmed by a side margin, with
 * the laid-out line centred in it vertically.
 */
#include "textfield.h"

#include "textframe.h"
#include "textstops.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr int kHorizontalMargin = 2; // as the style's line edits leave

} // namespace

TextField::TextField(QWidget *parent)
    : QWidget(parent)
    , m_editor(new TextEditor(TextEditor::Lines::Single, this))
    , m_layout(*m_editor)
    , m_interaction(new TextInteraction(*this, *m_editor))
{
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout.setFont(font());
    connect(m_editor, &TextEditor::textChanged, this, [this](qsizetype, qsizetype removed, qsizetype inserted) {
        emit textChanged();
        // Both sides of a replacement count towards a large edit, so swapping a long text for
        // another long one also signals it.
        if (removed + inserted >= kLargeEdit)
            emit largeEdit();
    });
    connect(m_editor, &TextEditor::cursorChanged, this, &TextField::viewFollowCursor);
    connect(m_editor, &TextEditor::preeditChanged, this, &TextField::viewFollowCursor);
    connect(m_editor, &TextEditor::readOnlyChanged, this, qOverload<>(&QWidget::update));
    connect(m_interaction, &TextInteraction::pasteFailed, this, &TextField::pasteFailed);
}

TextField::~TextField() = default;

QString TextField::text() const { return m_editor->text(); }
qsizetype TextField::length() const { return m_editor->size(); }
void TextField::setText(const QString &text) { m_editor->setText(text, text.size()); }
void TextField::setText(TextBuffer &&text)
{
    // The size is read first, so the call does not depend on the order in which its arguments are
    // evaluated once the buffer is moved.
    const qsizetype size = text.size();
    m_editor->setText(std::move(text), size);
}
QList<QStringView> TextField::textPieces() const { return m_editor->buffer().pieces(); }
bool TextField::isReadOnly() const { return m_editor->isReadOnly(); }
void TextField::setReadOnly(bool readOnly) { m_editor->setReadOnly(readOnly); }
qsizetype TextField::cursorPosition() const { return m_editor->cursor(); }
// False moves the cursor without extending the selection; home and end pass their own mark flag
// through.
void TextField::setCursorPosition(qsizetype position) { m_editor->moveTo(position, false); }
bool TextField::hasSelectedText() const { return m_editor->hasSelection(); }
QString TextField::selectedText() const { return m_editor->selectedText(); }
qsizetype TextField::selectionStart() const { return m_editor->selectionStart(); }
qsizetype TextField::selectionLength() const { return m_editor->selectionEnd() - m_editor->selectionStart(); }
void TextField::deselect() { m_editor->deselect(); }
void TextField::home(bool mark) { m_editor->moveTo(0, mark); }
void TextField::end(bool mark) { m_editor->moveTo(m_editor->size(), mark); }
void TextField::insert(const QString &text) { m_editor->insertTyped(text); }
bool TextField::isUndoAvailable() const { return m_editor->canUndo(); }
bool TextField::isRedoAvailable() const { return m_editor->canRedo(); }
qsizetype TextField::undoHeld() const { return m_editor->undoHeld(); }
void TextField::selectAll() { m_interaction->selectAll(); }
void TextField::undo() { m_editor->undo(); }
void TextField::redo() { m_editor->redo(); }
void TextField::cut() { m_interaction->cut(); }
void TextField::copy() const { m_interaction->copy(); }
void TextField::paste() { m_interaction->paste(); }
void TextField::del() { m_editor->deleteForward(); }
// Unlike setText, this clears through the editor's clearAsStep.
void TextField::clear() { m_editor->clearAsStep(); }

// A start outside the text selects nothing and leaves the cursor, as the
// line edit ignores it; the length is cut at either end of the text.
void TextField::setSelection(qsizetype start, qsizetype length)
{
    if (start < 0 || start > m_editor->size())
        return;
    // For a text of 10 characters, start 4 with length 20 selects 4 to 10, and length -10 selects
    // 0 to 4 with the cursor at 0. The anchor is always the start and the cursor the far end.
    const qsizetype end = std::clamp<qsizetype>(start + length, 0, m_editor->size());
    m_editor->setCursorAndAnchor(end, start);
}

// ---- geometry ---------------------------------------------------------------

QSize TextField::sizeHint() const
{
    // Polishing first makes the font and style final before they are measured.
    ensurePolished();
    const QFontMetrics fm(font());
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // Room for 17 'x' glyphs plus both margins, and a height of at least 14 plus 2; the style then
    // adds its frame. With a 7 px 'x' the content is 123 px wide.
    const QSize content(fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                        std::max(fm.height(), 14) + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, this);
}

QSize TextField::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.maxWidth() + 8, fm.height() + 4);
}

QRect TextField::textRect() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // Only the sides are inset; the full height is kept so the line can be centred in it.
    return r.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

QPointF TextField::lineOrigin() const
{
    const QRect r = textRect();
    const QTextLine line = m_layout.shown().layout.lineAt(0);
    // With no laid-out line, the font's height stands in for the line height.
    const qreal height = line.isValid() ? line.height() : QFontMetricsF(font()).height();
    // The line is centred: a rectangle at y 3 and 20 high holding a 16 high line puts its top at
    // 5.
    return QPointF(r.left(), r.top() + (r.height() - height) / 2.0);
}

qsizetype TextField::positionAt(const QPoint &point) const
{
    // Only x counts in a single line, so the point's y is ignored.
    return m_layout.positionAt(point.x() - textRect().left());
}

QRect TextField::characterRect(qsizetype position) const
{
    const QRectF r = m_layout.characterRect(position);
    // An empty rectangle from the layout means the character is not in the shown stretch, and it
    // stays empty here.
    if (r.isEmpty())
        return {};
    const QPointF origin = lineOrigin();
    return QRectF(r.topLeft() + origin, r.size()).toAlignedRect();
}

QRect TextField::cursorRect(qsizetype position, bool withPreedit) const
{
    const QRect r = textRect();
    const int x = qRound(m_layout.cursorX(position, withPreedit));
    // The caret rectangle is 1 px wide and as tall as the text rectangle, at the rounded x of the
    // cursor.
    return QRect(r.left() + x, r.top(), 1, r.height());
}

void TextField::viewFollowCursor()
{
    // follow() moves the shown stretch so that the cursor is in it.
    m_layout.follow();
    // The view has settled: the input method hears where the caret is now.
    updateMicroFocus();
    update();
}

std::pair<qsizetype, qsizetype> TextField::viewLineAround(qsizetype) const
{
    return {0, m_editor->size()}; // a triple click selects everything, as in the line edit
}

qsizetype TextField::viewScrollToward(const QPoint &point)
{
    // Past the edge the pointer is beyond, whichever way the text runs: a
    // grapheme a step near the edge, more the further out it is.
    const QRect r = textRect();
    const qsizetype atLeft = positionAt(QPoint(r.left(), 0));
    const qsizetype atRight = positionAt(QPoint(r.right(), 0));
    const TextBuffer &text = m_editor->buffer();
    const bool rightIsLater = atRight >= atLeft;
    const bool left = point.x() < r.left();
    const int distance = left ? r.left() - point.x() : point.x() - r.right();
    const bool later = left != rightIsLater;
    qsizetype at = left ? atLeft : atRight;
    // One grapheme per step plus one more per 16 px past the edge: 40 px left of a left-to-right
    // field gives 3 steps back from the left edge's position. In right-to-left text the left edge
    // shows later text, so the same pointer moves forward.
    for (int step = 0; step < 1 + distance / 16; ++step)
        at = later ? TextStops::NextGrapheme(text, at) : TextStops::PreviousGrapheme(text, at);
    return at;
}

void TextField::accessibleShow(qsizetype position)
{
    // Moving the cursor is enough: cursorChanged makes the view follow it.
    setCursorPosition(position);
}

// ---- input methods ----------------------------------------------------------

// Answers as the toolkit's line edit does, except that around a long text an
// input method is shown a stretch of it around the cursor, with positions
// within that stretch, and that there is no length limit.
QVariant TextField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    return m_interaction->inputMethodQuery(query);
}

void TextField::inputMethodEvent(QInputMethodEvent *event)
{
    m_interaction->inputMethod(event);
}

// ---- events -----------------------------------------------------------------

bool TextField::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        m_interaction->windowActivated();
    // A key the interaction claims is accepted here, so it arrives as a key press instead of
    // firing a shortcut.
    if (event->type() == QEvent::ShortcutOverride && m_interaction->shortcutOverride(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style changes the metrics and the text rectangle, so the layout's font and
        // width are set again and the view follows the cursor.
        m_layout.setFont(font());
        m_layout.setWidth(textRect().width());
        viewFollowCursor();
    }
    QWidget::changeEvent(event);
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit returnPressed();
        // Return and Enter never reach the interaction.
        event->ignore(); // the window's default button may take it
        return;
    }
    m_interaction->keyPress(event);
}

void TextField::mousePressEvent(QMouseEvent *event) { m_interaction->mousePress(event); }
void TextField::mouseMoveEvent(QMouseEvent *event) { m_interaction->mouseMove(event); }
void TextField::mouseReleaseEvent(QMouseEvent *event) { m_interaction->mouseRelease(event); }
void TextField::mouseDoubleClickEvent(QMouseEvent *event) { m_interaction->mouseDoubleClick(event); }
// Entering is handled as a first move, so the drop marker shows at once.
void TextField::dragEnterEvent(QDragEnterEvent *event) { m_interaction->dragMove(event); }
void TextField::dragMoveEvent(QDragMoveEvent *event) { m_interaction->dragMove(event); }
void TextField::dragLeaveEvent(QDragLeaveEvent *) { m_interaction->dragLeave(); }
void TextField::dropEvent(QDropEvent *event) { m_interaction->drop(event); }
void TextField::contextMenuEvent(QContextMenuEvent *event) { m_interaction->contextMenu(event); }

void TextField::focusInEvent(QFocusEvent *event)
{
    // The interaction sees the focus change before the base handler.
    m_interaction->focusIn(event);
    QWidget::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent *event)
{
    m_interaction->focusOut(event);
    QWidget::focusOutEvent(event);
}

void TextField::resizeEvent(QResizeEvent *event)
{
    // The layout width follows the text rectangle, then the stretch is fixed around the cursor.
    m_layout.setWidth(textRect().width());
    viewFollowCursor();
    QWidget::resizeEvent(event);
}

void TextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The panel is drawn before clipping, so its frame lies outside the clip set next.
    DrawTextPanel(this, painter, isReadOnly());
    painter.setClipRect(textRect());
    const LineLayout::Shown &shown = m_layout.shown();
    const QTextLine line = shown.layout.lineAt(0);
    // With no laid-out line only the panel is drawn: no selection, caret or drop marker.
    if (!line.isValid())
        return;
    // shown.origin shifts the layout horizontally to where its stretch starts on screen.
    const QPointF origin = lineOrigin() + QPointF(shown.origin, 0);

    QList<QTextLayout::FormatRange> selections;
    if (m_editor->hasSelection() && m_interaction->selectionShown()) {
        const qsizetype shownEnd = shown.toText(int(shown.layout.text().size()));
        const qsizetype from = std::max(m_editor->selectionStart(), shown.start);
        // The selection is cut to the shown stretch: with the stretch at 1000 to 1200 and a
        // selection of 900 to 1050, 1000 to 1050 is drawn, mapped to layout positions 0 to 50.
        const qsizetype to = std::min(m_editor->selectionEnd(), shownEnd);
        if (from < to) {
            QTextLayout::FormatRange selection;
            selection.start = shown.toLayout(from);
            selection.length = shown.toLayout(to) - selection.start;
            // The selection may be shown without the focus; it is then drawn in the inactive
            // colours.
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            selection.format.setBackground(palette().brush(group, QPalette::Highlight));
            selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            selections.append(selection);
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    shown.layout.draw(&painter, origin, selections);
    if (m_interaction->caretShown()) {
        int at = shown.toLayout(m_editor->cursor());
        if (shown.preeditAt >= 0)
            at += m_editor->preedit().cursor;
        shown.layout.drawCursor(&painter, origin, at, 1);
    }
    // A drop position before the shown stretch, any negative one included, draws no marker.
    if (m_interaction->dropPosition() >= shown.start) // where a drop would go
        shown.layout.drawCursor(&painter, origin, shown.toLayout(m_interaction->dropPosition()), 1);
}
