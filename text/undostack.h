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
//
// What a step of its own inserted (a paste, a drop) is not copied: the text
// holds it, and it is read back from there when the step is undone. So a
// large paste costs the history nothing until it is undone.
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
        // Characters inserted that are not in `inserted`: they are read back
        // from the text, where they follow `position`, when the edit is undone.
        qsizetype leftInText = 0;

        qsizetype insertedSize() const { return inserted.size() + leftInText; }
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
    // order. Each is taken back with its inserted text read back from the
    // text just before (see Edit::leftInText); the step then goes to `undone`.
    QList<Edit> takeUndo();
    // Keeps a step just taken back, its edits as takeUndo gave them with
    // their inserted text, for Redo.
    void undone(QList<Edit> step);
    // The edits of the step undone last, first first, to be made again; the
    // step then goes to `redone`.
    QList<Edit> takeRedo();
    void redone(QList<Edit> step);

    // How many characters the history holds, removed and inserted.
    qsizetype heldCharacters() const;

private:
    bool continuesStep(const Edit &last, const Edit &next) const;
    // The text of a step of its own stays in the text alone.
    static void leaveInText(Edit &edit);

    Grouping m_grouping;
    QList<QList<Edit>> m_done;
    QList<QList<Edit>> m_undone;
    bool m_separated = true;
};
