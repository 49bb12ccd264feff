// Start-up and idle memory of the real program beside a minimal Qt window,
// and the memory a 16 MiB round trip leaves behind once the window is idle.
#include "common.h"

#include "memory.h"
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <algorithm>
#include <QThread>
#include <cstdio>
#include <malloc.h>
#include <poll.h>
#include <xcb/xcb.h>

Window1 &benchWindow();

namespace {

// Watches the X server for top-level windows being mapped, so that the time
// a process takes to put its window up is read when it happens.
class MapWatch
{
public:
    MapWatch()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            m_pidAtom = atom->atom;
            free(atom);
        }
        xcb_flush(m_connection);
    }
    ~MapWatch() { xcb_disconnect(m_connection); }
    bool usable() const { return m_pidAtom != XCB_NONE; }

    // Whether a window of the process was mapped before the deadline.
    bool waitForWindowOf(qint64 pid, const QElapsedTimer &timer, qint64 deadlineMs)
    {
        while (timer.elapsed() < deadlineMs) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
                free(event);
                if (mapped && pidOf(window) == pid)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        return false;
    }

private:
    qint64 pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_NONE;
};

// One start: the time until the program's window is mapped, in ms (or a
// negative figure past the deadline), and with `weigh`, its resident
// memory after three seconds of idleness.
double startOnce(MapWatch &watch, const QString &program, bool weigh, qint64 *rssKiB)
{
    constexpr qint64 kDeadlineMs = 20000;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    p.start(program, {});
    const bool shown = watch.waitForWindowOf(p.processId(), timer, kDeadlineMs);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (shown && weigh) {
        QThread::msleep(3000); // idle
        *rssKiB = residentKiB(p.processId());
    }
    p.kill();
    p.waitForFinished();
    return shown ? ms : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The program and the minimal window start by turns, so that whatever else
// the machine does in the meantime weighs on both alike; each is held to the
// median of its starts.
void startup(benchmark::State &state)
{
    MapWatch watch;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !watch.usable()) {
        state.SkipWithError("needs an X display (run scripts/bench.sh)");
        return;
    }
    constexpr int kStarts = 21;
    const QString programs[2] = {QStringLiteral(BENRI_EXECUTABLE), QStringLiteral(BENRI_MINIMAL_WINDOW)};
    std::vector<double> times[2];
    qint64 rss[2] = {0, 0};
    for (auto _ : state) {
        for (int run = 0; run < kStarts; ++run) {
            for (int which = 0; which < 2; ++which) {
                const double ms = startOnce(watch, programs[which], run == kStarts - 1, &rss[which]);
                if (ms < 0) {
                    state.SkipWithError("no window within the deadline");
                    return;
                }
                times[which].push_back(ms);
            }
        }
    }
    state.counters["benri_ms"] = median(times[0]);
    state.counters["minimal_ms"] = median(times[1]);
    state.counters["benri_idle_RSS_MiB"] = double(rss[0]) / 1024.0;
    state.counters["minimal_idle_RSS_MiB"] = double(rss[1]) / 1024.0;
}

} // namespace

void registerStartup()
{
    add(QStringLiteral("Startup"), startup)->Iterations(1);
    const QString name = QStringLiteral("Startup");
    targets().push_back({QStringLiteral("Startup (median ms)"), name, name, 1.1, QStringLiteral("benri_ms"),
                         QStringLiteral("minimal_ms")});
    targets().push_back({QStringLiteral("idle memory above the minimal window (MiB)"), name, name, 6.0,
                         QStringLiteral("benri_idle_RSS_MiB"), QStringLiteral("minimal_idle_RSS_MiB"), true});
}

// In a process of its own, so that nothing else of the benchmark counts: a
// 16 MiB Base64 round trip on the BASE64/URI page, the fields cleared, then
// five seconds of idleness. Prints the resident memory before, after and
// after idling, and the peak, in KiB.
int runMemoryRoundTrip()
{
    Window1 window;
    window.setErrorReporter([](const QString &m) { qFatal("handler failed: %s", qPrintable(m)); });
    MemoryKeeper keeper;
    QObject::connect(&window, &Window1::workDone, &keeper, &MemoryKeeper::workDone);
    window.show();
    window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentIndex(1);
    waitIdle(1000);
    const qint64 idle = residentKiB();
    auto *field = window.findChild<TextField *>(QStringLiteral("TextField1"));
    field->setText(pastedJson(16 * MiB));
    window.findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
    waitIdle(50);
    window.findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
    waitIdle(50);
    field->setText(QString());
    window.findChild<TextArea *>(QStringLiteral("TextArea1"))->setText(QString());
    const qint64 after = residentKiB();
    waitIdle(5000);
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(idle), static_cast<long long>(after),
                static_cast<long long>(residentKiB()), static_cast<long long>(statusKiB("VmHWM")));
    return 0;
}

// In a process of its own: 16 MiB pasted into the regular-expression page's
// text area from another program, then cleared by editing (select all,
// Delete), with no press after it, then five seconds of idleness. Prints the
// resident memory before, after idling, the peak, and what the undo history
// keeps, in KiB.
int runMemoryPasteCleared()
{
    Window1 window;
    MemoryKeeper keeper;
    QObject::connect(&window, &Window1::workDone, &keeper, &MemoryKeeper::workDone);
    window.show();
    window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentIndex(3);
    auto *area = window.findChild<TextArea *>(QStringLiteral("TextArea2"));
    area->setFocus();
    QTemporaryFile file;
    {
        const QByteArray json = pastedJson(16 * MiB).toUtf8();
        if (!file.open() || file.write(json) != json.size() || !file.flush())
            return 1;
    }
    malloc_trim(0); // what making the text took does not count as idle
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          file.fileName()});
    if (!xclip.waitForFinished(20000))
        return 1;
    waitIdle(1000);
    const qint64 idle = residentKiB();
    auto key = [area](Qt::Key k, Qt::KeyboardModifiers m) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(area, &press);
    };
    key(Qt::Key_V, Qt::ControlModifier);
    // Another program's text arrives while the window goes on.
    QElapsedTimer waited;
    waited.start();
    while (area->length() < 16 * MiB / 2 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (area->length() < 16 * MiB / 2)
        return 1;
    waitIdle(50);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete, Qt::NoModifier);
    if (!area->text().isEmpty())
        return 1;
    waitIdle(5000);
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(idle), static_cast<long long>(residentKiB()),
                static_cast<long long>(statusKiB("VmHWM")), static_cast<long long>(area->undoHeld() * 2 / 1024));
    return 0;
}

void registerMemory()
{
    add(QStringLiteral("Memory/RoundTrip/16MiB"), [](benchmark::State &state) {
        QList<QByteArray> figures;
        for (auto _ : state) {
            figures = runChild(state, QStringLiteral("--memory-round-trip"), 120000, ' ', "the round trip did not finish");
            if (figures.isEmpty())
                return;
        }
        if (figures.size() != 4) {
            state.SkipWithError("the round trip printed no figures");
            return;
        }
        state.counters["idle_MiB"] = figures[0].toDouble() / 1024.0;
        state.counters["after_round_trip_MiB"] = figures[1].toDouble() / 1024.0;
        state.counters["after_5s_idle_MiB"] = figures[2].toDouble() / 1024.0;
        state.counters["peak_MiB"] = figures[3].toDouble() / 1024.0;
    })->Iterations(1);
    const QString roundTrip = QStringLiteral("Memory/RoundTrip/16MiB");
    targets().push_back({QStringLiteral("memory 5 s after a 16 MiB round trip, above idle (MiB)"), roundTrip, roundTrip,
                         20.0, QStringLiteral("after_5s_idle_MiB"), QStringLiteral("idle_MiB"), true});
    targets().push_back({QStringLiteral("peak memory in a 16 MiB round trip (MiB)"), roundTrip, {}, 1024.0,
                         QStringLiteral("peak_MiB")});

    add(QStringLiteral("Memory/PasteCleared/16MiB"), [](benchmark::State &state) {
        QList<QByteArray> figures;
        for (auto _ : state) {
            figures = runChild(state, QStringLiteral("--memory-paste-cleared"), 120000, ' ', "the paste did not finish");
            if (figures.isEmpty())
                return;
        }
        if (figures.size() != 4) {
            state.SkipWithError("the paste printed no figures");
            return;
        }
        state.counters["idle_MiB"] = figures[0].toDouble() / 1024.0;
        state.counters["after_5s_idle_MiB"] = figures[1].toDouble() / 1024.0;
        state.counters["peak_MiB"] = figures[2].toDouble() / 1024.0;
        state.counters["undo_MiB"] = figures[3].toDouble() / 1024.0;
        state.counters["after_5s_idle_less_undo_MiB"] = (figures[1].toDouble() - figures[3].toDouble()) / 1024.0;
    })->Iterations(1);
    const QString pasted = QStringLiteral("Memory/PasteCleared/16MiB");
    targets().push_back({QStringLiteral("memory 5 s after a 16 MiB paste cleared, above idle less undo (MiB)"), pasted,
                         pasted, 20.0, QStringLiteral("after_5s_idle_less_undo_MiB"), QStringLiteral("idle_MiB"), true});
}
