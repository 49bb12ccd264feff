#pragma once

// What the text field and the text area share of their handling of the user:
// TextInteraction, over the view each of them is (TextView) and its editor.
#include "texteditor.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <utility>

class QContextMenuEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QMouseEvent;
class QWidget;
class PendingPaste;
class TextMimeData;

// Much of a text was replaced when an edit touched more characters than this.
inline constexpr qsizetype kLargeEdit = 1 << 20;

// What the shared handling of keys and the mouse asks of a text view (the
// single-line field, the text area): where things are on the screen, and the
// keys and moves only that kind of view has.
class TextView
{
public:
    virtual ~TextView() = default;
    virtual QWidget *viewWidget() = 0;
    // The cursor position nearest to `point`, in the widget's coordinates.
    virtual qsizetype viewPositionAt(const QPoint &point) const = 0;
    // Where the text is drawn, in the widget's coordinates.
    virtual QRect viewTextRect() const = 0;
    // Scrolls so that the cursor can be seen, and tells the input method.
    virtual void viewFollowCursor() = 0;
    // The direction of the paragraph that holds `position`.
    virtual Qt::LayoutDirection viewDirectionAt(qsizetype position) const = 0;
    // What a triple click at `position` selects.
    virtual std::pair<qsizetype, qsizetype> viewLineAround(qsizetype position) const = 0;
    // One step of scrolling toward `point`, outside the text, while the
    // user selects with the mouse; returns the position to extend to.
    virtual qsizetype viewScrollToward(const QPoint &point) = 0;
    // A key only this kind of view knows; true when it took it.
    virtual bool viewKeyPress(QKeyEvent *event) = 0;
    // The caret's rectangle at `position`, with the preedit's own caret when
    // asked, in the widget's coordinates.
    virtual QRect viewCursorRect(qsizetype position, bool withPreedit) const = 0;
    // The first position in view.
    virtual qsizetype viewFirstShown() const = 0;
};

// The keys, the mouse, the clipboard, drag and drop, the context menu, the
// focus and the caret's blinking of a text control, as the toolkit's own
// controls handle them, shared by the field and the area (which differ
// where the toolkit's line edit and plain text edit do). The view forwards
// its events here; the edits go to the editor.
class TextInteraction : public QObject
{
    Q_OBJECT
public:
    // A single-line editor makes a field, a multi-line one an area.
    TextInteraction(TextView &view, TextEditor &editor);
    ~TextInteraction() override;

    // ---- what the view paints ----
    // Whether the caret is drawn now (it blinks, and read-only text has none).
    bool caretShown() const;
    // Whether the selection is drawn (an area hides it without the focus).
    bool selectionShown() const;
    // Where a drop would go, or -1.
    qsizetype dropPosition() const { return m_dropPosition; }

    // ---- commands ----
    void cut();
    void copy() const;
    // From the clipboard; another program's text may arrive later (see
    // PendingPaste).
    void paste();
    void deleteSelection();
    void selectAll();
    // The whole of what is being composed goes in where it stands: a real
    // input method commits it, or it is kept as typed.
    void endComposition();
    // The caret starts over, shown (after a move or an edit).
    void restartBlink();

    // ---- events, forwarded by the view ----
    bool shortcutOverride(QKeyEvent *event);
    void keyPress(QKeyEvent *event);
    void mousePress(QMouseEvent *event);
    void mouseMove(QMouseEvent *event);
    void mouseRelease(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);
    void dragMove(QDragMoveEvent *event);
    void dragLeave();
    void drop(QDropEvent *event);
    void focusIn(QFocusEvent *event);
    void focusOut(QFocusEvent *event);
    void contextMenu(QContextMenuEvent *event);
    void inputMethod(QInputMethodEvent *event);
    // What the view answers an input method.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    void readOnlyChanged();
    // The view's window became the active one.
    void windowActivated();

signals:
    // A paste that took more than a moment failed; `why` is for the user.
    void pasteFailed(const QString &why);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool isField() const { return m_editor.lines() == TextEditor::Lines::Single; }
    void moveTo(qsizetype position, bool mark, TextEditor::Move how = TextEditor::Move::Key);
    void extendTo(qsizetype position);
    void copyToSelection();
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    void startDrag();
    void stopSelecting();
    void pasteFrom(QClipboard::Mode mode);

    TextView &m_view;
    TextEditor &m_editor;
    QBasicTimer m_blink;
    // How long an input method may take to send the commit it was asked for.
    static constexpr int kHeldCommitMilliseconds = 300;
    QBasicTimer m_heldCommit;
    bool m_caretOn = false;
    QPoint m_pressPoint;
    bool m_dragPending = false; // pressed inside the selection; may become a drag
    bool m_selecting = false;
    bool m_pressed = false; // the left button went down here (not a double click's)
    // A double click selects by words, a triple click by lines (or the
    // whole field), and a drag after either goes on in the same units.
    enum class Unit { Character, Word, Line } m_unit = Unit::Character;
    std::pair<qsizetype, qsizetype> m_unitSelected{0, 0};
    QBasicTimer m_tripleClick;
    QPoint m_tripleClickPoint;
    // While the button is held outside the text, the view scrolls on.
    QBasicTimer m_autoScroll;
    QPoint m_lastMouse;
    qsizetype m_dropPosition = -1;
    QPointer<QMenu> m_menu;
    // What this control last put in the primary selection, and where that
    // text stood: when an edit removes it, the selection goes too.
    QPointer<TextMimeData> m_primary;
    std::pair<qsizetype, qsizetype> m_primaryRange{0, 0};
    // A paste on its way.
    QPointer<PendingPaste> m_pendingPaste;
};
