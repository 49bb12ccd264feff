/*
 * Pastes the clipboard or primary selection into a TextEditor, at once or later. Start inserts
 * text that is at hand straight away; otherwise it starts a SelectionTransfer and builds a
 * PendingPaste. That object records the selection bounds, shows a busy pointer, and listens for
 * the transfer's finished signal and for edits. An edit, or the editor turning read-only, cancels
 * the paste and lets the transfer go. When text arrives, it replaces the recorded range as one
 * undo step; a failure is reported only after kMomentMilliseconds.
 */
#include "pendingpaste.h"

#include "clipboardtext.h"
#include "selectiontransfer.h"
#include "texteditor.h"

#include <QWidget>

PendingPaste *PendingPaste::Start(QClipboard::Mode mode, TextEditor &editor, QWidget *widget, QObject *parent)
{
    if (editor.isReadOnly())
        return nullptr;
    if (!HeldByAnotherX11Program(mode)) {
        // As the toolkit's controls paste: an empty text still replaces the selection.
        const std::optional<QString> text = TextAtHand(mode);
        // An empty text with no selection would be an empty insertion, so it is skipped.
        if (text && (!text->isEmpty() || editor.hasSelection()))
            editor.insertAsStep(*text);
        return nullptr;
    }
    SelectionTransfer *transfer = SelectionTransfer::Start(mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD");
    // The transfer can end inside Start (no owner, no connection), so its outcome is checked here
    // instead of waiting for finished.
    if (transfer->outcome() != SelectionTransfer::Outcome::Pending)
        return nullptr; // nobody holds it: nothing to paste
    return new PendingPaste(editor, widget, transfer, parent);
}

// The bounds are taken now, so later caret moves leave the target range where it was.
PendingPaste::PendingPaste(TextEditor &editor, QWidget *widget, SelectionTransfer *transfer, QObject *parent)
    : QObject(parent)
    , m_editor(&editor)
    , m_widget(widget)
    , m_transfer(transfer)
    , m_start(editor.selectionStart())
    , m_end(editor.selectionEnd())
{
    m_since.start();
    connect(transfer, &SelectionTransfer::finished, this, &PendingPaste::arrived);
    // Every text change cancels, our own replace included, which is why arrived disconnects before
    // editing.
    connect(&editor, &TextEditor::textChanged, this, &PendingPaste::cancel);
    connect(&editor, &TextEditor::readOnlyChanged, this, &PendingPaste::cancel);
    widget->setCursor(Qt::BusyCursor);
}

PendingPaste::~PendingPaste()
{
    stop();
}

void PendingPaste::stop()
{
    // Abandoning also disconnects finished, so arrived never runs for a cancelled paste.
    if (m_transfer && m_transfer->outcome() == SelectionTransfer::Outcome::Pending)
        m_transfer->abandon();
    m_transfer = nullptr;
    // The pointer the control had, unless it was changed meanwhile (the
    // editor goes first when the control itself goes).
    if (m_widget && m_editor && m_widget->cursor().shape() == Qt::BusyCursor)
        m_widget->setCursor(m_editor->isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
    m_widget = nullptr;
}

void PendingPaste::cancel()
{
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    stop();
    // Deferred, as cancel runs inside a signal of the editor.
    deleteLater();
}

void PendingPaste::arrived()
{
    // Scheduled first, so every return below still ends this object.
    deleteLater();
    // Kept locally because stop() clears m_transfer; the transfer itself is deleted only later, by
    // its own end.
    SelectionTransfer *transfer = m_transfer;
    if (!m_editor || !transfer)
        return;
    // Our own edit does not cancel us.
    disconnect(m_editor, nullptr, this, nullptr);
    stop();
    switch (transfer->outcome()) {
    case SelectionTransfer::Outcome::Text: {
        TextBuffer text = transfer->takeText();
        if (!text.isEmpty() || m_end > m_start)
            m_editor->replaceAsStep(m_start, m_end - m_start, std::move(text));
        break;
    }
    case SelectionTransfer::Outcome::Failed:
        // A failure after 300 ms, for example, stays silent; one after 600 ms emits failed.
        if (m_since.elapsed() >= kMomentMilliseconds)
            emit failed(transfer->error());
        break;
    default:
        break;
    }
}
