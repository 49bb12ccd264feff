#pragma once

#include <QClipboard>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;
class SelectionTransfer;
class TextEditor;

// A paste into a text control (Ctrl+V, the menus, the middle button's
// primary selection) that may arrive later: the window goes on repainting
// and taking input while another program hands the text over.
//
// The paste replaces what was selected when it was asked for, or goes in at
// the caret as it stood then, as one undo step, and the caret goes after
// it; moving the caret or the selection meanwhile does not move it. An edit
// of the control's text meanwhile (typing, deleting, undo, a drop, a
// handler writing the control) cancels it, as the control's text is the
// user's again and a late paste would land inside what they are doing; so
// does the control becoming read-only, and another paste into it. The
// pointer is busy over the control while the paste is on its way.
//
// A paste that fails changes nothing: text, selection, caret and undo stay
// as they were. One that fails after more than a moment says why (failed).
class PendingPaste : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMomentMilliseconds = 500;

    // Pastes `mode` into `editor`, shown by `widget`, over the selection
    // (or at the caret). When the text is at hand, it goes in before this
    // returns, which returns null; otherwise the paste on its way, a child
    // of `parent` that deletes itself once over. Deleting it cancels it.
    static PendingPaste *Start(QClipboard::Mode mode, TextEditor &editor, QWidget *widget, QObject *parent);
    ~PendingPaste() override;

signals:
    void failed(const QString &why);

private:
    PendingPaste(TextEditor &editor, QWidget *widget, SelectionTransfer *transfer, QObject *parent);
    void arrived();
    // The paste is given up: an edit came first.
    void cancel();
    // Lets the transfer go and gives the control its pointer back.
    void stop();

    QPointer<TextEditor> m_editor;
    QPointer<QWidget> m_widget;
    QPointer<SelectionTransfer> m_transfer;
    qsizetype m_start;
    qsizetype m_end;
    QElapsedTimer m_since;
};
