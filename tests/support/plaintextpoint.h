#pragma once

// Where the toolkit's plain text edit is pressed on a character, for tests
// that press it beside our text area.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

// A quarter into character `position` of `edit`, in its viewport: a fixed
// offset from the caret lands past the middle of a narrow glyph in some
// faces. Just past the caret at the end of the text, or where the next
// character does not lie to the right.
inline QPoint QuarterIntoCharacter(const QPlainTextEdit &edit, int position)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect caret = edit.cursorRect(cursor);
    if (position >= edit.document()->characterCount() - 1)
        return caret.center() + QPoint(2, 0);
    cursor.setPosition(position + 1);
    const int next = edit.cursorRect(cursor).left();
    if (next <= caret.left())
        return caret.center() + QPoint(2, 0);
    return QPoint(caret.left() + std::max(1, (next - caret.left()) / 4), caret.center().y());
}
