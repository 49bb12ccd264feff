#pragma once

#include "accessibletext.h"
#include "linelayout.h"
#include "textinteraction.h"

#include <QWidget>

class TextEditor;

// A single-line text field that stays quick with texts of any length: a
// thin view over the text engine (its editor and single-line layout), with
// the keys and the mouse of the toolkit's line edit.
//
// Line breaks in the text are kept and shown as "↵"; tabs and other control
// characters show as blanks, and there is no length limit.
class TextField : public QWidget, public TextView, public AccessibleTextSource
{
    Q_OBJECT
    Q_INTERFACES(AccessibleTextSource)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(qsizetype cursorPosition READ cursorPosition WRITE setCursorPosition)
    Q_PROPERTY(QString selectedText READ selectedText)
public:
    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    QString text() const;
    // How many characters (UTF-16 units) the text holds, without making it.
    qsizetype length() const;
    // Replaces the whole text, puts the cursor at its end and forgets the
    // undo history.
    void setText(const QString &text);
    // The same with a text built a piece at a time, moved in uncopied.
    void setText(TextBuffer &&text);
    // The text as it is held, in pieces, without making it whole: views
    // that last until the next edit.
    QList<QStringView> textPieces() const;

    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    qsizetype cursorPosition() const;
    void setCursorPosition(qsizetype position);
    bool hasSelectedText() const;
    QString selectedText() const;
    qsizetype selectionStart() const;
    qsizetype selectionLength() const;
    void setSelection(qsizetype start, qsizetype length);
    void deselect();
    void home(bool mark);
    void end(bool mark);

    // Replaces the selection (or inserts at the cursor) as if typed.
    void insert(const QString &text);

    // The rectangle of the character at `position` in the field's
    // coordinates, or an empty one when it is scrolled out of view.
    QRect characterRect(qsizetype position) const;
    // The cursor position nearest to `point`, in the field's coordinates.
    qsizetype positionAt(const QPoint &point) const;

    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    // The characters the undo history keeps.
    qsizetype undoHeld() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    // Removes the whole text as one step of its own, which Undo brings back
    // selected, as the line edit clears.
    void clear();
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    // Deletes the selection, or the character after the cursor.
    void del();

signals:
    void textChanged();
    void returnPressed();
    // Much of the text was replaced: a good moment to give memory back.
    void largeEdit();
    // A paste that took more than a moment failed; `why` is for the user.
    void pasteFailed(const QString &why);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // TextView
    QWidget *viewWidget() override { return this; }
    qsizetype viewPositionAt(const QPoint &point) const override { return positionAt(point); }
    QRect viewTextRect() const override { return textRect(); }
    void viewFollowCursor() override;
    Qt::LayoutDirection viewDirectionAt(qsizetype) const override { return m_layout.direction(); }
    std::pair<qsizetype, qsizetype> viewLineAround(qsizetype position) const override;
    qsizetype viewScrollToward(const QPoint &point) override;
    bool viewKeyPress(QKeyEvent *) override { return false; }
    QRect viewCursorRect(qsizetype position, bool withPreedit) const override { return cursorRect(position, withPreedit); }
    qsizetype viewFirstShown() const override { return m_layout.first(); }

    // AccessibleTextSource
    TextEditor &accessibleEditor() override { return *m_editor; }
    bool accessibleIsMultiLine() const override { return false; }
    QRect accessibleCharacterRect(qsizetype position) const override { return characterRect(position); }
    qsizetype accessiblePositionAt(const QPoint &point) const override { return positionAt(point); }
    bool accessibleRowAround(qsizetype, int, qsizetype *, qsizetype *) const override { return false; }
    void accessibleShow(qsizetype position) override;

    QRect textRect() const;
    // The caret's rectangle at `position`, with the preedit's own caret when asked.
    QRect cursorRect(qsizetype position, bool withPreedit) const;
    // Where the line is drawn: its origin in the field's coordinates.
    QPointF lineOrigin() const;

    TextEditor *m_editor;
    LineLayout m_layout;
    TextInteraction *m_interaction;
};
