#pragma once

#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <memory>

// A single-line text field that stays quick with texts of any length.
//
// Only the characters that can be seen are laid out: the field scrolls by
// characters, not by pixels, so typing, moving the cursor and painting cost
// the same in a 16 MiB text as in a short one. It edits as the toolkit's
// line edit does: cursor, word and selection keys, mouse, input methods
// (Japanese included, with conversion clauses and reconversion), clipboard,
// primary selection, drag and drop, undo and redo. Line breaks in the text
// are kept and shown as "↵"; tabs and other control characters show as
// blanks, and there is no length limit.
class TextField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(qsizetype cursorPosition READ cursorPosition WRITE setCursorPosition)
    Q_PROPERTY(QString selectedText READ selectedText)
public:
    explicit TextField(QWidget *parent = nullptr);
    ~TextField() override;

    QString text() const { return m_text; }
    // Replaces the whole text, puts the cursor at its end and forgets the
    // undo history.
    virtual void setText(const QString &text);
    void clear() { setText(QString()); }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    qsizetype cursorPosition() const { return m_cursor; }
    void setCursorPosition(qsizetype position);
    bool hasSelectedText() const { return m_cursor != m_anchor; }
    QString selectedText() const;
    qsizetype selectionStart() const { return std::min(m_cursor, m_anchor); }
    qsizetype selectionLength() const { return std::abs(m_cursor - m_anchor); }
    void setSelection(qsizetype start, qsizetype length);
    void deselect();
    void home(bool mark);
    void end(bool mark);

    // Replaces the selection (or inserts at the cursor) as if typed.
    void insert(const QString &text);

    // The rectangle of the character at `position` in the field's
    // coordinates, or an empty one when it is scrolled out of view.
    virtual QRect characterRect(qsizetype position) const;
    // The cursor position nearest to `point`, in the field's coordinates.
    virtual qsizetype positionAt(const QPoint &point) const;

    bool isUndoAvailable() const { return !m_undo.isEmpty(); }
    bool isRedoAvailable() const { return !m_redo.isEmpty(); }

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
    void textChanged(const QString &text);
    void textEdited(const QString &text);
    void returnPressed();

protected:
    bool event(QEvent *event) override;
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
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

protected:
    struct Edit
    {
        qsizetype position;
        QString removed;
        QString inserted;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
    };
    // The characters from `start` on that fit the field, laid out.
    struct Visible;

    // Replaces the whole text and forgets the undo history.
    void resetText(const QString &text, qsizetype cursor);
    // Called after every change of the text: `removed` characters at
    // `position` were replaced by `inserted` ones.
    virtual void textReplaced(qsizetype position, qsizetype removed, qsizetype inserted);
    virtual QRect textRect() const;
    void drawPanel(QPainter &painter);
    qsizetype visibleCapacity() const;
    std::unique_ptr<Visible> layoutFrom(qsizetype start) const;
    QList<QTextLayout::FormatRange> preeditFormatsAt(int at) const;
    qsizetype nextPosition(qsizetype from) const;
    qsizetype previousPosition(qsizetype from) const;
    // Where Ctrl+Right and Ctrl+Left go from `from`.
    virtual qsizetype wordForward(qsizetype from) const;
    virtual qsizetype wordBackward(qsizetype from) const;
    // The same, never past `end` or before `start`.
    qsizetype wordForwardWithin(qsizetype from, qsizetype end) const;
    qsizetype wordBackwardWithin(qsizetype from, qsizetype start) const;
    void selectWordAt(qsizetype position);
    // The stretch of text an input method is shown around the cursor.
    qsizetype surroundingStart() const;
    qsizetype surroundingEnd() const;
    virtual QRect cursorRect(qsizetype position, bool withPreedit) const;
    // Puts what is being composed into the text where it stands.
    void commitPreedit();
    void copyToSelection() const;
    void startDrag();
    virtual void keyPress(QKeyEvent *event);
    void moveCursor(qsizetype position, bool mark);
    // Sets cursor and anchor, and tells screen readers what moved.
    void setCursorAndAnchor(qsizetype cursor, qsizetype anchor);
    // Tells screen readers that `removed` at `position` became `inserted`.
    void announceEdit(qsizetype position, const QString &removed, const QString &inserted);
    void replace(qsizetype position, qsizetype length, const QString &with, bool userEdit);
    void insertTyped(const QString &text);
    // Scrolls so that the cursor shows, and tells the input method.
    void ensureCursorVisible();
    virtual void scrollToCursor();
    void restartBlink();
    qsizetype alignedStart(qsizetype position) const;

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    qsizetype m_first = 0; // first character shown
    QString m_preedit;
    int m_preeditCursor = 0;
    bool m_preeditCursorShown = true;
    QList<QTextLayout::FormatRange> m_preeditFormats; // from the preedit's start
    QPoint m_pressPoint;
    bool m_dragPending = false; // pressed inside the selection; may become a drag
    qsizetype m_dropPosition = -1;
    bool m_readOnly = false;
    // A typed space starts a new undo step, as in the toolkit's line edit.
    bool m_spaceEndsTypingStep = true;
    bool m_cursorShown = false;
    bool m_selecting = false;
    QBasicTimer m_blink;
    QList<Edit> m_undo;
    QList<Edit> m_redo;
};
