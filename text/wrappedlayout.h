#pragma once

#include "texteditor.h"

#include <QFont>
#include <QTextLayout>
#include <map>
#include <memory>
#include <vector>

// The layout of a text area: each line wrapped at the area's width, laid
// out only where it is looked at, kept in a cache that an edit empties only
// where it touched.
//
// A line is laid out in pieces of about kPiece characters. A piece ends only
// where the line may wrap (after a space, between ideographs ...), or inside
// a long run with none (a Base64 line) at a grapheme boundary, so no word,
// combining sequence or emoji sequence is ever cut. The next piece begins
// where the last full row of the one before ended, so its rows are the rows
// the whole line would have.
//
// Costs: that chaining runs within stretches of about kStretch characters,
// each begun afresh at a place where the line may wrap. So reaching any
// row costs at most one stretch's pieces, whatever the length of the line,
// and a line longer than a stretch may show one short row where two
// stretches meet (once in some 65,000 characters). An edit within a line
// lays out again only the stretch it falls in; the stretches after it move
// with the text. One that adds or removes a line break lays out its lines
// again.
//
// Lines run in the direction of their first strong character, left-aligned
// as in the toolkit's plain text edit. What an input method is composing is
// laid out at the cursor.
class WrappedLayout
{
public:
    static constexpr qsizetype kPiece = 2048;
    static constexpr qsizetype kStretch = 32 * kPiece;

    // Hears the editor's edits and preedit itself, from before any later
    // listener: a view that connects to the editor after making its layout
    // finds the layout up to date.
    explicit WrappedLayout(const TextEditor &editor);
    ~WrappedLayout();
    WrappedLayout(const WrappedLayout &) = delete;
    WrappedLayout &operator=(const WrappedLayout &) = delete;

    void setFont(const QFont &font);
    void setWidth(int width);
    int width() const { return m_width; }
    void invalidate();
    // Lets go of stretches laid out long ago. Rows found before are not
    // to be used after; the view calls it between its tasks.
    void trim();

    // One row on the screen.
    struct Row
    {
        qsizetype stretch = 0; // where its stretch starts
        int piece = 0;
        int line = 0; // in the piece's layout
        bool operator==(const Row &other) const = default;
    };

    Row rowAt(qsizetype position) const;
    qsizetype rowStart(const Row &row) const;
    // Where the next row starts (a line break that ends the row is not in it).
    qsizetype rowEnd(const Row &row) const;
    // Whether a line break (or the end of the text) follows the row.
    bool endsLine(const Row &row) const;
    bool nextRow(Row &row) const;
    bool previousRow(Row &row) const;
    qreal rowHeight(const Row &row) const;

    // The layout a row is drawn from, the row's line in it, and the row's
    // top in that layout.
    const QTextLayout &layoutOf(const Row &row) const;
    QTextLine lineOf(const Row &row) const;
    // Offsets in a row's layout for positions in the text, and back.
    int toLayout(const Row &row, qsizetype position) const;
    qsizetype toText(const Row &row, int offset) const;
    // Whether the preedit is laid out in the row's layout.
    bool holdsPreedit(const Row &row) const;

    // The position in the row nearest to `x`, never past a row that wraps
    // into the next.
    qsizetype columnIn(const Row &row, qreal x) const;
    qreal xOf(const Row &row, qsizetype position, bool withPreedit) const;

private:
    struct Piece;
    struct Stretch;

    // After an edit: `removed` characters at `position` became `inserted`.
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    // The preedit (or where it stands) changed.
    void preeditChanged();

    const Stretch &stretchAt(qsizetype position) const;
    const Stretch &stretchStartingAt(qsizetype start) const;
    // The start of the k-th stretch of the line [start, end).
    qsizetype stretchBoundary(qsizetype lineStart, qsizetype lineEnd, qsizetype k) const;
    // Lays out pieces of the stretch until one reaches past `position` (or
    // holds piece `index`), or the stretch is done.
    void extend(const Stretch &stretch, qsizetype position, int index = -1) const;
    const Piece &pieceOf(const Row &row) const;
    void evict() const;
    // Drops the pieces of the stretch that reach `position` or past it.
    static void forgetFrom(Stretch &stretch, qsizetype position);

    const TextEditor &m_editor;
    QFont m_font;
    int m_width = 1;
    mutable std::map<qsizetype, std::unique_ptr<Stretch>> m_stretches;
    mutable quint64 m_clock = 0;
    qsizetype m_preeditLine = -1; // the line the preedit was laid out in
    qsizetype m_lineCount = 1;
    QMetaObject::Connection m_heardText;
    QMetaObject::Connection m_heardPreedit;
};
