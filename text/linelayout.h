#pragma once

#include "texteditor.h"

#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <memory>

// The layout of a single-line field: only the characters that can be seen
// are laid out, from the first one shown, so that showing, typing and
// moving cost the same in a 16 MiB text as in a short one. The field
// scrolls by characters, never cutting a grapheme, and what is laid out
// always ends on a grapheme boundary, however long the grapheme, at any
// width (a field not yet sized is one pixel wide).
//
// Text runs in the direction of its first strong character, as in the
// toolkit's line edit: right-to-left text starts at the right edge, and a
// short one is aligned there. Coordinates are in the field's text
// rectangle, x from its left edge.
class LineLayout
{
public:
    // Hears the editor's edits and preedit itself, from before any later
    // listener: a view that connects to the editor after making its layout
    // finds the layout up to date.
    explicit LineLayout(const TextEditor &editor);
    ~LineLayout();
    LineLayout(const LineLayout &) = delete;
    LineLayout &operator=(const LineLayout &) = delete;

    void setFont(const QFont &font);
    void setWidth(int width);
    int width() const { return m_width; }

    // The first position shown.
    qsizetype first() const { return m_first; }
    // Keeps the cursor (and the caret of what is being composed) in view,
    // and shows as much text as fits: from the start when all of it fits,
    // never leaving room after its end while text before is hidden.
    void follow();
    // Drops what was laid out (the preedit, the font or the width changed).
    void invalidate();

    Qt::LayoutDirection direction() const;

    // What is shown: the text from `start` (what is being composed put in
    // at the cursor), laid out on one line whose origin is at x `origin`.
    struct Shown
    {
        qsizetype start = 0;
        qsizetype end = 0; // the text laid out is [start, end)
        QTextLayout layout;
        qreal origin = 0;
        int preeditAt = -1; // where the preedit stands in the layout
        int preeditLength = 0;
        // The offset in the layout of a position of the text.
        int toLayout(qsizetype position) const;
        qsizetype toText(int offset) const;
    };
    const Shown &shown() const;

    // The cursor position nearest to x.
    qsizetype positionAt(qreal x) const;
    // The x of the caret at `position`; with the preedit's own caret when
    // `withPreedit` and the position is the cursor's.
    qreal cursorX(qsizetype position, bool withPreedit) const;
    // The rectangle of the grapheme at `position`, or an empty one when it
    // is not in view; y and height are the line's.
    QRectF characterRect(qsizetype position) const;

private:
    // After an edit: `removed` characters at `position` became `inserted`.
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    std::unique_ptr<Shown> layoutFrom(qsizetype start, qsizetype through = 0) const;
    std::unique_ptr<Shown> layoutRange(qsizetype start, qsizetype end) const;
    // How far `position` is from the start edge of the layout, in pixels.
    static qreal advance(const Shown &shown, qsizetype position, int extra = 0);
    qsizetype capacity() const;

    const TextEditor &m_editor;
    QFont m_font;
    int m_width = 1;
    qsizetype m_first = 0;
    qreal m_scroll = 0; // pixels of the first grapheme hidden before the view's start edge
    mutable std::unique_ptr<Shown> m_shown;
    mutable int m_direction = -1; // Qt::LayoutDirection, or -1 until asked
    mutable qreal m_bearing = 0;  // right to left: how far the first character's ink reaches past its caret
    QMetaObject::Connection m_heardText;
    QMetaObject::Connection m_heardPreedit;
};
