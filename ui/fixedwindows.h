#pragma once

#include "waylandtoplevels.h"

#include <QHash>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class QWindow;

// Windows of a fixed size (the main window, message boxes: a smallest size
// equal to the largest). In the normal state a window keeps its own size,
// which it declares to the desktop as both its smallest and largest size,
// so that desktops offer no maximise button and float it where they tile.
// On Wayland, a state the compositor imposes anyway (maximised, full screen
// or tiled, by a shortcut, a kiosk or a tiling layout) is obeyed: the window
// takes exactly the size it is given, with its contents centred on its
// background, and returns to its own size when the compositor releases it.
// Every other size the compositor suggests is declined. Where the
// compositor leaves the frame to the window, the window draws a title bar
// of its own (TitleBar), with minimise and close buttons only.
class FixedWindows : public QObject, public ToplevelHandler
{
public:
    // Watches every window of the program, once.
    static void Install();

    // Gives `window` the fixed size `size`. While the compositor holds the
    // window in a state of its own, the size is kept for its return.
    static void SetSize(QWidget *window, const QSize &size);

    // Whether the compositor holds `window` in a state of its own, at the
    // size it gave.
    static bool Filled(const QWidget *window);

    // The room the compositor recommends for `window` (its output less its
    // panels and the frame it draws), where it said so; an invalid size
    // otherwise.
    static QSize Bounds(const QWidget *window);
    // The event a window gets when they change; a window that fits itself
    // to its screen does so again.
    static QEvent::Type BoundsChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSize configure(QWindow *window, const ToplevelConfigure &configure) override;
    void frameDrawnByCompositor(QWindow *window, bool drawn) override;
    void boundsGiven(QWindow *window, const QSize &bounds) override;

private:
    using QObject::QObject;

    struct State
    {
        bool filled = false; // in a state the compositor imposed
        bool lifted = false; // the window's bounds are lifted for it
        QSize own; // the size to return to, where it changed meanwhile
        QSize bounds; // the room the compositor recommends, where it said
    };
    State &stateOf(QWindow *window);
    void settle(QWindow *window, QWidget *widget);

    QHash<QWindow *, State> m_states;
};
