#include "clipboardtext.h"

#include "charset/charset.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// How long another program may take to hand its text over.
constexpr int kWaitMilliseconds = 5000;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The next event of `type` for `window`, or none once `deadline` has passed
// or the connection has broken.
Event waitFor(xcb_connection_t *c, uint8_t type, xcb_window_t window, const QDeadlineTimer &deadline)
{
    for (;;) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(c)) {
            Event event(raw, &std::free);
            const uint8_t kind = event->response_type & 0x7F;
            if (kind != type)
                continue;
            if (kind == XCB_SELECTION_NOTIFY
                && reinterpret_cast<xcb_selection_notify_event_t *>(raw)->requestor != window)
                continue;
            if (kind == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t *>(raw)->window != window)
                continue;
            return event;
        }
        if (xcb_connection_has_error(c) || deadline.hasExpired())
            return Event(nullptr, &std::free);
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

// Reads and deletes the property, whatever its type (which `type` tells);
// nothing on failure.
std::optional<QByteArray> takeProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t *type)
{
    QByteArray bytes;
    uint32_t offset = 0; // in 32-bit units
    for (;;) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 20),
                                   nullptr),
            &std::free);
        if (!reply)
            return std::nullopt;
        *type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        bytes.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        offset += uint32_t(length) / 4;
        if (reply->bytes_after == 0)
            break;
    }
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    return bytes;
}

// The UTF-8 text another program holds in `selection`, asked for as the
// ICCCM says, on a connection of our own so that the toolkit's own events
// are left alone.
std::optional<QByteArray> readX11Selection(const char *selectionName)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                           &xcb_disconnect);
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const xcb_atom_t selection = atom(c, selectionName);
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t property = atom(c, "BENRI_PASTE");
    const xcb_atom_t incremental = atom(c, "INCR");
    if (!selection || !utf8 || !property || !incremental)
        return std::nullopt;

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_convert_selection(c, window, selection, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    const QDeadlineTimer deadline(kWaitMilliseconds);
    const Event notified = waitFor(c, XCB_SELECTION_NOTIFY, window, deadline);
    if (!notified || reinterpret_cast<xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return std::nullopt; // no owner, or it has no UTF-8 text
    xcb_atom_t type = XCB_ATOM_NONE;
    std::optional<QByteArray> bytes = takeProperty(c, window, property, &type);
    if (!bytes || type != incremental)
        return type == utf8 ? bytes : std::nullopt;

    // In increments: each new value of the property is the next piece, and
    // an empty one ends the text.
    QByteArray text;
    for (;;) {
        Event changed(nullptr, &std::free);
        do {
            changed = waitFor(c, XCB_PROPERTY_NOTIFY, window, deadline);
        } while (changed
                 && (reinterpret_cast<xcb_property_notify_event_t *>(changed.get())->atom != property
                     || reinterpret_cast<xcb_property_notify_event_t *>(changed.get())->state != XCB_PROPERTY_NEW_VALUE));
        if (!changed)
            return std::nullopt;
        const std::optional<QByteArray> piece = takeProperty(c, window, property, &type);
        if (!piece)
            return std::nullopt;
        if (piece->isEmpty())
            return text;
        text += *piece;
    }
}

} // namespace

QString ClipboardText(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (!ours && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const std::optional<QByteArray> bytes = readX11Selection(mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD"))
            return benri::CharsetToText(*bytes, benri::CharsetChoice::UTF8);
    } else if (!ours) {
        // Elsewhere the toolkit hands over the bytes as they came.
        if (const QMimeData *data = clipboard->mimeData(mode)) {
            for (const char *format : {"text/plain;charset=utf-8", "text/plain"})
                if (data->hasFormat(QLatin1String(format)))
                    return benri::CharsetToText(data->data(QLatin1String(format)), benri::CharsetChoice::UTF8);
        }
    }
    return clipboard->text(mode);
}
