/* A selection owner that behaves as some real programs do, for the paste
 * tests: it takes the X11 selection named on its command line and answers
 * (or fails to answer) requests for it as told.
 *
 *   selectionowner MODE SELECTION FILE [PIECE [MILLISECONDS]]
 *
 * FILE holds the text as UTF-8. MODE is one of:
 *   utf8      answers UTF8_STRING, in increments of PIECE bytes (4096 by
 *             default) when the text is larger, a piece every MILLISECONDS;
 *   silent    never answers anything, as a stalled remote-desktop bridge;
 *   stall     answers, then stops after the first piece of the increments;
 *   die       answers, then exits in the middle of the increments
 *             (MILLISECONDS after its first piece was read);
 *   compound  offers only COMPOUND_TEXT, made by Xlib from the text as an
 *             old program makes it (in the C.UTF-8 locale);
 *   integer   answers UTF8_STRING with type INTEGER, format 32, [1, 2, 3];
 *   utf16     answers UTF8_STRING with the bytes in 16-bit units;
 *   drag      drags the text onto the window WINDOW at X,Y (given instead of
 *             PIECE and MILLISECONDS, as "WINDOW X Y"), offering UTF8_STRING
 *             alone, and serves it from the drop's selection.
 *
 * It prints "ready" once it owns the selection (for drag: once it has
 * dropped) and exits when it loses it, or after the drag has finished.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

static xcb_connection_t *c;
static xcb_window_t window;

static xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    free(reply);
    return a;
}

static char *readFile(const char *path, size_t *size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    size_t capacity = 1 << 16;
    char *data = malloc(capacity);
    *size = 0;
    size_t got;
    while ((got = fread(data + *size, 1, capacity - *size, f)) > 0) {
        *size += got;
        if (*size == capacity)
            data = realloc(data, capacity *= 2);
    }
    fclose(f);
    return data;
}

/* The text as COMPOUND_TEXT, as Xlib makes it for an old program. */
static char *compoundText(const char *utf8, size_t *size)
{
    setlocale(LC_ALL, "C.UTF-8");
    Display *display = XOpenDisplay(NULL);
    if (!display || !XSupportsLocale())
        return NULL;
    char *list[1] = {(char *)utf8};
    XTextProperty property;
    if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &property) != Success)
        return NULL;
    char *bytes = malloc(property.nitems + 1);
    memcpy(bytes, property.value, property.nitems);
    *size = property.nitems;
    XFree(property.value);
    XCloseDisplay(display);
    return bytes;
}

static void notify(const xcb_selection_request_event_t *request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
    xcb_flush(c);
}

static void clientMessage(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3,
                          uint32_t d4)
{
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    event.data.data32[4] = d4;
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, (const char *)&event);
    xcb_flush(c);
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: selectionowner MODE SELECTION FILE [PIECE [MILLISECONDS]]\n");
        return 2;
    }
    const char *mode = argv[1];
    const int drag = strcmp(mode, "drag") == 0;
    size_t size = 0;
    char *text = readFile(argv[3], &size);
    if (!text) {
        fprintf(stderr, "cannot read %s\n", argv[3]);
        return 2;
    }
    if (strcmp(mode, "compound") == 0) {
        text = realloc(text, size + 1);
        text[size] = 0;
        text = compoundText(text, &size);
        if (!text) {
            fprintf(stderr, "Xlib made no COMPOUND_TEXT\n");
            return 2;
        }
    }
    const size_t piece = !drag && argc > 4 ? (size_t)atol(argv[4]) : 4096;
    const int pause = !drag && argc > 5 ? atoi(argv[5]) : 0;

    c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 2;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t selection = atom(drag ? "XdndSelection" : argv[2]);
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t compound = atom("COMPOUND_TEXT");
    const xcb_atom_t incr = atom("INCR");
    const xcb_atom_t textType = strcmp(mode, "compound") == 0 ? compound : utf8;
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), NULL);
    if (!owner || owner->owner != window)
        return 2;
    free(owner);

    xcb_window_t target = 0;
    if (drag) {
        /* XdndEnter offering UTF8_STRING alone, a position over the point,
         * and the drop once the target has answered. */
        target = (xcb_window_t)strtoul(argv[4], NULL, 0);
        const uint32_t x = (uint32_t)atoi(argv[5]), y = (uint32_t)atoi(argv[6]);
        clientMessage(target, atom("XdndEnter"), window, 5u << 24, utf8, 0, 0);
        clientMessage(target, atom("XdndPosition"), window, 0, x << 16 | y, XCB_CURRENT_TIME, atom("XdndActionCopy"));
    } else {
        printf("ready\n");
        fflush(stdout);
    }

    const xcb_atom_t status = atom("XdndStatus");
    const xcb_atom_t finished = atom("XdndFinished");
    /* One transfer in increments at a time: to whom, where, how far. */
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    size_t sent = 0;
    int pieces = 0;
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        const uint8_t kind = event->response_type & 0x7F;
        if (kind == XCB_SELECTION_CLEAR) {
            return 0;
        } else if (kind == XCB_CLIENT_MESSAGE && drag) {
            const xcb_client_message_event_t *message = (const xcb_client_message_event_t *)event;
            if (message->type == status) {
                clientMessage(target, atom("XdndDrop"), window, 0, XCB_CURRENT_TIME, 0, 0);
                printf("ready\n");
                fflush(stdout);
            } else if (message->type == finished) {
                return 0;
            }
        } else if (kind == XCB_SELECTION_REQUEST) {
            const xcb_selection_request_event_t *request = (const xcb_selection_request_event_t *)event;
            const xcb_atom_t answer = request->property ? request->property : request->target;
            if (strcmp(mode, "silent") == 0) {
                /* nothing, ever */
            } else if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, textType};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, XCB_ATOM_ATOM, 32, 2, offered);
                notify(request, answer);
            } else if (request->target != textType) {
                notify(request, XCB_NONE);
            } else if (strcmp(mode, "integer") == 0) {
                const uint32_t numbers[] = {1, 2, 3};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, XCB_ATOM_INTEGER, 32, 3, numbers);
                notify(request, answer);
            } else if (strcmp(mode, "utf16") == 0) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, utf8, 16, (uint32_t)(size / 2), text);
                notify(request, answer);
            } else if (size <= piece && strcmp(mode, "stall") != 0 && strcmp(mode, "die") != 0) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, textType, 8, (uint32_t)size, text);
                notify(request, answer);
            } else {
                /* In increments: the requestor deletes the property for each next piece. */
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                const uint32_t total = (uint32_t)size;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answer, incr, 32, 1, &total);
                notify(request, answer);
                requestor = request->requestor;
                property = answer;
                sent = 0;
                pieces = 0;
            }
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            const xcb_property_notify_event_t *changed = (const xcb_property_notify_event_t *)event;
            if (requestor && changed->window == requestor && changed->atom == property
                && changed->state == XCB_PROPERTY_DELETE) {
                if (strcmp(mode, "stall") == 0 && pieces == 1) {
                    requestor = 0; /* and never another piece */
                } else if (strcmp(mode, "die") == 0 && pieces == 1) {
                    if (pause > 0)
                        usleep((useconds_t)pause * 1000);
                    _exit(0);
                } else {
                    if (pause > 0 && pieces > 0)
                        usleep((useconds_t)pause * 1000);
                    const size_t n = size - sent < piece ? size - sent : piece;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, textType, 8, (uint32_t)n, text + sent);
                    xcb_flush(c);
                    sent += n;
                    ++pieces;
                    if (n == 0)
                        requestor = 0; /* the empty piece ended it */
                }
            }
        }
        free(event);
    }
    return 0;
}
