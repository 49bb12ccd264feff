#pragma once

#include <QList>
#include <QString>

// The undo history of a text control: what each edit removed and inserted,
// grouped into the steps that one Undo takes back.
//
// The grouping follows the toolkit's own controls:
// - SingleLine, as the line edit: a run of edits of one kind (typing,
//   Backspace, Delete) is one step, spaces and all; a change of kind starts
//   a new one, and so does anything that separates (a cursor move, a
//   removed selection, a paste). Typing over a selection is one step with
//   the removal.
// - MultiLine, as the plain text edit's document: typing, Backspace runs and
//   Delete runs merge while each edit adjoins the one before; a line break
//   is a step of its own, and typing over a selection joins the removal.
class UndoStack
{
public:
    enum class Grouping { SingleLine, MultiLine };
    enum class Kind {
        Typing,    // text typed, committed by an input method, or inserted
        Backspace, // removed before the cursor
        Delete,    // removed after the cursor
        Selection, // a selection removed on its way to being replaced
        Other,     // a paste, a drop, a cut: always a step of its own
    };

    struct Edit
    {
        qsizetype position = 0;
        QString removed;
        QString inserted;
        Kind kind = Kind::Other;
        // Where the cursor and anchor stood before the edit, for Undo.
        qsizetype cursorBefore = 0;
        qsizetype anchorBefore = 0;
    };

    explicit UndoStack(Grouping grouping)
        : m_grouping(grouping)
    {
    }

    void record(Edit edit);
    // The next edit starts a new step.
    void separate() { m_separated = true; }
    void clear();

    bool canUndo() const { return !m_done.isEmpty(); }
    bool canRedo() const { return !m_undone.isEmpty(); }
    // The edits of the last step, last first, to be taken back in that
    // order; they move to the redo side.
    QList<Edit> takeUndo();
    // The edits of the step undone last, first first, to be made again.
    QList<Edit> takeRedo();

    // How many characters the history holds, removed and inserted.
    qsizetype heldCharacters() const;

private:
    bool continuesStep(const Edit &last, const Edit &next) const;

    Grouping m_grouping;
    QList<QList<Edit>> m_done;
    QList<QList<Edit>> m_undone;
    bool m_separated = true;
};
