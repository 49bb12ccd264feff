/*
 * Reads an X11 selection over a separate XCB connection, without blocking the event loop. begin
 * interns the atoms, finds the owner, creates a hidden window to receive the data, watches the
 * owner's window for destruction and asks for TARGETS. Socket events pass through readEvents to
 * handle, then to answered or takeProperty. The step moves from Targets to Text, and to Increments
 * when the owner sends INCR. Each event heard restarts the silence timer. end records the outcome
 * once, finishes decoding, closes the connection, schedules deletion and emits finished.
 * waitForFinished runs the same flow synchronously under the same silence bound.
 */
#include "selectiontransfer.h"

#include "charset/textdecoder.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

// XCB replies and errors are malloc'd, so they are released with std::free.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// How much of a property is read at a time, in 32-bit units: 1 MiB.
constexpr uint32_t kChunk = 1 << 18;

QString silentMessage()
{
    // Integer division: the bound is shown in whole seconds.
    return QStringLiteral("貼り付け元のプログラムが %1 秒間何も送ってこなかったため、貼り付けを中止しました")
        .arg(SelectionTransfer::kSilenceMilliseconds / 1000);
}

} // namespace

struct SelectionTransfer::Connection
{
    xcb_connection_t *c = nullptr;
    // Reset by end, which closes the socket there and then.
    ~Connection()
    {
        if (c)
            xcb_disconnect(c); // our window goes with it
    }
};

struct SelectionTransfer::Atoms
{
    xcb_atom_t selection = XCB_NONE;
    xcb_atom_t property = XCB_NONE; // where owners put what we ask for
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incremental = XCB_NONE;
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t plainUtf8 = XCB_NONE; // text/plain;charset=utf-8
    xcb_atom_t compound = XCB_NONE;
    xcb_atom_t text = XCB_NONE;
};

struct SelectionTransfer::Decoding
{
    // Created only once the owner's data type is known, and reset by end.
    explicit Decoding(benri::TextDecoder::Encoding encoding)
        : decoder(encoding)
    {
    }
    benri::TextDecoder decoder;
};

SelectionTransfer::SelectionTransfer(QObject *parent)
    : QObject(parent)
    , m_x(std::make_unique<Connection>())
    , m_atoms(std::make_unique<Atoms>())
{
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer); // never before the bound
    m_silence.setInterval(kSilenceMilliseconds);
    // Fires only after a whole interval with nothing heard, since heard() restarts it.
    connect(&m_silence, &QTimer::timeout, this, [this] { end(Outcome::Failed, silentMessage()); });
}

SelectionTransfer::~SelectionTransfer() = default;

SelectionTransfer *SelectionTransfer::Start(const char *selection)
{
    // The application's, so that none is left behind at exit.
    auto *transfer = new SelectionTransfer(QCoreApplication::instance());
    // begin may already have ended the transfer; callers check outcome() rather than rely on
    // finished alone.
    transfer->begin(selection);
    return transfer;
}

void SelectionTransfer::begin(const char *selection)
{
    // A null display name takes the DISPLAY environment variable; the socket is ours, apart from
    // the toolkit's.
    xcb_connection_t *c = m_x->c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_connection_has_error(c) ? nullptr : xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) {
        end(Outcome::Failed, QStringLiteral("X サーバーに接続できなかったため、貼り付けられませんでした"));
        return;
    }
    struct Name
    {
        xcb_atom_t *atom;
        const char *name;
    };
    const Name names[] = {
        {&m_atoms->selection, selection},   {&m_atoms->property, "BENRI_PASTE"},
        {&m_atoms->targets, "TARGETS"},     {&m_atoms->incremental, "INCR"},
        {&m_atoms->utf8, "UTF8_STRING"},    {&m_atoms->plainUtf8, "text/plain;charset=utf-8"},
        {&m_atoms->compound, "COMPOUND_TEXT"}, {&m_atoms->text, "TEXT"},
    };
    // All intern requests go out before any reply is awaited: one round trip instead of eight.
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i].name)), names[i].name);
    for (size_t i = 0; i < std::size(names); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
        *names[i].atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_atoms->selection), nullptr), &std::free);
    // With no owner, or no atom for our property, there is nothing to ask for.
    if (!owner || owner->owner == XCB_NONE || m_atoms->property == XCB_NONE) {
        end(Outcome::Nothing);
        return;
    }
    m_owner = owner->owner;

    // Our window, told when the owner changes the property on it; and the
    // owner's, watched for its end.
    m_window = xcb_generate_id(c);
    const uint32_t ours = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An unmapped 1x1 input-only child of the root, serving only as the requestor whose property
    // the owner writes.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ours);
    const uint32_t theirs = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // A checked request forces a round trip; an error means the owner's window no longer exists.
    if (const Reply<xcb_generic_error_t> gone(
            xcb_request_check(c, xcb_change_window_attributes_checked(c, m_owner, XCB_CW_EVENT_MASK, &theirs)),
            &std::free);
        gone) {
        end(Outcome::Failed, QStringLiteral("貼り付け元のプログラムが終了していたため、貼り付けられませんでした"));
        return;
    }

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SelectionTransfer::readEvents);
    // The silence clock starts with the first request.
    heard();
    m_step = Step::Targets;
    ask(m_atoms->targets);
    // Events the replies above brought in are read from the queue, not
    // the socket.
    QMetaObject::invokeMethod(this, &SelectionTransfer::readEvents, Qt::QueuedConnection);
}

void SelectionTransfer::ask(uint32_t target)
{
    // The owner converts the selection into our property and answers with a SelectionNotify.
    xcb_convert_selection(m_x->c, m_window, m_atoms->selection, target, m_atoms->property, XCB_CURRENT_TIME);
    xcb_flush(m_x->c);
}

void SelectionTransfer::heard()
{
    m_lastHeard.start();
    m_silence.start();
}

void SelectionTransfer::readEvents()
{
    // After end the connection is gone, so no event may be read from it.
    if (m_outcome != Outcome::Pending)
        return;
    xcb_connection_t *c = m_x->c;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
        const Reply<xcb_generic_event_t> event(raw, &std::free);
        handle(event.get());
        // handle may have ended the transfer and reset the connection; polling again would use a
        // freed connection.
        if (m_outcome != Outcome::Pending)
            return;
    }
    // xcb_poll_for_event also returns null on a broken connection; this check tells that apart
    // from an empty queue.
    if (xcb_connection_has_error(c))
        end(Outcome::Failed, QStringLiteral("X サーバーとの接続が切れたため、貼り付けられませんでした"));
}

void SelectionTransfer::handle(const void *raw)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(raw);
    // The high bit marks events sent with SendEvent, which is how owners send SelectionNotify;
    // masking it lets those match.
    switch (event->response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY: {
        const auto *notify = static_cast<const xcb_selection_notify_event_t *>(raw);
        if (notify->requestor != m_window || notify->selection != m_atoms->selection || m_step == Step::Increments)
            return;
        heard();
        answered(notify->property);
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *changed = static_cast<const xcb_property_notify_event_t *>(raw);
        // Our own deleting reads produce PropertyDelete notifications; only a new value counts as
        // the next piece.
        if (m_step != Step::Increments || changed->window != m_window || changed->atom != m_atoms->property
            || changed->state != XCB_PROPERTY_NEW_VALUE)
            return;
        // The next piece; an empty one ends the text.
        heard();
        bool empty = false;
        if (!takeProperty(&empty))
            end(Outcome::Failed, QStringLiteral("貼り付け元のプログラムから届いたデータがテキストではないため、貼り付けませんでした"));
        else if (empty)
            end(Outcome::Text);
        return;
    }
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t *>(raw)->window == m_owner)
            end(Outcome::Failed, QStringLiteral("貼り付け元のプログラムが途中で終了したため、貼り付けられませんでした"));
        return;
    default:
        return;
    }
}

void SelectionTransfer::answered(uint32_t property)
{
    xcb_connection_t *c = m_x->c;
    if (m_step == Step::Targets) {
        m_targets.clear();
        if (property == XCB_NONE) {
            // An owner that does not say what it offers is asked for each
            // text in turn.
            m_targets = {m_atoms->utf8, m_atoms->compound, XCB_ATOM_STRING};
        } else {
            const Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 1, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                       nullptr),
                &std::free);
            if (reply && reply->format == 32 && (reply->type == XCB_ATOM_ATOM || reply->type == m_atoms->targets)) {
                const auto *offered = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
                // The length is in bytes; each atom takes four.
                const int count = xcb_get_property_value_length(reply.get()) / 4;
                // Order of preference: every offered one is kept, and they are tried in turn.
                const xcb_atom_t best[] = {m_atoms->utf8, m_atoms->plainUtf8, m_atoms->compound, m_atoms->text,
                                           XCB_ATOM_STRING};
                for (const xcb_atom_t target : best)
                    if (target != XCB_NONE && std::find(offered, offered + count, target) != offered + count)
                        m_targets.append(target);
            }
        }
        tryNextTarget();
        return;
    }
    // The text itself, or INCR: it comes in pieces.
    if (property == XCB_NONE) {
        // When the list runs out, tryNextTarget ends with Nothing, not Failed.
        tryNextTarget(); // refused: the next text it offers, if any
        return;
    }
    bool empty = false;
    if (!takeProperty(&empty)) {
        end(Outcome::Failed, QStringLiteral("貼り付け元のプログラムから届いたデータがテキストではないため、貼り付けませんでした"));
        return;
    }
    // A plain answer is complete after one read; after INCR, takeProperty has switched the step to
    // Increments.
    if (m_step == Step::Text)
        end(Outcome::Text);
    // Otherwise the increments have begun: the property was deleted, and
    // the owner answers that with the first piece.
}

void SelectionTransfer::tryNextTarget()
{
    if (m_targets.isEmpty()) {
        end(Outcome::Nothing);
        return;
    }
    m_step = Step::Text;
    ask(m_targets.takeFirst());
}

bool SelectionTransfer::startDecoding(uint32_t type, uint8_t format)
{
    if (format != 8)
        return false;
    using Encoding = benri::TextDecoder::Encoding;
    Encoding encoding;
    if (type == m_atoms->utf8 || type == m_atoms->plainUtf8)
        encoding = Encoding::Utf8;
    else if (type == m_atoms->compound)
        encoding = Encoding::CompoundText;
    else if (type == XCB_ATOM_STRING || type == m_atoms->text)
        encoding = Encoding::Latin1;
    else
        return false;
    // Remembered so that every later INCR piece must carry the same type.
    m_textType = type;
    m_decoding = std::make_unique<Decoding>(encoding);
    return true;
}

bool SelectionTransfer::takeProperty(bool *empty)
{
    xcb_connection_t *c = m_x->c;
    *empty = true;
    // Counted in 32-bit units, as xcb_get_property's offset is.
    uint32_t offset = 0;
    for (;;) {
        // Deleted with the read that reaches its end.
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 1, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, offset, kChunk), nullptr),
            &std::free);
        if (!reply)
            return false;
        if (offset == 0) {
            // The INCR value (a size hint) is not read. The deleting read itself tells the owner
            // to start, and the flush sends that at once.
            if (m_step == Step::Text && reply->type == m_atoms->incremental) {
                m_step = Step::Increments;
                *empty = false;
                xcb_flush(c);
                return true;
            }
            // Once decoding has begun, a non-empty piece must keep the type; an empty final piece
            // may carry any type.
            const bool sameText = m_decoding && reply->type == m_textType && reply->format == 8;
            const bool emptyPiece = m_decoding && xcb_get_property_value_length(reply.get()) == 0;
            if (!sameText && !emptyPiece && (m_decoding || !startDecoding(reply->type, reply->format)))
                return false;
        }
        const int length = xcb_get_property_value_length(reply.get());
        if (length > 0) {
            *empty = false;
            // An abandoned transfer still reads and deletes each piece, so the owner can finish,
            // but it keeps nothing.
            if (!m_abandoned) {
                // m_piece is reused as scratch output for each feed.
                m_piece.truncate(0);
                m_decoding->decoder.feed(
                    QByteArrayView(static_cast<const char *>(xcb_get_property_value(reply.get())), length), m_piece);
                m_text.append(m_piece);
            }
        }
        // Bytes to units: a full 1 MiB read adds 262144, that is kChunk.
        offset += uint32_t(length) / 4;
        if (reply->bytes_after == 0)
            break;
    }
    xcb_flush(c);
    if (m_step == Step::Text && *empty && !m_decoding)
        return false; // nothing at all, of no type
    return true;
}

void SelectionTransfer::abandon()
{
    // The transfer keeps running to its end; only its text and its listeners are dropped.
    m_abandoned = true;
    m_text = TextBuffer();
    m_piece = QString();
    disconnect(this, &SelectionTransfer::finished, nullptr, nullptr);
}

void SelectionTransfer::waitForFinished()
{
    while (m_outcome == Outcome::Pending) {
        // Events already in the queue are taken before the socket is polled, since poll sees only
        // unread bytes.
        readEvents();
        if (m_outcome != Outcome::Pending)
            break;
        // The time left is measured from the last event heard, so each piece restarts the bound,
        // as the timer does.
        const qint64 left = kSilenceMilliseconds - m_lastHeard.elapsed();
        if (left <= 0) {
            end(Outcome::Failed, silentMessage());
            break;
        }
        pollfd descriptor{xcb_get_file_descriptor(m_x->c), POLLIN, 0};
        ::poll(&descriptor, 1, int(left));
    }
}

void SelectionTransfer::end(Outcome outcome, const QString &error)
{
    // Only the first end counts; a later timeout or owner death is ignored.
    if (m_outcome != Outcome::Pending)
        return;
    // Lets the decoder emit what it still holds at the end of the data.
    if (outcome == Outcome::Text && m_decoding && !m_abandoned) {
        m_piece.truncate(0);
        m_decoding->decoder.finish(m_piece);
        m_text.append(m_piece);
    }
    if (outcome != Outcome::Text || m_abandoned)
        m_text = TextBuffer();
    m_piece = QString();
    m_decoding.reset();
    m_outcome = outcome;
    m_error = error;
    m_silence.stop();
    delete m_notifier;
    m_notifier = nullptr;
    // Closing the connection makes the server destroy our window.
    m_x.reset();
    // Deletion is deferred, so finished handlers can still call takeText.
    deleteLater();
    emit finished();
}
