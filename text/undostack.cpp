/*
 * Keeps the history as two lists of steps, each a list of edits in the order made. record merges
 * into or appends to the last done step and empties the redo list; takeUndo and undone move a step
 * from done to undone, and takeRedo and redone move it back. m_separated, set by clear, separate
 * and each take, makes the next recorded edit open a step of its own.
 */
#include "undostack.h"

#include "textbuffer.h"

#include <algorithm>

namespace {

bool breaksLine(const QString &text)
{
    return std::any_of(text.begin(), text.end(), TextBuffer::isLineBreak);
}

} // namespace

void UndoStack::clear()
{
    m_done.clear();
    m_undone.clear();
    m_separated = true;
}

bool UndoStack::continuesStep(const Edit &last, const Edit &next) const
{
    // An Other edit always stands alone, and a Selection removal can only open a step, never join
    // one.
    if (last.kind == Kind::Other || next.kind == Kind::Other || next.kind == Kind::Selection)
        return false;
    if (m_grouping == Grouping::SingleLine) {
        if (m_separated)
            return false;
        // Single-line grouping asks for no adjacency: any run of one kind joins until something
        // separates it.
        return last.kind == next.kind || (last.kind == Kind::Selection && next.kind == Kind::Typing);
    }
    // The document's rules: an edit joins the one before it only where the
    // two touch, and a line break stands alone.
    if (next.kind == Kind::Typing && (breaksLine(next.inserted) || breaksLine(last.inserted)))
        return false;
    if (last.kind == Kind::Selection)
        return next.kind == Kind::Typing;
    if (last.kind != next.kind)
        return false;
    switch (next.kind) {
    case Kind::Typing:
        return next.removed.isEmpty() && last.position + last.inserted.size() == next.position;
    case Kind::Backspace:
        return next.position + next.removed.size() == last.position;
    case Kind::Delete:
        return next.position == last.position;
    default:
        return false;
    }
}

void UndoStack::leaveInText(Edit &edit)
{
    if (edit.kind != Kind::Other || edit.inserted.isEmpty())
        return;
    edit.leftInText += edit.inserted.size();
    edit.inserted = QString();
}

void UndoStack::record(Edit edit)
{
    m_undone.clear();
    leaveInText(edit);
    if (m_done.isEmpty() || !continuesStep(m_done.last().last(), edit)) {
        m_done.append({std::move(edit)});
        m_separated = false;
        return;
    }
    m_separated = false;
    // Runs of one kind are kept as one edit: the history grows with the
    // text typed, not with the keys pressed.
    Edit &last = m_done.last().last();
    if (edit.kind == last.kind && edit.kind == Kind::Typing && edit.removed.isEmpty()
        && last.position + last.inserted.size() == edit.position) {
        last.inserted += edit.inserted;
        return;
    }
    if (edit.kind == last.kind && edit.kind == Kind::Backspace && edit.inserted.isEmpty() && last.inserted.isEmpty()
        && edit.position + edit.removed.size() == last.position) {
        // For example, last at 5 removed "c" and next at 4 removes "b": 4 + 1 == 5, so the merged
        // edit is at 4 and removed "bc".
        last.removed.prepend(edit.removed);
        last.position = edit.position;
        return;
    }
    if (edit.kind == last.kind && edit.kind == Kind::Delete && edit.inserted.isEmpty() && last.inserted.isEmpty()
        && edit.position == last.position) {
        last.removed += edit.removed;
        return;
    }
    // Joined but not mergeable, such as typing after a Selection removal or a non-adjacent
    // single-line run, so it is kept as a further edit of the same step.
    m_done.last().append(std::move(edit));
}

QList<UndoStack::Edit> UndoStack::takeUndo()
{
    if (m_done.isEmpty())
        return {};
    QList<Edit> step = m_done.takeLast();
    // After an undo, the next recorded edit starts a new step instead of joining an older one.
    m_separated = true;
    std::reverse(step.begin(), step.end());
    return step;
}

void UndoStack::undone(QList<Edit> step)
{
    // Back to the order made, so takeRedo hands the edits first first.
    std::reverse(step.begin(), step.end());
    m_undone.append(std::move(step));
}

QList<UndoStack::Edit> UndoStack::takeRedo()
{
    if (m_undone.isEmpty())
        return {};
    QList<Edit> step = m_undone.takeLast();
    m_separated = true;
    return step;
}

void UndoStack::redone(QList<Edit> step)
{
    for (Edit &edit : step)
        leaveInText(edit);
    m_done.append(std::move(step));
}

qsizetype UndoStack::heldCharacters() const
{
    qsizetype held = 0;
    for (const auto *side : {&m_done, &m_undone})
        for (const QList<Edit> &step : *side)
            for (const Edit &edit : step)
                held += edit.removed.size() + edit.inserted.size();
    return held;
}
