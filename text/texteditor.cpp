#include "texteditor.h"

#include "textstops.h"

#include <QAccessible>
#include <QTextCharFormat>
#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype kSurrounding = 1024; // characters shown to input methods on each side of the cursor

} // namespace

QList<QTextLayout::FormatRange> TextEditor::Preedit::formatsAt(int at) const
{
    QList<QTextLayout::FormatRange> placed;
    if (formats.isEmpty()) {
        QTextLayout::FormatRange underline;
        underline.start = at;
        underline.length = int(text.size());
        underline.format.setFontUnderline(true);
        placed.append(underline);
    }
    for (QTextLayout::FormatRange clause : formats) {
        clause.start += at;
        placed.append(clause);
    }
    return placed;
}

TextEditor::TextEditor(Lines lines, QObject *owner)
    : QObject(owner)
    , m_lines(lines)
    , m_owner(owner)
    , m_undo(lines == Lines::Single ? UndoStack::Grouping::SingleLine : UndoStack::Grouping::MultiLine)
{
}

void TextEditor::setText(const QString &text, qsizetype cursor)
{
    const qsizetype oldSize = m_buffer.size();
    const QString old = QAccessible::isActive() && m_owner ? m_buffer.text() : QString();
    m_buffer.setText(text); // the old text goes first
    replacedWhole(oldSize, old, cursor);
}

void TextEditor::setText(TextBuffer &&text, qsizetype cursor)
{
    const qsizetype oldSize = m_buffer.size();
    const QString old = QAccessible::isActive() && m_owner ? m_buffer.text() : QString();
    m_buffer = std::move(text);
    text = TextBuffer();
    replacedWhole(oldSize, old, cursor);
}

void TextEditor::replacedWhole(qsizetype oldSize, const QString &old, qsizetype cursor)
{
    m_preedit = Preedit();
    m_undo.clear();
    emit textChanged(0, oldSize, m_buffer.size());
    if (QAccessible::isActive() && m_owner) {
        QAccessibleTextUpdateEvent event(m_owner, 0, old, m_buffer.text());
        QAccessible::updateAccessibility(&event);
    }
    cursor = std::clamp<qsizetype>(cursor, 0, m_buffer.size());
    setCursorAndAnchor(cursor, cursor);
}

void TextEditor::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (QAccessible::isActive() && m_owner) {
        QAccessible::State changed;
        changed.readOnly = true;
        QAccessibleStateChangeEvent event(m_owner, changed);
        QAccessible::updateAccessibility(&event);
    }
    emit readOnlyChanged();
}

QString TextEditor::selectedText() const
{
    return m_buffer.mid(selectionStart(), selectionEnd() - selectionStart());
}

qsizetype TextEditor::snapped(qsizetype position) const
{
    return TextStops::GraphemeStart(m_buffer, std::clamp<qsizetype>(position, 0, m_buffer.size()));
}

void TextEditor::setCursorAndAnchor(qsizetype cursor, qsizetype anchor)
{
    cursor = snapped(cursor);
    anchor = snapped(anchor);
    const qsizetype oldCursor = m_cursor;
    const qsizetype oldAnchor = m_anchor;
    m_cursor = cursor;
    m_anchor = anchor;
    const bool hadSelection = oldCursor != oldAnchor;
    const bool selectionChanged = (hadSelection || hasSelection())
        && std::minmax(oldCursor, oldAnchor) != std::minmax(cursor, anchor);
    if (QAccessible::isActive() && m_owner) {
        // As the toolkit's line edit tells them: a changed selection (none
        // is -1 to -1) with the cursor, then the caret when nothing is selected.
        if (selectionChanged) {
            const bool none = !hasSelection();
            QAccessibleTextSelectionEvent event(m_owner, none ? -1 : int(selectionStart()),
                                                none ? -1 : int(selectionEnd()));
            event.setCursorPosition(int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
        if (cursor != oldCursor && !hasSelection()) {
            QAccessibleTextCursorEvent event(m_owner, int(m_cursor));
            QAccessible::updateAccessibility(&event);
        }
    }
    emit cursorChanged();
}

void TextEditor::moveTo(qsizetype position, bool mark)
{
    position = snapped(position);
    if (position != m_cursor)
        m_undo.separate();
    setCursorAndAnchor(position, mark ? m_anchor : position);
}

void TextEditor::selectAll()
{
    setCursorAndAnchor(m_buffer.size(), 0);
}

void TextEditor::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
}

void TextEditor::announceEdit(qsizetype position, const QString &removed, const QString &inserted)
{
    if (!QAccessible::isActive() || !m_owner)
        return;
    // A replacement is told as the removal, then the insertion.
    if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(m_owner, int(position), removed);
        QAccessible::updateAccessibility(&event);
    }
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(m_owner, int(position), inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TextEditor::apply(qsizetype position, qsizetype length, const QString &with)
{
    m_buffer.replace(position, length, with);
    emit textChanged(position, length, with.size());
}

// Replaces `length` characters at `position` with `with`, as one edit for
// the views and screen readers; Undo hears of a removal that comes first
// (a selection being typed over) as an edit of its own, so that it groups
// as the toolkit's controls group it.
void TextEditor::replace(qsizetype position, qsizetype length, const QString &with, UndoStack::Kind kind)
{
    const QString removed = m_buffer.mid(position, length);
    const qsizetype cursorBefore = m_cursor;
    const qsizetype anchorBefore = m_anchor;
    apply(position, length, with);
    announceEdit(position, removed, with);
    if (kind == UndoStack::Kind::Typing && !removed.isEmpty()) {
        m_undo.record({position, removed, QString(), UndoStack::Kind::Selection, cursorBefore, anchorBefore});
        if (!with.isEmpty())
            m_undo.record({position, QString(), with, UndoStack::Kind::Typing, position, position});
    } else {
        m_undo.record({position, removed, with, kind, cursorBefore, anchorBefore});
    }
    setCursorAndAnchor(position + with.size(), position + with.size());
}

void TextEditor::insertTyped(const QString &text)
{
    if (m_readOnly || (text.isEmpty() && !hasSelection()))
        return;
    replace(selectionStart(), selectionEnd() - selectionStart(), text, UndoStack::Kind::Typing);
}

void TextEditor::insertAsStep(const QString &text)
{
    if (m_readOnly || (text.isEmpty() && !hasSelection()))
        return;
    m_undo.separate();
    replace(selectionStart(), selectionEnd() - selectionStart(), text, UndoStack::Kind::Other);
    m_undo.separate();
}

void TextEditor::replaceAsStep(qsizetype position, qsizetype length, TextBuffer &&text)
{
    position = std::clamp<qsizetype>(position, 0, m_buffer.size());
    length = std::clamp<qsizetype>(length, 0, m_buffer.size() - position);
    if (m_readOnly || (text.isEmpty() && length == 0))
        return;
    const qsizetype size = text.size();
    const QString removed = m_buffer.mid(position, length);
    // Only screen readers are told the inserted text itself.
    const QString inserted = QAccessible::isActive() && m_owner ? text.text() : QString();
    const qsizetype cursorBefore = m_cursor;
    const qsizetype anchorBefore = m_anchor;
    m_buffer.replace(position, length, std::move(text));
    emit textChanged(position, length, size);
    announceEdit(position, removed, inserted);
    m_undo.separate();
    UndoStack::Edit edit{position, removed, QString(), UndoStack::Kind::Other, cursorBefore, anchorBefore};
    edit.leftInText = size;
    m_undo.record(std::move(edit));
    m_undo.separate();
    setCursorAndAnchor(position + size, position + size);
}

void TextEditor::clearAsStep()
{
    if (m_buffer.isEmpty())
        return;
    setCursorAndAnchor(m_buffer.size(), 0);
    m_undo.separate();
    replace(0, m_buffer.size(), QString(), UndoStack::Kind::Other);
    m_undo.separate();
}

void TextEditor::backspace()
{
    if (m_readOnly)
        return;
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
        return;
    }
    if (m_cursor == 0)
        return;
    // One code point, as the toolkit's controls take (an accent goes
    // alone); a line break goes whole, CRLF included.
    qsizetype from = TextStops::PreviousCodePoint(m_buffer, m_cursor);
    if (from > 0 && m_buffer.at(from) == u'\n' && m_buffer.at(from - 1) == u'\r')
        --from;
    replace(from, m_cursor - from, QString(), UndoStack::Kind::Backspace);
}

void TextEditor::deleteForward()
{
    if (m_readOnly)
        return;
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
        return;
    }
    if (m_cursor < m_buffer.size())
        replace(m_cursor, TextStops::NextGrapheme(m_buffer, m_cursor) - m_cursor, QString(), UndoStack::Kind::Delete);
}

void TextEditor::deleteTo(qsizetype to)
{
    if (m_readOnly)
        return;
    if (!hasSelection())
        moveTo(to, true);
    if (hasSelection())
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
}

void TextEditor::undo()
{
    if (m_readOnly)
        return;
    QList<UndoStack::Edit> edits = m_undo.takeUndo();
    if (edits.isEmpty())
        return;
    for (UndoStack::Edit &e : edits) {
        if (e.leftInText > 0) {
            e.inserted = m_buffer.mid(e.position, e.leftInText);
            e.leftInText = 0;
        }
        apply(e.position, e.inserted.size(), e.removed);
        announceEdit(e.position, e.inserted, e.removed);
    }
    // The line edit puts back the cursor and selection as they were; the
    // plain text edit's document puts the cursor after what it put back.
    const UndoStack::Edit first = edits.last();
    m_undo.undone(std::move(edits));
    if (m_lines == Lines::Single)
        setCursorAndAnchor(first.cursorBefore, first.anchorBefore);
    else
        setCursorAndAnchor(first.position + first.removed.size(), first.position + first.removed.size());
}

void TextEditor::redo()
{
    if (m_readOnly)
        return;
    QList<UndoStack::Edit> edits = m_undo.takeRedo();
    if (edits.isEmpty())
        return;
    for (const UndoStack::Edit &e : edits) {
        apply(e.position, e.removed.size(), e.inserted);
        announceEdit(e.position, e.removed, e.inserted);
    }
    const qsizetype end = edits.last().position + edits.last().inserted.size();
    m_undo.redone(std::move(edits));
    setCursorAndAnchor(end, end);
}

// ---- input methods ----------------------------------------------------------

void TextEditor::inputMethodEvent(const QInputMethodEvent &event)
{
    if (m_readOnly)
        return;
    if (m_held) {
        // The commit an input method sends when it was asked to end the
        // composition goes where the composition stood.
        const Held held = *std::exchange(m_held, std::nullopt);
        if (event.preeditString().isEmpty() && event.commitString() == held.text && event.replacementLength() == 0) {
            insertHeld(held);
            return;
        }
        insertHeld(held);
    }
    // In the order the toolkit's line edit takes them: the selection goes
    // when input arrives, then the replacement (reconversion), the commit,
    // a selection the input method asks for, and the new preedit.
    const QString commit = event.commitString();
    const bool input = !commit.isEmpty() || event.preeditString() != m_preedit.text || event.replacementLength() > 0;
    if (input && hasSelection())
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
    qsizetype after = m_cursor; // where the cursor ends when nothing is committed
    if (event.replacementStart() <= 0)
        after += commit.size() - std::min<qsizetype>(-event.replacementStart(), event.replacementLength());
    const qsizetype at = std::clamp<qsizetype>(m_cursor + event.replacementStart(), 0, m_buffer.size());
    const qsizetype length = std::clamp<qsizetype>(event.replacementLength(), 0, m_buffer.size() - at);
    if (length > 0 || !commit.isEmpty())
        replace(at, length, commit, UndoStack::Kind::Typing);
    if (commit.isEmpty()) {
        // Only the cursor moves, as in the line edit: an event that brings
        // nothing keeps the selection (a reconversion is about to replace it).
        after = std::clamp<qsizetype>(after, 0, m_buffer.size());
        if (after != m_cursor)
            setCursorAndAnchor(after, after);
    }
    for (const QInputMethodEvent::Attribute &a : event.attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        const qsizetype cursor = commit.isEmpty() ? std::clamp<qsizetype>(a.start + a.length, 0, m_buffer.size()) : m_cursor;
        setCursorAndAnchor(cursor, a.length ? std::clamp<qsizetype>(a.start, 0, m_buffer.size()) : cursor);
    }

    m_preedit.text = event.preeditString();
    m_preedit.cursor = int(m_preedit.text.size());
    m_preedit.cursorShown = true;
    m_preedit.formats.clear();
    for (const QInputMethodEvent::Attribute &a : event.attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_preedit.cursor = std::clamp(a.start, 0, int(m_preedit.text.size()));
            m_preedit.cursorShown = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (format.isValid() && a.length > 0)
                m_preedit.formats.append({a.start, a.length, format});
        }
    }
    emit preeditChanged();
}

void TextEditor::holdPreedit()
{
    if (m_preedit.text.isEmpty())
        return;
    m_held = Held{m_preedit.text, m_cursor};
    m_preedit = Preedit();
    emit preeditChanged();
}

void TextEditor::commitHeld()
{
    if (m_held)
        insertHeld(*std::exchange(m_held, std::nullopt));
}

void TextEditor::insertHeld(const Held &held)
{
    if (m_readOnly)
        return;
    const qsizetype at = std::min(held.position, m_buffer.size());
    const qsizetype cursor = m_cursor >= at ? m_cursor + held.text.size() : m_cursor;
    const qsizetype anchor = m_anchor >= at ? m_anchor + held.text.size() : m_anchor;
    // A step of its own: the cursor has usually moved since.
    m_undo.separate();
    replace(at, 0, held.text, UndoStack::Kind::Typing);
    m_undo.separate();
    setCursorAndAnchor(cursor, anchor);
}

void TextEditor::commitPreedit()
{
    if (m_preedit.text.isEmpty())
        return;
    const QString composed = m_preedit.text;
    m_preedit = Preedit();
    emit preeditChanged();
    if (!m_readOnly)
        replace(m_cursor, 0, composed, UndoStack::Kind::Typing);
}

qsizetype TextEditor::surroundingStart() const
{
    return TextStops::GraphemeStart(m_buffer, m_cursor - kSurrounding);
}

qsizetype TextEditor::surroundingEnd() const
{
    return TextStops::GraphemeStart(m_buffer, m_cursor + kSurrounding);
}

QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImReadOnly:
        return m_readOnly;
    case Qt::ImAbsolutePosition:
        return int(m_cursor);
    case Qt::ImSurroundingText:
        return m_buffer.mid(surroundingStart(), surroundingEnd() - surroundingStart());
    case Qt::ImCursorPosition:
        return int(m_cursor - surroundingStart());
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_anchor, surroundingStart(), surroundingEnd()) - surroundingStart());
    case Qt::ImCurrentSelection: {
        const qsizetype from = std::max(selectionStart(), surroundingStart());
        const qsizetype to = std::min(selectionEnd(), surroundingEnd());
        return hasSelection() ? m_buffer.mid(from, std::max<qsizetype>(0, to - from)) : QString();
    }
    case Qt::ImTextBeforeCursor:
        return m_buffer.mid(surroundingStart(), m_cursor - surroundingStart());
    case Qt::ImTextAfterCursor:
        return m_buffer.mid(m_cursor, surroundingEnd() - m_cursor);
    default:
        return {};
    }
}
