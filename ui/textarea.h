#pragma once

#include "textfield.h"

#include <QList>
#include <QTextLayout>
#include <map>
#include <memory>

class QScrollBar;

// A multi-line text area that holds its text exactly and stays quick with
// texts of any size.
//
// The text is kept as it was set, pasted or typed: no-break spaces, NUL,
// lone surrogates, U+2028, U+2029, CR and CRLF all stay what they are. Line
// feeds, carriage returns (alone or before a line feed) and the two Unicode
// separators show as line breaks.
//
// Only what can be seen is laid out. A line is laid out in pieces of at most
// kPiece characters, each wrapped on its own at the area's width (at word
// boundaries, or anywhere in a longer run), and the view scrolls by rows
// with a scroll bar that counts characters. So showing, scrolling, typing
// and selecting cost the same in a 40-million-character line as in a short
// one. Where a piece of a very long line ends, its last row may be short;
// the text itself is never split.
//
// Editing, undo, input methods, the clipboard, the primary selection, drag
// and drop, the context menu and accessibility are the single-line field's.
class TextArea : public TextField
{
    Q_OBJECT
public:
    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    // Replaces the whole text; the cursor and the view go to its start.
    void setText(const QString &text) override;

    QScrollBar *verticalScrollBar() const { return m_bar; }

    QRect characterRect(qsizetype position) const override;
    qsizetype positionAt(const QPoint &point) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The row shown for `position`, moved `delta` rows on: its start and its
    // end, a line break that ends it included. False when there is no such row.
    bool rowAround(qsizetype position, int delta, qsizetype *start, qsizetype *end) const;

    // The longest stretch of a line laid out at once.
    static constexpr qsizetype kPiece = 2048;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

    void textReplaced(qsizetype position, qsizetype removed, qsizetype inserted) override;
    QRect textRect() const override;
    QRect cursorRect(qsizetype position, bool withPreedit) const override;
    void scrollToCursor() override;
    void keyPress(QKeyEvent *event) override;
    // Word moves stop at line breaks, as in the toolkit's text edits.
    qsizetype wordForward(qsizetype from) const override;
    qsizetype wordBackward(qsizetype from) const override;

private:
    // A stretch of one line that is laid out as a whole: [start, end).
    struct Piece
    {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    // One row on the screen: a line of a piece's layout.
    struct Row
    {
        Piece piece;
        int line = 0;
    };
    struct ShownRow
    {
        Row row;
        qreal y; // from the top of the text rectangle
    };

    qsizetype normalized(qsizetype position) const;
    qsizetype breakLength(qsizetype at) const;
    qsizetype lineStart(qsizetype position) const;
    qsizetype lineEnd(qsizetype position) const;
    qsizetype pieceBoundary(qsizetype start, qsizetype end, qsizetype k) const;
    Piece pieceAt(qsizetype position) const;
    const QTextLayout &layoutOf(const Piece &piece) const;
    int preeditOffset(const Piece &piece) const;
    int toLayout(const Piece &piece, qsizetype position) const;
    qsizetype toText(const Piece &piece, int offset) const;
    QTextLine lineOf(const Row &row) const;

    Row rowAt(qsizetype position) const;
    qsizetype rowStart(const Row &row) const;
    qsizetype rowEnd(const Row &row) const;
    bool endsLine(const Row &row) const;
    bool nextRow(Row &row) const;
    bool previousRow(Row &row) const;
    qreal rowHeight(const Row &row) const;
    QList<ShownRow> shownRows() const;
    // The top row's start after moving it `rows` rows down (up when negative).
    qsizetype topAfter(int rows) const;
    // The start of the top row that shows the last row at the bottom.
    qsizetype lastTop() const;
    // The top row of a view whose last full row is `bottom`.
    Row topAbove(Row bottom) const;
    int pageRows() const;
    qsizetype columnIn(const Row &row, qreal x) const;

    void scrollTo(qsizetype top);
    void updateScrollBar();
    void moveVertically(int rows, bool mark);

    QList<qsizetype> m_breaks; // where every line break starts, in order
    QScrollBar *m_bar = nullptr;
    QWidget *m_frameLines = nullptr; // the frame drawn again at fractional scales
    int m_wheelRest = 0;
    // Up and Down keep to the column they started from, while the cursor
    // stays where they left it.
    qreal m_goalX = 0;
    qsizetype m_goalCursor = -1;

    // Laid-out pieces by their start, for the text, width and preedit they
    // were made for.
    mutable std::map<qsizetype, std::unique_ptr<QTextLayout>> m_layouts;
    mutable int m_layoutWidth = -1;
    mutable QString m_layoutPreedit;
    mutable qsizetype m_layoutPreeditAt = -1;
    mutable QList<QTextLayout::FormatRange> m_layoutPreeditFormats;
};
