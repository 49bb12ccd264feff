/*
 * Guards the toolkit's connection to the display. The constructor redirects standard error into an
 * in-memory file, installs a message handler and starts a watchdog thread, and done() undoes all
 * three and replays what was captured. The state lives in module globals, so the handler, the
 * watchdog and giveUp() can reach it without an object. A fatal toolkit message or a watchdog
 * timeout makes giveUp() write Explain()'s diagnosis and exit at once.
 */
#include "displayopen.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Both descriptors stay -1 when not in use; g_open is guarded by g_mutex and set true only by
// done().
int g_realError = -1; // standard error while the toolkit's lines are held back
int g_heldBack = -1; // where they go meanwhile
QtMessageHandler g_toolkitHandler = nullptr;
std::mutex g_mutex;
std::condition_variable g_opened;
bool g_open = false;
std::thread g_watchdog;

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // Retries on EINTR and moves past partial writes; any other error or a zero-byte write
        // abandons the rest.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

// Read without moving the offset that standard error shares meanwhile.
QByteArray heldBack()
{
    QByteArray bytes;
    if (g_heldBack < 0)
        return bytes;
    char buffer[4096];
    for (;;) {
        // After dup2, standard error and this descriptor share one file offset, so reading at
        // explicit offsets from 0 returns everything captured without moving where the next write
        // lands.
        const ssize_t got = ::pread(g_heldBack, buffer, sizeof buffer, off_t(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

bool debuggingAsked()
{
    for (const char *name : {"QT_DEBUG_PLUGINS", "QT_LOGGING_RULES", "WAYLAND_DEBUG"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

[[noreturn]] void giveUp(bool gaveUp)
{
    const QByteArray said = heldBack();
    QByteArray text;
    if (debuggingAsked())
        text = said;
    text += DisplayOpening::Explain(said, gaveUp);
    writeAll(g_realError >= 0 ? g_realError : STDERR_FILENO, text);
    // _Exit runs no atexit handlers or static destructors and flushes no stdio buffers, which is
    // why the text goes out through write() above.
    std::_Exit(2);
}

// The toolkit's fatal message while it opens the display means that no
// display it could use answered, or that it has no plug-in for the display
// there is. Other messages go where they always go (held back meanwhile).
void onToolkitMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // giveUp never returns, so the toolkit's own fatal handling is never reached.
    if (type == QtFatalMsg)
        giveUp(false);
    if (g_toolkitHandler)
        g_toolkitHandler(type, context, message);
}

bool pluginInstalled(const QByteArray &name)
{
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // Looks for a platform plug-in file such as libqxcb*.so in the toolkit's plugins/platforms
    // folder.
    return !folder.entryList({QStringLiteral("libq") + QString::fromLocal8Bit(name) + QStringLiteral("*.so")}, QDir::Files)
                .isEmpty();
}

// Why the toolkit could not use Wayland, where the cause can be named
// without the compositor; empty where the compositor was there to ask.
QByteArray waylandCause()
{
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    const QByteArray name = display.isEmpty() ? QByteArray("wayland-0") : display; // libwayland's default
    QByteArray path = name;
    // A relative name is looked up under XDG_RUNTIME_DIR and an absolute one is used as is:
    // wayland-1 with /run/user/1000 gives /run/user/1000/wayland-1.
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return "  Wayland: XDG_RUNTIME_DIR が設定されていないため、コンポジターのソケットを探せません。\n"
                   "    デスクトップのセッションから起動するか、XDG_RUNTIME_DIR をセッションのフォルダー"
                   " (/run/user/" + QByteArray::number(::getuid()) + ") にしてください。\n";
        path = runtime + '/' + name;
    }
    // An existing socket means the compositor could be reached, so the failure is left to
    // notAnswering().
    if (QFileInfo::exists(QString::fromLocal8Bit(path)))
        return {};
    if (display.isEmpty())
        return "  Wayland: WAYLAND_DISPLAY が設定されていません (既定のソケット " + path + " もありません)。\n"
               "    Wayland のデスクトップのセッションから起動してください。"
               "X11 で開くには QT_QPA_PLATFORM=xcb を付けます。\n";
    return "  Wayland: WAYLAND_DISPLAY=" + display + " のソケット " + path + " がありません。\n"
           "    コンポジターが動いているか、WAYLAND_DISPLAY の名前が正しいかを確かめてください。\n";
}

// The same for X11; `said` is what the X libraries wrote, where a server
// that refuses the connection gives its reason.
QByteArray x11Cause(const QByteArray &said)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return "  X11: DISPLAY が設定されていません。\n"
               "    デスクトップのセッションから起動するか、仮想 X サーバーの上で起動してください:"
               " xvfb-run -a benri\n";
    for (const char *refusal : {"Authorization required", "No protocol specified", "MIT-MAGIC-COOKIE", "not authorized"}) {
        const qsizetype at = said.indexOf(refusal);
        if (at < 0)
            continue;
        // Quotes the whole line holding the match; on the first line lastIndexOf gives -1, so
        // start is 0.
        const qsizetype start = said.lastIndexOf('\n', at) + 1;
        qsizetype end = said.indexOf('\n', at);
        if (end < 0)
            end = said.size();
        return "  X11: DISPLAY=" + display + " の X サーバーが接続を認めませんでした (「" + said.mid(start, end - start).trimmed()
            + "」)。\n"
              "    そのサーバーの認証情報を XAUTHORITY で渡すか、サーバーの側で接続を許してください (xhost)。\n";
    }
    // A local display (":N", ":N.S", "unix:N") is a socket in /tmp/.X11-unix.
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray host = colon < 0 ? QByteArray() : display.left(colon);
    // Only local displays are checked: "localhost:10.0" has host "localhost" and is skipped, while
    // ":1.0" gives number "1" and the socket /tmp/.X11-unix/X1.
    if (colon >= 0 && (host.isEmpty() || host == "unix")) {
        const QByteArray number = display.mid(colon + 1).split('.').first();
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number)))
            return "  X11: DISPLAY=" + display + " の X サーバーがありません。\n"
                   "    デスクトップのセッションから起動するか、仮想 X サーバーの上で起動してください:"
                   " xvfb-run -a benri\n";
    }
    return {};
}

QByteArray notAnswering(const QByteArray &name)
{
    if (name == "wayland")
        return "  Wayland: WAYLAND_DISPLAY=" + qgetenv("WAYLAND_DISPLAY")
            + " のコンポジターが応答しません。\n    コンポジターが止まっていないかを確かめてください。\n";
    if (name == "xcb")
        return "  X11: DISPLAY=" + qgetenv("DISPLAY")
            + " の X サーバーが応答しません。\n    X サーバーが止まっていないかを確かめてください。\n";
    return "  " + name + ": 表示が応答しません。\n";
}

} // namespace

QList<QByteArray> DisplayOpening::PlatformsTried()
{
    QList<QByteArray> names;
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        for (const QByteArray &entry : qgetenv("QT_QPA_PLATFORM").split(';'))
            names << entry.split(':').first();
        return names;
    }
    // Without QT_QPA_PLATFORM, Wayland is listed ahead of X11 when both are named.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        names << "wayland";
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        names << "xcb";
    return names;
}

QByteArray DisplayOpening::Explain(const QByteArray &toolkitSaid, bool gaveUp)
{
    const QList<QByteArray> tried = PlatformsTried();
    QList<QByteArray> withPlugin;
    for (const QByteArray &name : tried)
        if (pluginInstalled(name))
            withPlugin << name;
    if (withPlugin.isEmpty())
        return "benri: ウィンドウを開けません。表示のためのプラグイン (" + tried.join(", ")
            + ") がありません。\n"
              "Wayland のデスクトップでは qt6-wayland を入れてください。"
              "X11 (XWayland) で開くには QT_QPA_PLATFORM=xcb を付けて起動します。\n";
    QByteArray text = "benri: ウィンドウを開けません。\n";
    // The toolkit tries each system in turn, and moves on from one that
    // fails: the first one without a cause of its own is the one that did
    // not answer.
    for (const QByteArray &name : tried) {
        if (!withPlugin.contains(name)) {
            text += "  " + name + ": 表示のためのプラグインがありません。\n";
            continue;
        }
        // Only wayland and xcb have cause finders; any other platform goes straight to
        // notAnswering().
        const QByteArray cause = name == "wayland" ? waylandCause() : name == "xcb" ? x11Cause(toolkitSaid) : QByteArray();
        if (!cause.isEmpty()) {
            text += cause;
            continue;
        }
        text += notAnswering(name);
        // After a timeout, the first system with a plug-in and no named cause is taken as the one
        // that hung, so later ones are not listed; after a fatal message every system is reported.
        if (gaveUp)
            break;
    }
    return text;
}

DisplayOpening::DisplayOpening()
{
    g_open = false;
    g_heldBack = ::memfd_create("benri-toolkit-lines", MFD_CLOEXEC);
    if (g_heldBack >= 0) {
        g_realError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        // If either step fails, standard error is left as it was and nothing is held back.
        if (g_realError < 0 || ::dup2(g_heldBack, STDERR_FILENO) < 0) {
            ::close(g_heldBack);
            g_heldBack = -1;
        }
    }
    // The previous handler is kept, so non-fatal messages still reach it and done() can put it
    // back.
    g_toolkitHandler = qInstallMessageHandler(onToolkitMessage);
    g_watchdog = std::thread([] {
        std::unique_lock lock(g_mutex);
        // The predicate guards against spurious wake-ups; a timeout calls giveUp(true) on this
        // thread, which ends the whole process.
        if (!g_opened.wait_for(lock, std::chrono::seconds(kGiveUpSeconds), [] { return g_open; }))
            giveUp(true);
    });
}

DisplayOpening::~DisplayOpening()
{
    done();
}

void DisplayOpening::done()
{
    // A second call, such as the destructor's after an explicit done(), finds the thread already
    // joined and returns.
    if (!g_watchdog.joinable())
        return;
    {
        const std::lock_guard lock(g_mutex);
        g_open = true;
    }
    g_opened.notify_all();
    // Joined before standard error is restored, so the watchdog can no longer give up after that
    // point.
    g_watchdog.join();
    qInstallMessageHandler(g_toolkitHandler);
    if (g_heldBack >= 0) {
        ::dup2(g_realError, STDERR_FILENO);
        const QByteArray said = heldBack();
        ::close(g_realError);
        ::close(g_heldBack);
        g_realError = g_heldBack = -1;
        writeAll(STDERR_FILENO, said);
    }
}
