#include "fixedwindows.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// On Wayland the compositor gives a maximised or full-screen window its
// size, and ends the program if the window answers with another; in the
// normal state the size it suggests may be declined. The toolkit answers
// with the suggested size bounded by its window's largest size. So, while
// the window is in the normal state at its own size, that bound is lifted
// (the widget keeps its own): a request to fill the screen is answered
// with the size asked for. The state is then undone, and the bound put
// back until the compositor has turned the window normal again, so that
// the window returns to its own size.

namespace {

constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

bool isFixed(const QWidget *window)
{
    return window->minimumSize() == window->maximumSize() || qobject_cast<const QMessageBox *>(window);
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Lifts the bound once the window stands in the normal state at its own size.
void liftWhenSettled(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    QMetaObject::invokeMethod(
        handle,
        [window, handle] {
            if ((window->windowState() & kFilling) || handle->geometry().size() != window->maximumSize())
                return;
            handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        },
        Qt::QueuedConnection);
}

} // namespace

void FixedWindowStates::Install()
{
    static FixedWindowStates *installed = nullptr;
    if (installed)
        return;
    installed = new FixedWindowStates(qApp);
    qApp->installEventFilter(installed);
}

bool FixedWindowStates::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::WindowStateChange && type != QEvent::Show && type != QEvent::LayoutRequest
         && type != QEvent::Resize)
        || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() || !isFixed(window))
        return false;
    if (type != QEvent::WindowStateChange) {
        // Showing, laying out or resizing may fix the widget's size anew,
        // which gives its window the bound again.
        if (onWayland())
            liftWhenSettled(window);
        return false;
    }
    if (!(window->windowState() & kFilling))
        return false;
    // Undone once the compositor has seen the window fill the screen.
    QTimer::singleShot(50, window, [window] {
        if (!(window->windowState() & kFilling))
            return;
        QWindow *handle = window->windowHandle();
        // The bound goes back, so that the normal state the compositor turns
        // the window to next has the window's own size.
        if (handle && onWayland() && handle->geometry().size() != window->maximumSize())
            handle->setMaximumSize(window->maximumSize());
        window->setWindowState(window->windowState() & ~kFilling);
    });
    return false;
}
