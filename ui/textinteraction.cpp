#include "textinteraction.h"

#include "clipboardtext.h"
#include "pendingpaste.h"
#include "textstops.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// Whether the key types its text, by the line edit's rule: a printable
// character, a format character (a zero-width joiner), a private-use one, or
// a character of another plane (an emoji comes as a surrogate pair). With
// Control, Alt or Meta held it is a command (Alt+F opens the File menu),
// never text.
bool typesText(const QKeyEvent *key)
{
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = text.at(0);
    return c.isPrint() || c.category() == QChar::Other_Format || c.category() == QChar::Other_PrivateUse
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

// A menu caption with its key, as the toolkit's own edit menus show it.
QString withShortcut(const QString &caption, QKeySequence::StandardKey key)
{
    const QKeySequence sequence = QKeySequence::keyBindings(key).value(0);
    return sequence.isEmpty() ? caption : caption + u'\t' + sequence.toString(QKeySequence::NativeText);
}

} // namespace

TextInteraction::TextInteraction(TextView &view, TextEditor &editor)
    : QObject(view.viewWidget())
    , m_view(view)
    , m_editor(editor)
{
    QWidget *widget = view.viewWidget();
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->setAttribute(Qt::WA_InputMethodEnabled);
    widget->setAttribute(Qt::WA_KeyCompression);
    widget->setCursor(Qt::IBeamCursor);
    widget->setAcceptDrops(true);
    connect(&editor, &TextEditor::cursorChanged, this, &TextInteraction::restartBlink);
    connect(&editor, &TextEditor::textChanged, this, &TextInteraction::textChanged);
    connect(&editor, &TextEditor::readOnlyChanged, this, &TextInteraction::readOnlyChanged);
}

TextInteraction::~TextInteraction()
{
    delete m_menu; // a menu still open goes with its control
}

// ---- painting ---------------------------------------------------------------

bool TextInteraction::caretShown() const
{
    return m_view.viewWidget()->hasFocus() && m_caretOn && !m_editor.isReadOnly()
        && (!m_editor.isComposing() || m_editor.preedit().cursorShown);
}

bool TextInteraction::selectionShown() const
{
    // The area shows its selection only while it has the focus; it keeps
    // it meanwhile. The field gives its selection up with the focus.
    return isField() || m_view.viewWidget()->hasFocus();
}

void TextInteraction::restartBlink()
{
    QWidget *widget = m_view.viewWidget();
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (widget->hasFocus() && !m_editor.isReadOnly() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    widget->update();
}

void TextInteraction::readOnlyChanged()
{
    QWidget *widget = m_view.viewWidget();
    const bool readOnly = m_editor.isReadOnly();
    widget->setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    // Read-only text can still be selected in an area (the I-beam stays, as
    // over the plain text edit); a read-only field shows the arrow, as the
    // line edit does.
    widget->setCursor(readOnly && isField() ? Qt::ArrowCursor : Qt::IBeamCursor);
    restartBlink();
}

void TextInteraction::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretOn = !m_caretOn;
        m_view.viewWidget()->update();
    } else if (event->timerId() == m_heldCommit.timerId()) {
        m_heldCommit.stop();
        m_editor.commitHeld();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        // The view goes on scrolling while the button is held outside it,
        // the faster the further outside.
        const QRect r = m_view.viewTextRect();
        const int dx = m_lastMouse.x() < r.left() ? r.left() - m_lastMouse.x()
                       : m_lastMouse.x() > r.right() ? m_lastMouse.x() - r.right() : 0;
        const int dy = m_lastMouse.y() < r.top() ? r.top() - m_lastMouse.y()
                       : m_lastMouse.y() > r.bottom() ? m_lastMouse.y() - r.bottom() : 0;
        const int delta = std::max(7, std::max(dx, dy));
        extendTo(m_view.viewScrollToward(m_lastMouse));
        m_autoScroll.start(std::max(1, 4900 / (delta * delta)), this);
    }
}

// ---- commands ---------------------------------------------------------------

void TextInteraction::cut()
{
    if (m_editor.isReadOnly() || !m_editor.hasSelection())
        return;
    copy();
    m_editor.insertAsStep(QString());
}

void TextInteraction::copy() const
{
    if (m_editor.hasSelection())
        QGuiApplication::clipboard()->setMimeData(TextMimeData::Copy(
            m_editor, m_editor.selectionStart(), m_editor.selectionEnd() - m_editor.selectionStart()));
}

void TextInteraction::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void TextInteraction::pasteFrom(QClipboard::Mode mode)
{
    if (m_editor.isReadOnly())
        return;
    delete m_pendingPaste; // a newer paste replaces one still on its way
    m_pendingPaste = PendingPaste::Start(mode, m_editor, m_view.viewWidget(), this);
    if (m_pendingPaste)
        connect(m_pendingPaste, &PendingPaste::failed, this, &TextInteraction::pasteFailed);
}

void TextInteraction::deleteSelection()
{
    if (!m_editor.isReadOnly() && m_editor.hasSelection())
        m_editor.insertAsStep(QString());
}

// As a program or a menu selects everything: the primary selection is
// left as it is (the keys take it, see keyPress).
void TextInteraction::selectAll()
{
    m_editor.selectAll();
}

void TextInteraction::windowActivated()
{
    // A field whose window comes back with the focus elsewhere lets go of
    // what it kept selected meanwhile, as the line edit does once the
    // activation has settled.
    if (!isField())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_view.viewWidget()->hasFocus() && m_editor.hasSelection())
            m_editor.deselect();
    });
}

void TextInteraction::endComposition()
{
    if (!m_editor.isComposing())
        return;
    // An input method that keeps a string to commit sends it at once.
    QGuiApplication::inputMethod()->commit();
    if (!m_editor.isComposing())
        return;
    // Others (fcitx5 with Mozc) commit when they are reset, a moment later:
    // the composition is held where it stood, and goes in there once,
    // when their commit comes, or as it was if none comes.
    m_editor.holdPreedit();
    QGuiApplication::inputMethod()->reset();
    if (m_editor.isHoldingPreedit())
        m_heldCommit.start(kHeldCommitMilliseconds, this);
}

void TextInteraction::moveTo(qsizetype position, bool mark, TextEditor::Move how)
{
    m_editor.moveTo(position, mark, how);
}

// On X11 whatever is selected can be pasted elsewhere with the middle button.
void TextInteraction::copyToSelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !m_editor.hasSelection())
        return;
    // Read from the text only when another program asks for it.
    const qsizetype start = m_editor.selectionStart();
    auto *data = TextMimeData::OfRange(m_editor, start, m_editor.selectionEnd() - start);
    clipboard->setMimeData(data, QClipboard::Selection);
    m_primary = data;
    m_primaryRange = {start, m_editor.selectionEnd()};
}

void TextInteraction::textChanged(qsizetype position, qsizetype removed, qsizetype inserted)
{
    if (!m_primary)
        return;
    auto &[start, end] = m_primaryRange;
    if (removed > 0 && position < end && position + removed > start) {
        // The selected text is gone, and with it the primary selection.
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->mimeData(QClipboard::Selection) == m_primary.data())
            clipboard->clear(QClipboard::Selection);
        m_primary = nullptr;
    } else if (position > start && position < end) {
        // Text went in inside it: the selection keeps the text it had,
        // which is what is around the insertion.
        const TextBuffer &text = m_editor.buffer();
        m_primary->fix(text.mid(start, position - start) + text.mid(position + inserted, end - position));
        m_primary = nullptr;
    } else if (position <= start) {
        start += inserted - removed;
        end += inserted - removed;
    }
}

// ---- keys -------------------------------------------------------------------

bool TextInteraction::shortcutOverride(QKeyEvent *key)
{
    // Keys a control takes for itself, even read-only, rather than the
    // window's shortcuts: moving and selecting, copying.
    static const QKeySequence::StandardKey always[] = {
        QKeySequence::Copy,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
        QKeySequence::SelectAll,
    };
    // And while it can be edited, the editing keys and the printable ones.
    static const QKeySequence::StandardKey editing[] = {
        QKeySequence::Paste,          QKeySequence::Cut,
        QKeySequence::Undo,           QKeySequence::Redo,
        QKeySequence::Delete,         QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
    };
    for (const auto standard : always)
        if (key->matches(standard))
            return true;
    const Qt::KeyboardModifiers plain = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (plain == Qt::NoModifier
        && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left
            || key->key() == Qt::Key_Right))
        return true;
    if (m_editor.isReadOnly())
        return false;
    for (const auto standard : editing)
        if (key->matches(standard))
            return true;
    return typesText(key) || (plain == Qt::NoModifier && key->key() == Qt::Key_Backspace);
}

void TextInteraction::keyPress(QKeyEvent *event)
{
    const qsizetype cursorBefore = m_editor.cursor();
    const qsizetype anchorBefore = m_editor.anchor();
    const TextBuffer &text = m_editor.buffer();
    const qsizetype cursor = m_editor.cursor();
    // In a right-to-left paragraph Right goes back in the text, as in the
    // toolkit's controls: the arrows follow the paragraph's direction.
    const bool rightGoesForward = m_view.viewDirectionAt(cursor) == Qt::LeftToRight;

    if (m_view.viewKeyPress(event)) {
        // Taken by the view (rows, pages, Return), which accepted it or not.
        if (event->isAccepted() && m_editor.hasSelection()
            && (m_editor.cursor() != cursorBefore || m_editor.anchor() != anchorBefore))
            copyToSelection();
        return;
    } else if (event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar)) {
        const bool forward = event->matches(QKeySequence::MoveToNextChar) == rightGoesForward;
        if (m_editor.hasSelection())
            moveTo(forward ? m_editor.selectionEnd() : m_editor.selectionStart(), false);
        else
            moveTo(forward ? TextStops::NextGrapheme(text, cursor) : TextStops::PreviousGrapheme(text, cursor), false);
    } else if (event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar)) {
        const bool forward = event->matches(QKeySequence::SelectNextChar) == rightGoesForward;
        moveTo(forward ? TextStops::NextGrapheme(text, cursor) : TextStops::PreviousGrapheme(text, cursor), true);
    } else if (event->matches(QKeySequence::MoveToNextWord) || event->matches(QKeySequence::MoveToPreviousWord)) {
        const bool forward = event->matches(QKeySequence::MoveToNextWord) == rightGoesForward;
        moveTo(forward ? m_editor.wordForward(cursor) : m_editor.wordBackward(cursor), false);
    } else if (event->matches(QKeySequence::SelectNextWord) || event->matches(QKeySequence::SelectPreviousWord)) {
        const bool forward = event->matches(QKeySequence::SelectNextWord) == rightGoesForward;
        moveTo(forward ? m_editor.wordForward(cursor) : m_editor.wordBackward(cursor), true);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        m_editor.deleteTo(m_editor.wordForward(cursor));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        m_editor.deleteTo(m_editor.wordBackward(cursor));
    } else if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::MoveToStartOfBlock)
               || event->matches(QKeySequence::MoveToStartOfDocument)) {
        moveTo(0, false);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::MoveToEndOfBlock)
               || event->matches(QKeySequence::MoveToEndOfDocument)) {
        moveTo(text.size(), false);
    } else if (event->matches(QKeySequence::SelectStartOfLine) || event->matches(QKeySequence::SelectStartOfBlock)
               || event->matches(QKeySequence::SelectStartOfDocument)) {
        moveTo(0, true);
    } else if (event->matches(QKeySequence::SelectEndOfLine) || event->matches(QKeySequence::SelectEndOfBlock)
               || event->matches(QKeySequence::SelectEndOfDocument)) {
        moveTo(text.size(), true);
    } else if (event->matches(QKeySequence::SelectAll)) {
        m_editor.selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        m_editor.undo();
    } else if (event->matches(QKeySequence::Redo)) {
        m_editor.redo();
    } else if (event->matches(QKeySequence::Delete)) {
        m_editor.deleteForward();
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
               && !m_editor.isReadOnly()) {
        m_editor.backspace();
    } else if (!m_editor.isReadOnly() && typesText(event)) {
        m_editor.insertTyped(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
    if (m_editor.hasSelection() && (m_editor.cursor() != cursorBefore || m_editor.anchor() != anchorBefore))
        copyToSelection();
}

// ---- the mouse --------------------------------------------------------------

void TextInteraction::mousePress(QMouseEvent *event)
{
    // What is being composed stays where it was typed.
    endComposition();
    const QPoint point = event->position().toPoint();
    const qsizetype at = m_view.viewPositionAt(point);
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        moveTo(at, false, TextEditor::Move::Press); // the primary selection goes in here when the button is let go
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressPoint = point;
    m_lastMouse = point;
    m_pressed = true;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (m_tripleClick.isActive()
        && (point - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A triple click: the line (the area's, with its break) or the whole field.
        m_tripleClick.stop();
        m_unit = Unit::Line;
        m_unitSelected = m_view.viewLineAround(at);
        m_editor.setCursorAndAnchor(m_unitSelected.second, m_unitSelected.first, TextEditor::Move::Press);
        m_selecting = true;
        copyToSelection();
        return;
    }
    m_unit = Unit::Character;
    // In the area a press in the selection may start a drag; a click
    // without moving places the caret when the button is let go.
    m_dragPending = !isField() && !shift && m_editor.hasSelection() && at >= m_editor.selectionStart()
        && at < m_editor.selectionEnd();
    if (m_dragPending)
        return;
    m_selecting = true;
    moveTo(at, shift, TextEditor::Move::Press);
}

void TextInteraction::extendTo(qsizetype position)
{
    if (m_unit == Unit::Character) {
        moveTo(position, true, TextEditor::Move::Drag);
        return;
    }
    // By words (or lines) from the one first selected: the anchor goes to
    // its far end, the cursor to the far end of the unit under the mouse.
    const std::pair<qsizetype, qsizetype> under =
        m_unit == Unit::Line ? m_view.viewLineAround(position) : m_editor.wordAt(position);
    const auto [first, last] = m_unitSelected;
    constexpr auto drag = TextEditor::Move::Drag;
    if (position < first)
        m_editor.setCursorAndAnchor(under.first, last, drag);
    else if (position >= last)
        m_editor.setCursorAndAnchor(std::max(under.second, last), first, drag);
    else
        m_editor.setCursorAndAnchor(last, first, drag);
}

void TextInteraction::mouseMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    if (m_dragPending) {
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragPending = false;
            startDrag();
        }
        return;
    }
    if (!m_selecting)
        return;
    m_lastMouse = point;
    if (isField()) {
        // A drag well below or above the field selects to its end or start,
        // as the toolkit's line edit does.
        const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
        const bool mirrored = m_view.viewWidget()->layoutDirection() == Qt::RightToLeft;
        if (threshold > 0 && point.y() > m_pressPoint.y() + threshold) {
            m_autoScroll.stop();
            moveTo(mirrored ? 0 : m_editor.size(), true, TextEditor::Move::Drag);
            return;
        }
        if (threshold > 0 && point.y() + threshold < m_pressPoint.y()) {
            m_autoScroll.stop();
            moveTo(mirrored ? m_editor.size() : 0, true, TextEditor::Move::Drag);
            return;
        }
    }
    const QRect r = m_view.viewTextRect();
    const bool outside = isField() ? (point.x() < r.left() || point.x() > r.right())
                                               : (point.y() < r.top() || point.y() > r.bottom());
    if (outside) {
        if (!m_autoScroll.isActive())
            m_autoScroll.start(100, this);
        extendTo(m_view.viewScrollToward(point));
    } else {
        m_autoScroll.stop();
        extendTo(m_view.viewPositionAt(point));
    }
}

void TextInteraction::stopSelecting()
{
    m_autoScroll.stop();
    m_dragPending = false;
    m_selecting = false;
}

void TextInteraction::mouseRelease(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_dragPending) { // a click in the selection that did not drag
            const qsizetype at = m_view.viewPositionAt(event->position().toPoint());
            m_editor.setCursorAndAnchor(at, at);
        } else if (!isField() && m_pressed) {
            // Told again, as the plain text edit tells it.
            m_editor.setCursorAndAnchor(m_editor.cursor(), m_editor.anchor(), TextEditor::Move::Release);
        }
        m_pressed = false;
        stopSelecting();
        m_view.viewFollowCursor();
        copyToSelection();
    } else if (event->button() == Qt::MiddleButton && !m_editor.isReadOnly()
               && QGuiApplication::clipboard()->supportsSelection()) {
        m_editor.deselect();
        pasteFrom(QClipboard::Selection);
    }
}

void TextInteraction::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    endComposition();
    const QPoint point = event->position().toPoint();
    const qsizetype at = m_view.viewPositionAt(point);
    m_unitSelected = m_editor.wordAt(at);
    m_unit = Unit::Word;
    m_selecting = true;
    m_dragPending = false;
    m_editor.setCursorAndAnchor(m_unitSelected.second, m_unitSelected.first, TextEditor::Move::DoubleClick);
    m_tripleClickPoint = point;
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    copyToSelection();
}

// ---- drag and drop ----------------------------------------------------------

void TextInteraction::startDrag()
{
    QWidget *widget = m_view.viewWidget();
    auto *data = TextMimeData::Copy(m_editor, m_editor.selectionStart(),
                                    m_editor.selectionEnd() - m_editor.selectionStart());
    auto *drag = new QDrag(widget);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(m_editor.isReadOnly() ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
    // Moved into another widget: it leaves this one.
    if (action == Qt::MoveAction && !m_editor.isReadOnly() && drag->target() != widget)
        m_editor.insertAsStep(QString());
}

void TextInteraction::dragMove(QDragMoveEvent *event)
{
    if (m_editor.isReadOnly() || !OffersText(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropPosition = m_view.viewPositionAt(event->position().toPoint());
    m_view.viewWidget()->update();
}

void TextInteraction::dragLeave()
{
    m_dropPosition = -1;
    m_view.viewWidget()->update();
}

void TextInteraction::drop(QDropEvent *event)
{
    QWidget *widget = m_view.viewWidget();
    m_dropPosition = -1;
    widget->update();
    if (m_editor.isReadOnly() || !OffersText(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype at = m_view.viewPositionAt(event->position().toPoint());
    const qsizetype from = m_editor.selectionStart();
    const qsizetype length = m_editor.selectionEnd() - from;
    const bool own = event->source() == widget;
    if (own && length > 0 && at > from && at < from + length) {
        event->ignore(); // into its own selection: nothing to do
        return;
    }
    // Read as a paste is read, every character kept.
    std::optional<TextBuffer> text = DroppedText(event);
    if (!text) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const qsizetype size = text->size();
    m_editor.setCursorAndAnchor(at, at);
    m_editor.replaceAsStep(at, 0, std::move(*text));
    if (own && event->dropAction() == Qt::MoveAction && length > 0) {
        // The dragged text leaves its old place; the drop is selected.
        const qsizetype old = at <= from ? from + size : from;
        m_editor.setCursorAndAnchor(old + length, old);
        m_editor.insertAsStep(QString());
        const qsizetype start = at <= from ? at : at - length;
        m_editor.setCursorAndAnchor(start + size, start);
    } else {
        m_editor.setCursorAndAnchor(at + size, at);
    }
    widget->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
}

// ---- focus and the context menu ---------------------------------------------

void TextInteraction::focusIn(QFocusEvent *event)
{
    // Tabbed into, the field selects everything unless part of it is
    // selected already; the area keeps its cursor and selection.
    const Qt::FocusReason reason = event->reason();
    if (isField() && !m_editor.hasSelection()
        && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason))
        m_editor.selectAll();
    restartBlink();
    m_view.viewFollowCursor();
}

void TextInteraction::focusOut(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Composing ends with the focus; what was composed is kept in place.
    if (reason != Qt::PopupFocusReason && m_editor.isComposing())
        m_editor.commitPreedit();
    // The field gives up its selection, as the line edit does, unless the
    // focus only went to a menu or another window.
    if (isField() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_editor.deselect();
    stopSelecting();
    m_blink.stop();
    m_caretOn = false;
    m_view.viewWidget()->update();
}

void TextInteraction::contextMenu(QContextMenuEvent *event)
{
    QWidget *widget = m_view.viewWidget();
    delete m_menu;
    // Shown without waiting for it, so that nothing runs on after the
    // control, should it go while the menu is open; it goes with the control.
    auto *menu = new QMenu(widget);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    const bool editable = !m_editor.isReadOnly();
    const bool selected = m_editor.hasSelection();
    if (editable) {
        menu->addAction(withShortcut(QStringLiteral("元に戻す"), QKeySequence::Undo), &m_editor, &TextEditor::undo)
            ->setEnabled(m_editor.canUndo());
        menu->addAction(withShortcut(QStringLiteral("やり直す"), QKeySequence::Redo), &m_editor, &TextEditor::redo)
            ->setEnabled(m_editor.canRedo());
        menu->addSeparator();
        menu->addAction(withShortcut(QStringLiteral("カット"), QKeySequence::Cut), this, &TextInteraction::cut)
            ->setEnabled(selected);
    }
    menu->addAction(withShortcut(QStringLiteral("コピー"), QKeySequence::Copy), this, &TextInteraction::copy)
        ->setEnabled(selected);
    if (editable) {
        // What another X11 program holds is not asked for here (it may not
        // answer): the item is there, and a paste of nothing does nothing.
        const bool elsewhere = HeldByAnotherX11Program(QClipboard::Clipboard);
        const QMimeData *clipboard = elsewhere ? nullptr : QGuiApplication::clipboard()->mimeData();
        menu->addAction(withShortcut(QStringLiteral("貼り付け"), QKeySequence::Paste), this, &TextInteraction::paste)
            ->setEnabled(elsewhere || (clipboard && OffersText(clipboard)));
        menu->addAction(QStringLiteral("削除"), this, &TextInteraction::deleteSelection)->setEnabled(selected);
    }
    menu->addSeparator();
    menu->addAction(withShortcut(QStringLiteral("すべてを選択"), QKeySequence::SelectAll), this, &TextInteraction::selectAll)
        ->setEnabled(m_editor.size() > 0 && m_editor.selectionEnd() - m_editor.selectionStart() < m_editor.size());
    menu->popup(event->globalPos());
}

void TextInteraction::inputMethod(QInputMethodEvent *event)
{
    if (m_editor.isReadOnly()) {
        event->ignore();
        return;
    }
    m_editor.inputMethodEvent(*event);
    event->accept();
}

QVariant TextInteraction::inputMethodQuery(Qt::InputMethodQuery query) const
{
    QWidget *widget = m_view.viewWidget();
    switch (query) {
    case Qt::ImEnabled:
        return widget->isEnabled() && !m_editor.isReadOnly();
    case Qt::ImCursorRectangle:
        return m_view.viewCursorRect(m_editor.cursor(), true);
    case Qt::ImAnchorRectangle:
        return m_view.viewCursorRect(std::clamp(m_editor.anchor(), m_view.viewFirstShown(), m_editor.size()), false);
    case Qt::ImFont:
        return widget->font();
    case Qt::ImMaximumTextLength:
        return QVariant(); // no limit
    default: {
        const QVariant answer = m_editor.inputMethodQuery(query);
        return answer.isValid() ? answer : widget->QWidget::inputMethodQuery(query);
    }
    }
}
