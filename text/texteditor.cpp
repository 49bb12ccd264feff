#include "texteditor.h"

#include "textstops.h"

#include <QAccessible>
#include <QLibraryInfo>
#include <QVersionNumber>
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
    cursor = std::clamp<qsizetype>(cursor, 0, m_buffer.size());
    if (!QAccessible::isActive() || !m_owner) {
        place(cursor, cursor, Way::Put);
    } else if (m_lines == Lines::Single) {
        QAccessibleTextUpdateEvent event(m_owner, 0, old, m_buffer.text());
        QAccessible::updateAccessibility(&event);
        place(cursor, cursor, Way::Put);
    } else {
        // The plain text edit's document is emptied, then filled, and its
        // cursor told of in any case.
        announceEdit(0, old, QString());
        announceEdit(0, QString(), m_buffer.text());
        place(cursor, cursor, Way::ThroughEdit);
    }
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

std::pair<qsizetype, qsizetype> TextEditor::paragraphAround(qsizetype position) const
{
    if (m_lines == Lines::Single)
        return {0, m_buffer.size()};
    return {m_buffer.lineStart(position), m_buffer.lineEnd(position)};
}

qsizetype TextEditor::wordForward(qsizetype from) const
{
    const qsizetype end = paragraphAround(from).second;
    return from >= end ? m_buffer.pastBreak(end) : TextStops::WordForward(m_buffer, from, end);
}

qsizetype TextEditor::wordBackward(qsizetype from) const
{
    const qsizetype start = paragraphAround(from).first;
    return from <= start ? (start > 0 ? m_buffer.lineEnd(start - 1) : 0) : TextStops::WordBackward(m_buffer, from, start);
}

std::pair<qsizetype, qsizetype> TextEditor::wordAt(qsizetype position) const
{
    const auto [start, end] = paragraphAround(position);
    return TextStops::WordAt(m_buffer, position, start, end);
}

qsizetype TextEditor::snapped(qsizetype position) const
{
    return TextStops::GraphemeStart(m_buffer, std::clamp<qsizetype>(position, 0, m_buffer.size()));
}

TextEditor::Way TextEditor::wayOf(Move how)
{
    switch (how) {
    case Move::Put: return Way::Put;
    case Move::Key: return Way::Key;
    case Move::Press: return Way::Press;
    case Move::Drag: return Way::Drag;
    case Move::Release: return Way::Release;
    case Move::DoubleClick: return Way::DoubleClick;
    }
    return Way::Put;
}

void TextEditor::setCursorAndAnchor(qsizetype cursor, qsizetype anchor, Move how)
{
    place(cursor, anchor, wayOf(how));
}

void TextEditor::place(qsizetype cursor, qsizetype anchor, Way way)
{
    cursor = snapped(cursor);
    anchor = snapped(anchor);
    const qsizetype oldCursor = m_cursor;
    const qsizetype oldAnchor = m_anchor;
    m_cursor = cursor;
    m_anchor = anchor;
    if (QAccessible::isActive() && m_owner) {
        if (m_lines == Lines::Single)
            announceAsLineEdit(oldCursor, oldAnchor);
        else
            announceAsPlainTextEdit(oldCursor, oldAnchor, way);
    }
    emit cursorChanged();
}

// As the toolkit's line edit tells them: a changed selection (none is -1
// to -1) with the cursor, then the caret when nothing is selected.
void TextEditor::announceAsLineEdit(qsizetype oldCursor, qsizetype oldAnchor)
{
    const bool hadSelection = oldCursor != oldAnchor;
    if ((hadSelection || hasSelection()) && std::minmax(oldCursor, oldAnchor) != std::minmax(m_cursor, m_anchor)) {
        const bool none = !hasSelection();
        QAccessibleTextSelectionEvent event(m_owner, none ? -1 : int(selectionStart()), none ? -1 : int(selectionEnd()));
        event.setCursorPosition(int(m_cursor));
        QAccessible::updateAccessibility(&event);
    }
    if (m_cursor != oldCursor && !hasSelection())
        announceCaret();
}

void TextEditor::announceCaret()
{
    QAccessibleTextCursorEvent event(m_owner, int(m_cursor));
    QAccessible::updateAccessibility(&event);
}

namespace {

// Whether the toolkit running the program is one whose plain text edit
// tells of the caret when Select All takes it to the end.
bool CaretToldOnSelectAll()
{
    static const bool told = QLibraryInfo::version() >= QVersionNumber(6, 8);
    return told;
}

} // namespace

// As the toolkit's plain text edit tells them: the caret when it moved
// and the selection, from the anchor to the cursor, when it changed, in
// the order of the way it moved, some ways telling one of them even
// unchanged. Screen readers speak the character or line the caret reached
// and the selection whole from these.
void TextEditor::announceAsPlainTextEdit(qsizetype oldCursor, qsizetype oldAnchor, Way way)
{
    const bool moved = m_cursor != oldCursor;
    const bool hadSelection = oldCursor != oldAnchor;
    const bool changed = hadSelection != hasSelection()
        || (hasSelection() && (m_cursor != oldCursor || m_anchor != oldAnchor));
    auto selection = [this] {
        QAccessibleTextSelectionEvent event(m_owner, int(m_anchor), int(m_cursor));
        QAccessible::updateAccessibility(&event);
    };
    switch (way) {
    case Way::Put:
        if (changed)
            selection();
        if (moved)
            announceCaret();
        break;
    case Way::Key:
    case Way::Press:
    case Way::Extending:
    case Way::Drag:
        if (moved)
            announceCaret();
        if (changed || way == Way::Extending || way == Way::Drag)
            selection();
        if (way == Way::Drag && changed)
            selection();
        break;
    case Way::Release:
        if (changed)
            selection();
        selection();
        if (moved)
            announceCaret();
        break;
    case Way::DoubleClick:
        if (changed)
            selection();
        announceCaret();
        break;
    case Way::ThroughEdit:
        announceCaret();
        if (changed)
            selection();
        break;
    case Way::SelectingAll:
        if (changed)
            selection();
        // The plain text edit of Qt 6.8 tells of its caret taken to the end
        // too; that of 6.4 does not.
        if (moved && CaretToldOnSelectAll())
            announceCaret();
        break;
    }
}

void TextEditor::moveTo(qsizetype position, bool mark, Move how)
{
    position = snapped(position);
    if (position != m_cursor)
        m_undo.separate();
    const Way way = how == Move::Key && mark ? Way::Extending : wayOf(how);
    place(position, mark ? m_anchor : position, way);
}

void TextEditor::selectAll()
{
    place(m_buffer.size(), 0, Way::SelectingAll);
}

void TextEditor::deselect()
{
    setCursorAndAnchor(m_cursor, m_cursor);
}

void TextEditor::announceEdit(qsizetype position, const QString &removed, const QString &inserted)
{
    if (!QAccessible::isActive() || !m_owner)
        return;
    // A replacement is told as the line edit tells it: the removal, then
    // the insertion; in an area as one change, as the plain text edit's
    // document reports it (with the removed text itself, where it sends
    // blanks).
    if (m_lines == Lines::Multi && !removed.isEmpty() && !inserted.isEmpty()) {
        QAccessibleTextUpdateEvent event(m_owner, int(position), removed, inserted);
        QAccessible::updateAccessibility(&event);
        return;
    }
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
    const qsizetype end = position + with.size();
    place(end, end, tookCursorAlong(cursorBefore, position, length, end) ? Way::ThroughEdit : Way::Key);
}

// Whether an edit of `length` characters at `position` moved a cursor that
// stood at `before` and ends at `end`: it moved on, or it stood in what was
// removed and went back with it.
bool TextEditor::tookCursorAlong(qsizetype before, qsizetype position, qsizetype length, qsizetype end)
{
    return end != before || (length > 0 && before > position);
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
    const qsizetype end = position + size;
    place(end, end, tookCursorAlong(cursorBefore, position, length, end) ? Way::ThroughEdit : Way::Key);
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
    if (hasSelection()) {
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
        return;
    }
    to = snapped(to);
    if (to == m_cursor)
        return;
    m_undo.separate();
    if (m_lines == Lines::Single) {
        // The line edit selects to there, then deletes the selection.
        moveTo(to, true);
        replace(selectionStart(), selectionEnd() - selectionStart(), QString(), UndoStack::Kind::Selection);
    } else {
        // The plain text edit's cursor takes the word without telling, and
        // the removal carries it back.
        const qsizetype from = std::min(m_cursor, to);
        const qsizetype length = std::abs(m_cursor - to);
        m_cursor = m_anchor = to;
        replace(from, length, QString(), UndoStack::Kind::Selection);
    }
}

namespace {

// The edits of one step gathered into the one change they make together:
// [start, newEnd) of the text now stands where [start, oldEnd) stood.
struct Span
{
    qsizetype start = -1;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;

    void add(qsizetype position, qsizetype removed, qsizetype inserted)
    {
        const qsizetype end = position + removed;
        if (start < 0) {
            start = position;
            oldEnd = end;
            newEnd = position + inserted;
            return;
        }
        oldEnd += std::max<qsizetype>(0, end - newEnd);
        newEnd = std::max(newEnd, end) + inserted - removed;
        start = std::min(start, position);
    }
};

// Where an edit takes a cursor that stands at `at`, as the plain text
// edit's document moves its cursors (one at the place of an insertion
// goes after it); whether it moved.
bool carry(qsizetype &at, qsizetype position, qsizetype removed, qsizetype inserted)
{
    bool moved = false;
    if (removed > 0 && at > position) {
        at = at <= position + removed ? position : at - removed;
        moved = true;
    }
    if (inserted > 0 && at >= position) {
        at += inserted;
        moved = true;
    }
    return moved;
}

} // namespace

// A step's edits change the text one after another; the views hear of them
// once, as one change, and screen readers of each.
void TextEditor::applyStep(const QList<UndoStack::Edit> &edits, bool undoing)
{
    Span span;
    qsizetype carried = m_cursor;
    bool moved = false;
    auto each = [&](const UndoStack::Edit &e) {
        const QString &out = undoing ? e.inserted : e.removed;
        const QString &in = undoing ? e.removed : e.inserted;
        m_buffer.replace(e.position, out.size(), in);
        span.add(e.position, out.size(), in.size());
        announceEdit(e.position, out, in);
        moved |= carry(carried, e.position, out.size(), in.size());
    };
    for (const UndoStack::Edit &e : edits)
        each(e);
    emit textChanged(span.start, span.oldEnd - span.start, span.newEnd - span.start);
    // The plain text edit tells of its cursor carried by the edits, then
    // again where Undo puts it.
    if (moved && m_lines == Lines::Multi && QAccessible::isActive() && m_owner) {
        QAccessibleTextCursorEvent event(m_owner, int(carried));
        QAccessible::updateAccessibility(&event);
    }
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
    }
    applyStep(edits, true);
    // The line edit puts back the cursor and selection as they were; the
    // plain text edit's document puts the cursor after what it put back.
    const UndoStack::Edit first = edits.last();
    m_undo.undone(std::move(edits));
    if (m_lines == Lines::Single)
        place(first.cursorBefore, first.anchorBefore, Way::Key);
    else
        place(first.position + first.removed.size(), first.position + first.removed.size(), Way::Key);
}

void TextEditor::redo()
{
    if (m_readOnly)
        return;
    QList<UndoStack::Edit> edits = m_undo.takeRedo();
    if (edits.isEmpty())
        return;
    applyStep(edits, false);
    const qsizetype end = edits.last().position + edits.last().inserted.size();
    m_undo.redone(std::move(edits));
    place(end, end, Way::Key);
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
