#pragma once

#include "accessibletext.h"
#include "textinteraction.h"
#include "wrappedlayout.h"

#include <QWidget>

class QScrollBar;

// A multi-line text area that holds its text exactly and stays quick with
// texts of any size: a thin view over the text engine (its editor and
// wrapped layout), with the keys and the mouse of the toolkit's plain text
// edit.
//
// The text is kept as it was set, pasted or typed: no-break spaces, NUL,
// lone surrogates, U+2028, U+2029, CR and CRLF all stay what they are. Line
// feeds, carriage returns (alone or before a line feed) and the two Unicode
// separators show as line breaks.
//
// Only what can be seen is laid out, and the view scrolls by rows with a
// scroll bar that counts characters; how the layout keeps that quick in a
// line of millions of characters is told in wrappedlayout.h. The selection
// is drawn only while the area has the focus; it is kept meanwhile.
class TextArea : public QWidget, public TextView, public AccessibleTextSource
{
    Q_OBJECT
    Q_INTERFACES(AccessibleTextSource)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(qsizetype cursorPosition READ cursorPosition WRITE setCursorPosition)
    Q_PROPERTY(QString selectedText READ selectedText)
public:
    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    QString text() const;
    // How many characters (UTF-16 units) the text holds, without making it.
    qsizetype length() const;
    // Replaces the whole text; the cursor and the view go to its start, and
    // the undo history is forgotten.
    void setText(const QString &text);
    // The same with a text built a piece at a time, moved in uncopied.
    void setText(TextBuffer &&text);
    void clear() { setText(QString()); }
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

    // Replaces the selection (or inserts at the cursor) as if typed.
    void insert(const QString &text);

    bool isUndoAvailable() const;
    bool isRedoAvailable() const;
    // The characters the undo history keeps.
    qsizetype undoHeld() const;

    QScrollBar *verticalScrollBar() const { return m_bar; }

    // The rectangle of the character at `position` in the area's
    // coordinates, or an empty one when it is not in view.
    QRect characterRect(qsizetype position) const;
    // The cursor position nearest to `point`, in the area's coordinates.
    qsizetype positionAt(const QPoint &point) const;
    // The row shown for `position`, moved `delta` rows on: where it starts,
    // and where End takes the cursor on it (before a line break that ends
    // it, or before the space it wraps at), as the plain text edit tells
    // screen readers its lines. False when there is no such row.
    bool rowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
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
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    using Row = WrappedLayout::Row;
    struct ShownRow
    {
        Row row;
        qreal y; // from the top of the text rectangle
    };

    // TextView
    QWidget *viewWidget() override { return this; }
    qsizetype viewPositionAt(const QPoint &point) const override { return positionAt(point); }
    QRect viewTextRect() const override { return textRect(); }
    void viewFollowCursor() override;
    Qt::LayoutDirection viewDirectionAt(qsizetype position) const override;
    std::pair<qsizetype, qsizetype> viewLineAround(qsizetype position) const override;
    qsizetype viewScrollToward(const QPoint &point) override;
    bool viewKeyPress(QKeyEvent *event) override;
    QRect viewCursorRect(qsizetype position, bool withPreedit) const override { return cursorRect(position, withPreedit); }
    qsizetype viewFirstShown() const override { return m_top; }

    // AccessibleTextSource
    TextEditor &accessibleEditor() override { return *m_editor; }
    bool accessibleIsMultiLine() const override { return true; }
    QRect accessibleCharacterRect(qsizetype position) const override { return characterRect(position); }
    qsizetype accessiblePositionAt(const QPoint &point) const override { return positionAt(point); }
    bool accessibleRowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const override
    {
        return rowAround(position, delta, start, end);
    }
    void accessibleShow(qsizetype position) override;

    QRect textRect() const;
    QRect cursorRect(qsizetype position, bool withPreedit) const;
    qsizetype rowEndAsShown(const Row &row) const;
    QList<ShownRow> shownRows() const;
    // The top row's start after moving it `rows` rows down (up when negative).
    qsizetype topAfter(int rows) const;
    // The start of the top row that shows the last row at the bottom.
    qsizetype lastTop() const;
    // The top row of a view whose last full row is `bottom`.
    Row topAbove(Row bottom) const;
    void scrollTo(qsizetype top);
    void updateScrollBar();
    void moveVertically(int rows, bool mark);
    void page(bool down, bool mark);
    void textEdited(qsizetype position, qsizetype removed, qsizetype inserted);

    TextEditor *m_editor;
    WrappedLayout m_layout;
    TextInteraction *m_interaction;
    QScrollBar *m_bar = nullptr;
    QWidget *m_frameLines = nullptr; // the frame drawn again at fractional scales
    qsizetype m_top = 0;             // where the first row shown starts
    int m_wheelRest = 0;
    // Up and Down keep to the x they started from, while the cursor stays
    // where they left it.
    qreal m_goalX = 0;
    qsizetype m_goalCursor = -1;
    // The cursor's y in the view when the first of a run of pages was turned.
    qreal m_pageY = 0;
    bool m_pageYKept = false;
};
