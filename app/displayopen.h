#pragma once

#include <QByteArray>
#include <QList>

// Watches the toolkit while it opens its connection to the display (the
// application object's construction), from construction to done():
// - what the toolkit and the display libraries write on standard error
//   meanwhile is held back, and written out as it came once the display is
//   open;
// - a display that takes the connection but does not answer is given up
//   after kGiveUpSeconds;
// - when no display can be used (the toolkit's fatal message, or giving
//   up), the program says which display failed and why, in its own words,
//   on standard error, and exits with status 2. The held-back lines follow
//   only where debugging output was asked for (QT_DEBUG_PLUGINS,
//   QT_LOGGING_RULES or WAYLAND_DEBUG).
// Only one may exist at a time.
class DisplayOpening
{
public:
    static constexpr int kGiveUpSeconds = 8;

    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening &) = delete;
    DisplayOpening &operator=(const DisplayOpening &) = delete;

    // The display is open: the watch ends and the held-back lines go out.
    void done();

    // The display systems the toolkit tries, in its order: those named by
    // QT_QPA_PLATFORM, or Wayland where a Wayland session is named and X11
    // where an X display is.
    static QList<QByteArray> PlatformsTried();

    // The program's words for a display that could not be used: for each
    // system tried, why (no plug-in, no XDG_RUNTIME_DIR, no Wayland socket,
    // no X server, authorisation refused, no answer), and what to do.
    // `toolkitSaid` is what the toolkit and libraries wrote meanwhile.
    static QByteArray Explain(const QByteArray &toolkitSaid, bool gaveUp);
};
