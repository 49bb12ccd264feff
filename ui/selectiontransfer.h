#pragma once

#include "textbuffer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <utility>

class QSocketNotifier;

// The text another X11 program holds in a selection (the clipboard, the
// primary selection, a drop's), read over a connection of our own so that
// the window never waits on that program: a request that completes later.
//
// The owner is asked what it offers (TARGETS) and the best text of it is
// read: UTF8_STRING, then COMPOUND_TEXT, TEXT and STRING, each decoded as
// its type says (TextDecoder). Data of any other type, or in 16- or 32-bit
// units, is refused. A large text comes in increments (INCR, as the ICCCM
// asks), each piece decoded into the text as it arrives, so that a transfer
// holds little more than the text it builds.
//
// One bound, on silence: an owner may take as long as it likes while it
// keeps sending, but one that sends nothing for kSilenceMilliseconds is given
// up, and one whose window is destroyed (it closed, or died) ends the
// transfer at once.
//
// A transfer belongs to the application and deletes itself once it has
// ended and said so. A reader that loses interest calls abandon(): the
// transfer still runs to its end, throwing the text away, so that the owner
// never writes to a window that has gone.
class SelectionTransfer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSilenceMilliseconds = 5000;

    enum class Outcome {
        Pending,
        Text,    // takeText() has it
        Nothing, // no owner, or no text among what it offers
        Failed,  // error() says why
    };

    // Starts reading `selection` ("CLIPBOARD", "PRIMARY", "XdndSelection").
    // When the answer is known at once (no owner), outcome() has it on
    // return.
    static SelectionTransfer *Start(const char *selection);

    Outcome outcome() const { return m_outcome; }
    // The text read; the transfer keeps nothing of it.
    TextBuffer takeText() { return std::exchange(m_text, TextBuffer()); }
    // Why the transfer failed, for the user.
    QString error() const { return m_error; }

    // The reader no longer wants the text (see above).
    void abandon();
    // Waits for the end here, without the event loop, with the same bound
    // on silence: for a drop, which must have its text before it is answered.
    void waitForFinished();

signals:
    // The transfer has ended; it deletes itself when control returns to the
    // event loop.
    void finished();

private:
    enum class Step { Targets, Text, Increments };

    explicit SelectionTransfer(QObject *parent);
    ~SelectionTransfer() override;
    void begin(const char *selection);
    void readEvents();
    void handle(const void *event); // one xcb event
    void ask(uint32_t target);
    void answered(uint32_t property);
    void tryNextTarget();
    // Reads and deletes the property, decoding it into the text; false
    // when it is not text. `empty` tells whether it held nothing.
    bool takeProperty(bool *empty);
    bool startDecoding(uint32_t type, uint8_t format);
    void heard();
    void end(Outcome outcome, const QString &error = QString());

    struct Atoms;
    struct Connection;
    std::unique_ptr<Connection> m_x;
    std::unique_ptr<Atoms> m_atoms;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_silence;
    QElapsedTimer m_lastHeard;
    Step m_step = Step::Targets;
    uint32_t m_owner = 0;
    uint32_t m_window = 0;
    uint32_t m_textType = 0; // the type the owner gives its text
    QList<uint32_t> m_targets; // text targets still to ask for, best first
    struct Decoding;
    std::unique_ptr<Decoding> m_decoding;
    TextBuffer m_text;
    QString m_piece;
    Outcome m_outcome = Outcome::Pending;
    QString m_error;
    bool m_abandoned = false;
};
