#pragma once

#include "textbuffer.h"
#include "undostack.h"

#include <QInputMethodEvent>
#include <QList>
#include <QObject>
#include <QTextLayout>
#include <QVariant>
#include <optional>

// The editing model of a text control, without a widget: the text, the
// cursor and the anchor of the selection, what an input method is composing,
// the edit commands and their undo. It tells the views of every change (by
// signals), and tells screen readers and input methods what the toolkit's
// own controls tell them: the accessibility events go out in the name of
// `owner`, the control that shows this text, as the line edit sends them
// for a single line and as the plain text edit sends them for many.
//
// Positions count UTF-16 units. The cursor and the anchor stand only on
// grapheme boundaries (never inside an accented letter, an emoji sequence
// or a CRLF), whatever puts them there.
class TextEditor : public QObject
{
    Q_OBJECT
public:
    enum class Lines { Single, Multi };

    struct Preedit
    {
        QString text;
        int cursor = 0;          // within the text
        bool cursorShown = true; // the input method may hide the caret
        QList<QTextLayout::FormatRange> formats; // from the start of the text

        // The input method's own look for each clause, placed at `at` in a
        // layout; underlined whole when it gives none.
        QList<QTextLayout::FormatRange> formatsAt(int at) const;
    };

    TextEditor(Lines lines, QObject *owner);

    const TextBuffer &buffer() const { return m_buffer; }
    QString text() const { return m_buffer.text(); }
    qsizetype size() const { return m_buffer.size(); }
    Lines lines() const { return m_lines; }

    // ---- words and paragraphs ----
    // The paragraph holding `position`: all the text of a single-line
    // editor (its line breaks are characters like any other), the line
    // without its break in a multi-line one. Word moves and word selections
    // keep within it.
    std::pair<qsizetype, qsizetype> paragraphAround(qsizetype position) const;
    // Where Ctrl+Right and Ctrl+Left (and the word deletions) go from
    // `from`: the next or previous word edge in its paragraph, and over a
    // paragraph's end (a line break) as one step.
    qsizetype wordForward(qsizetype from) const;
    qsizetype wordBackward(qsizetype from) const;
    // The word (or the run of space or punctuation) under `position`, as a
    // double click selects it.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype position) const;

    // Replaces the whole text, puts the cursor at `cursor` and forgets the
    // undo history.
    void setText(const QString &text, qsizetype cursor);
    // The same with a text built elsewhere (a press's result as it was
    // made), its blocks moved in uncopied.
    void setText(TextBuffer &&text, qsizetype cursor);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // ---- cursor and selection ----
    qsizetype cursor() const { return m_cursor; }
    qsizetype anchor() const { return m_anchor; }
    bool hasSelection() const { return m_cursor != m_anchor; }
    qsizetype selectionStart() const { return std::min(m_cursor, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_cursor, m_anchor); }
    QString selectedText() const;
    // How the cursor comes to a place. The plain text edit tells screen
    // readers of each way in an order of its own, and an area tells them
    // the same (a field tells them as the line edit, whatever the way).
    enum class Move {
        Put,         // by the program or a screen reader: the selection, then the caret
        Key,         // by a key: the caret, then the selection (after a key
                     // that extends it, even when it did not change)
        Press,       // by a mouse press: the caret, then the selection
        Drag,        // by the mouse held down: the caret, the selection, and the
                     // selection again
        Release,     // the button let go: the selection, then the caret
        DoubleClick, // a word selected: the selection, then the caret, even unmoved
    };
    // Both ends, put on grapheme boundaries.
    void setCursorAndAnchor(qsizetype cursor, qsizetype anchor, Move how = Move::Put);
    // The cursor to `position`, the anchor staying when `mark` is set; a
    // move ends a run of typing for Undo.
    void moveTo(qsizetype position, bool mark, Move how = Move::Key);
    void selectAll();
    void deselect();

    // ---- editing; nothing happens in a read-only text ----
    // Replaces the selection (or inserts at the cursor) as typed.
    void insertTyped(const QString &text);
    // Replaces the selection with `text` as one step of its own (a paste, a drop).
    void insertAsStep(const QString &text);
    // Replaces `length` characters at `position` with the whole of `text`
    // as one step of its own (a paste that arrived a piece at a time), its
    // blocks moved in uncopied; the cursor goes after it.
    void replaceAsStep(qsizetype position, qsizetype length, TextBuffer &&text);
    // The whole text goes as one step of its own, read-only or not (a
    // program clearing a field); Undo brings it back selected.
    void clearAsStep();
    // The selection, or the code point before the cursor (a whole CRLF).
    void backspace();
    // The selection, or the grapheme after the cursor.
    void deleteForward();
    // Deletes from the cursor to `to` (a word's edge) unless a selection is
    // there, which goes instead.
    void deleteTo(qsizetype to);
    void undo();
    void redo();
    bool canUndo() const { return !m_readOnly && m_undo.canUndo(); }
    bool canRedo() const { return !m_readOnly && m_undo.canRedo(); }
    // What the history keeps, in characters.
    qsizetype undoHeld() const { return m_undo.heldCharacters(); }

    // ---- input methods ----
    const Preedit &preedit() const { return m_preedit; }
    bool isComposing() const { return !m_preedit.text.isEmpty(); }
    void inputMethodEvent(const QInputMethodEvent &event);
    // What is being composed goes into the text where it stands, as typed.
    void commitPreedit();
    // What is being composed is held aside (no longer shown) while the input
    // method is asked to end it: the commit it sends then goes where the
    // composition stood, once, whatever moved the cursor meanwhile.
    void holdPreedit();
    bool isHoldingPreedit() const { return m_held.has_value(); }
    // The input method sent nothing: what was held goes in as it was.
    void commitHeld();
    // The answers about the text. Around a long text an input method sees
    // a stretch of it around the cursor, with positions within that stretch.
    // The rectangles are the views'; they are not answered here.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

signals:
    // `removed` characters at `position` were replaced by `inserted` ones:
    // once for each edit, and once for an undo or redo step however many
    // edits it makes. Sent before the cursor moves to the end of the change.
    void textChanged(qsizetype position, qsizetype removed, qsizetype inserted);
    void cursorChanged();
    void preeditChanged();
    void readOnlyChanged();

private:
    struct Held
    {
        QString text;
        qsizetype position = 0;
    };
    // The ways of Move, and those only the editor knows.
    enum class Way {
        Put,
        Key,
        Press,
        Drag,
        Release,
        DoubleClick,
        Extending,    // a key that extends the selection
        ThroughEdit,  // an edit took it along
        SelectingAll,
    };
    static Way wayOf(Move how);
    void place(qsizetype cursor, qsizetype anchor, Way way);
    void announceAsLineEdit(qsizetype oldCursor, qsizetype oldAnchor);
    void announceAsPlainTextEdit(qsizetype oldCursor, qsizetype oldAnchor, Way way);
    void announceCaret();
    // Makes the edits of an undo step again (or takes them back).
    void applyStep(const QList<UndoStack::Edit> &edits, bool undoing);
    static bool tookCursorAlong(qsizetype before, qsizetype position, qsizetype length, qsizetype end);
    void insertHeld(const Held &held);
    // After the whole text was replaced: tells the views and screen readers,
    // forgets the history and places the cursor.
    void replacedWhole(qsizetype oldSize, const QString &old, qsizetype cursor);
    void replace(qsizetype position, qsizetype length, const QString &with, UndoStack::Kind kind);
    void apply(qsizetype position, qsizetype length, const QString &with);
    void announceEdit(qsizetype position, const QString &removed, const QString &inserted);
    qsizetype snapped(qsizetype position) const;
    qsizetype surroundingStart() const;
    qsizetype surroundingEnd() const;

    TextBuffer m_buffer;
    Lines m_lines;
    QObject *m_owner;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    Preedit m_preedit;
    std::optional<Held> m_held;
    UndoStack m_undo;
    bool m_readOnly = false;
};
