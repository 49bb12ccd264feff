#include "waylandtoplevels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>
#include <cstring>
#include <dlfcn.h>
#include <vector>
#include <wayland-client-core.h>

namespace {

using Function = void (*)();
using AddListener = int (*)(wl_proxy *, Function *, void *);
using ClassOf = const char *(*)(wl_proxy *);

// xdg_toplevel's states and zxdg_toplevel_decoration_v1's modes, as the
// protocols number them.
enum : uint32_t {
    kStateMaximized = 1,
    kStateFullScreen = 2,
    kStateTiledLeft = 5,
    kStateTiledRight = 6,
    kStateTiledTop = 7,
    kStateTiledBottom = 8,
};
constexpr uint32_t kModeServerSide = 2;

// One toolkit object this program listens in on: a top-level window's
// xdg_toplevel, or its frame's zxdg_toplevel_decoration_v1.
struct Watched
{
    wl_proxy *proxy = nullptr;
    const Function *forward = nullptr; // the toolkit's own listener
    QPointer<QWindow> window;
    bool decoration = false;
};

// Touched on the toolkit's thread only: these objects are made and their
// events dispatched there.
std::vector<Watched> g_watched;
ToplevelHandler *g_handler = nullptr;
QPointer<QWindow> g_showing; // the window being shown, whose objects come next
QPointer<QWindow> g_lastToplevel; // the window whose top-level object came last

Watched *find(wl_proxy *proxy, bool decoration)
{
    for (Watched &watched : g_watched)
        if (watched.proxy == proxy && watched.decoration == decoration)
            return &watched;
    return nullptr;
}

bool hasFrameObject(const QWindow *window)
{
    for (const Watched &watched : g_watched)
        if (watched.decoration && watched.window == window)
            return true;
    return false;
}

void toplevelConfigure(void *data, wl_proxy *proxy, int32_t width, int32_t height, wl_array *states)
{
    const Watched *watched = find(proxy, false);
    if (!watched)
        return;
    const Function *forward = watched->forward;
    QSize size(width, height);
    if (g_handler && watched->window) {
        QPointer<QWindow> window = watched->window;
        ToplevelConfigure configure;
        configure.size = size;
        const auto *state = static_cast<const uint32_t *>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            switch (state[i]) {
            case kStateMaximized:
                configure.maximized = true;
                break;
            case kStateFullScreen:
                configure.fullScreen = true;
                break;
            case kStateTiledLeft:
            case kStateTiledRight:
            case kStateTiledTop:
            case kStateTiledBottom:
                configure.tiled = true;
                break;
            default:
                break;
            }
        }
        // A compositor that offers no frames (there is no frame object) leaves
        // them to the window.
        if (!hasFrameObject(window))
            g_handler->frameDrawnByCompositor(window, false);
        if (window)
            size = g_handler->configure(window, configure);
    }
    reinterpret_cast<decltype(&toplevelConfigure)>(forward[0])(data, proxy, size.width(), size.height(), states);
}

void toplevelClose(void *data, wl_proxy *proxy)
{
    if (const Watched *watched = find(proxy, false))
        reinterpret_cast<decltype(&toplevelClose)>(watched->forward[1])(data, proxy);
}

void toplevelBounds(void *data, wl_proxy *proxy, int32_t width, int32_t height)
{
    const Watched *watched = find(proxy, false);
    if (!watched)
        return;
    const Function *forward = watched->forward;
    if (g_handler && watched->window && width > 0 && height > 0)
        g_handler->boundsGiven(watched->window, QSize(width, height));
    reinterpret_cast<decltype(&toplevelBounds)>(forward[2])(data, proxy, width, height);
}

void toplevelCapabilities(void *data, wl_proxy *proxy, wl_array *capabilities)
{
    if (const Watched *watched = find(proxy, false))
        reinterpret_cast<decltype(&toplevelCapabilities)>(watched->forward[3])(data, proxy, capabilities);
}

void frameConfigure(void *data, wl_proxy *proxy, uint32_t mode)
{
    const Watched *watched = find(proxy, true);
    if (!watched)
        return;
    const Function *forward = watched->forward;
    if (g_handler && watched->window)
        g_handler->frameDrawnByCompositor(watched->window, mode == kModeServerSide);
    reinterpret_cast<decltype(&frameConfigure)>(forward[0])(data, proxy, mode);
}

// Every event up to the newest version of each interface; an object bound
// at an older version never receives the later ones.
const Function kToplevelListener[] = {
    reinterpret_cast<Function>(&toplevelConfigure),
    reinterpret_cast<Function>(&toplevelClose),
    reinterpret_cast<Function>(&toplevelBounds),
    reinterpret_cast<Function>(&toplevelCapabilities),
};
const Function kFrameListener[] = {reinterpret_cast<Function>(&frameConfigure)};

// Notes the window being shown: the toolkit makes its top-level object
// while showing it, right after this event.
class ShowWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType())
            g_showing = static_cast<QWindow *>(watched);
        return false;
    }
};

} // namespace

extern "C" int wl_proxy_add_listener(wl_proxy *proxy, Function *implementation, void *data)
{
    // libwayland is loaded by the toolkit's plug-in, in the plug-in's own
    // scope: found by its name, never loaded here.
    static void *const library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    static const auto real = reinterpret_cast<AddListener>(library ? dlsym(library, "wl_proxy_add_listener") : nullptr);
    static const auto classOf = reinterpret_cast<ClassOf>(library ? dlsym(library, "wl_proxy_get_class") : nullptr);
    if (!real)
        return -1;
    const char *name = classOf ? classOf(proxy) : nullptr;
    const bool toplevel = name && std::strcmp(name, "xdg_toplevel") == 0;
    const bool frame = name && std::strcmp(name, "zxdg_toplevel_decoration_v1") == 0;
    if ((!toplevel && !frame) || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return real(proxy, implementation, data);

    QPointer<QWindow> window;
    if (toplevel) {
        window = g_showing;
        g_showing = nullptr;
        g_lastToplevel = window;
    } else {
        window = g_lastToplevel; // made with its top-level object, just after it
    }
    // A proxy's address may be reused after the toolkit destroyed it, and a
    // closed window's entries are of no more use.
    std::erase_if(g_watched, [&](const Watched &watched) {
        return (watched.proxy == proxy && watched.decoration == frame) || !watched.window;
    });
    if (!window)
        return real(proxy, implementation, data);
    const int result = real(proxy, const_cast<Function *>(toplevel ? kToplevelListener : kFrameListener), data);
    if (result == 0)
        g_watched.push_back(Watched{proxy, implementation, window, frame});
    return result;
}

void WaylandToplevels::SetHandler(ToplevelHandler *handler)
{
    g_handler = handler;
    static ShowWatcher *watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new ShowWatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
}
