#pragma once

#include <QSize>

class QWindow;

// What a Wayland compositor asks of a top-level window in one configure
// event (xdg_toplevel.configure).
struct ToplevelConfigure
{
    QSize size; // an empty size leaves the size to the window
    bool maximized = false;
    bool fullScreen = false;
    bool tiled = false; // an edge set against a neighbour or the output's edge
};

// Answers the compositor's requests for the program's top-level windows on
// Wayland, before the toolkit applies them.
class ToplevelHandler
{
public:
    virtual ~ToplevelHandler() = default;
    // The size the toolkit is given for `configure`; the toolkit answers
    // the compositor with it.
    virtual QSize configure(QWindow *window, const ToplevelConfigure &configure) = 0;
    // Whether the compositor draws the window's title bar and borders
    // (server-side) or leaves them to the window: said before the window's
    // first configure is answered, and again whenever the compositor changes
    // its mind.
    virtual void frameDrawnByCompositor(QWindow *window, bool drawn) = 0;
    // The size within which the compositor recommends the window to stay
    // (the output less its panels and the frame it draws), where the
    // compositor and the toolkit's protocol version tell it
    // (xdg_toplevel.configure_bounds).
    virtual void boundsGiven(QWindow *window, const QSize &bounds) = 0;
};

// The toolkit gives a program no say in how its windows answer the
// compositor: it applies each configure itself, and under Qt 6.4 bounds the
// size it answers with by the window's smallest and largest size, which a
// maximised, full-screen or tiled window must not do. So the program reads
// the compositor's events for its top-level windows (and their frames) on
// their way to the toolkit, and may change the size the toolkit is given.
// The toolkit's Wayland objects are met when the toolkit starts listening to
// them (libwayland's wl_proxy_add_listener, which this program defines and
// forwards); a top-level object belongs to the window whose showing made it.
// Cost: a look-up among the shown windows per event on these objects;
// nothing for any other object, and nothing at all off Wayland.
namespace WaylandToplevels {

// Sends every later event to `handler`, which outlives the program's windows.
void SetHandler(ToplevelHandler *handler);

} // namespace WaylandToplevels
