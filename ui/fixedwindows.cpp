#include "fixedwindows.h"

#include "titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

// Under Qt 6.4 the toolkit answers a configure with the size given, bounded
// by the window's smallest and largest size, the same bounds it declares to
// the compositor. So the bounds are lifted while the window is held in a
// state of the compositor's (the compositor sees a window it may size), and
// put back once the window stands at its own size again. A normal-state
// configure is answered with the window's own size whatever it suggests:
// under Qt 6.8, which no longer bounds the answer, that is what keeps an
// edge drag from resizing the window.

namespace {

FixedWindows *g_fixedWindows = nullptr;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool isFixed(const QWidget *widget)
{
    return widget && widget->minimumSize() == widget->maximumSize();
}

QWidget *widgetOf(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

void liftBounds(QWindow *window)
{
    window->setMinimumSize(QSize(0, 0));
    window->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

} // namespace

void FixedWindows::Install()
{
    if (g_fixedWindows)
        return;
    // Qt 6.4 takes a window whose frame callback is 100 ms late for hidden,
    // and while it is, sends no window geometry with its new size: a window
    // filling the screen on a busy desktop would then answer with its old
    // geometry, which the compositor may punish by ending the program. A
    // late callback is only taken for hiding after a second. Read when each
    // window is made; a value of the user's own is kept.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
        qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "1000");
    g_fixedWindows = new FixedWindows(qApp);
    qApp->installEventFilter(g_fixedWindows);
    WaylandToplevels::SetHandler(g_fixedWindows);
}

FixedWindows::State &FixedWindows::stateOf(QWindow *window)
{
    auto found = m_states.find(window);
    if (found == m_states.end()) {
        found = m_states.insert(window, State());
        connect(window, &QObject::destroyed, this, [this, window] { m_states.remove(window); });
    }
    return *found;
}

void FixedWindows::SetSize(QWidget *window, const QSize &size)
{
    if (g_fixedWindows && window->windowHandle()) {
        State &state = g_fixedWindows->stateOf(window->windowHandle());
        if (state.filled || state.lifted) {
            state.own = size;
            return;
        }
    }
    window->setFixedSize(size);
}

bool FixedWindows::Filled(const QWidget *window)
{
    if (!g_fixedWindows || !window->windowHandle())
        return false;
    const auto found = g_fixedWindows->m_states.constFind(window->windowHandle());
    return found != g_fixedWindows->m_states.constEnd() && found->filled;
}

QSize FixedWindows::Bounds(const QWidget *window)
{
    if (!g_fixedWindows || !window->windowHandle())
        return {};
    const auto found = g_fixedWindows->m_states.constFind(window->windowHandle());
    return found != g_fixedWindows->m_states.constEnd() ? found->bounds : QSize();
}

void FixedWindows::boundsGiven(QWindow *window, const QSize &bounds)
{
    QWidget *widget = widgetOf(window);
    if (!isFixed(widget))
        return;
    State &state = stateOf(window);
    if (state.bounds == bounds)
        return;
    state.bounds = bounds;
    QEvent changed(BoundsChange());
    QCoreApplication::sendEvent(widget, &changed);
}

QEvent::Type FixedWindows::BoundsChange()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QSize FixedWindows::configure(QWindow *window, const ToplevelConfigure &configure)
{
    QWidget *widget = widgetOf(window);
    if (!isFixed(widget))
        return configure.size;
    State &state = stateOf(window);
    if ((configure.maximized || configure.fullScreen || configure.tiled) && !configure.size.isEmpty()) {
        if (!state.own.isValid())
            state.own = widget->minimumSize();
        state.filled = true;
        if (!state.lifted) {
            state.lifted = true;
            liftBounds(window);
        }
        return configure.size;
    }
    state.filled = false;
    return state.own.isValid() ? state.own : widget->minimumSize();
}

// Once the window stands at its own size in the normal state, its bounds go
// back: from then on they hold it there.
void FixedWindows::settle(QWindow *window, QWidget *widget)
{
    State &state = stateOf(window);
    if (state.filled || !state.lifted)
        return;
    const QSize own = state.own.isValid() ? state.own : widget->minimumSize();
    if (window->size() != own)
        return;
    state.lifted = false;
    state.own = QSize();
    window->setMinimumSize(own);
    window->setMaximumSize(own);
    if (widget->minimumSize() != own)
        widget->setFixedSize(own);
}

void FixedWindows::frameDrawnByCompositor(QWindow *window, bool drawn)
{
    QWidget *widget = widgetOf(window);
    if (!isFixed(widget))
        return;
    TitleBar *bar = TitleBar::Of(widget);
    if (bar->isHidden() == drawn)
        return;
    // The contents keep their size: the window takes the bar's height, and
    // only then do its contents move, so that a window that fits itself
    // again when they move finds the bar counted already.
    const State &state = stateOf(window);
    const QSize own = state.own.isValid() ? state.own : widget->minimumSize();
    SetSize(widget, own + QSize(0, drawn ? -bar->barHeight() : bar->barHeight()));
    bar->setShown(!drawn);
}

bool FixedWindows::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWindowType() || !onWayland())
        return false;
    auto *window = static_cast<QWindow *>(watched);
    QWidget *widget = widgetOf(window);
    if (!isFixed(widget))
        return false;
    if (type == QEvent::Show) {
        // The toolkit draws no frame of its own for it: where the compositor
        // draws none either, the window's title bar stands in.
        if (!(window->flags() & Qt::BypassWindowManagerHint))
            window->setFlag(Qt::BypassWindowManagerHint);
        TitleBar::Of(widget);
    } else {
        settle(window, widget);
    }
    return false;
}
