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
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <cstdio>

Window1 &benchWindow();

namespace {

// Whether the process has put up a visible window with that title.
bool windowVisible(qint64 pid, const QString &title)
{
    QProcess p;
    // --all: the window must match the process and the title, not either.
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                        title});
    p.waitForFinished();
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

void startup(benchmark::State &state, const QString &program, const QString &title)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("needs an X display and xdotool (run scripts/bench.sh)");
        return;
    }
    constexpr qint64 kDeadlineMs = 20000;
    qint64 rss = 0;
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        p.start(program, {});
        bool shown = false;
        while (!(shown = windowVisible(p.processId(), title)) && timer.elapsed() < kDeadlineMs)
            QThread::msleep(10);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!shown) {
            p.kill();
            p.waitForFinished();
            state.SkipWithError("no window within the deadline");
            return;
        }
        QThread::msleep(1000); // idle
        rss = residentKiB(p.processId());
        p.kill();
        p.waitForFinished();
    }
    state.counters["idle_RSS_MiB"] = double(rss) / 1024.0;
}

void waitIdle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

} // namespace

void registerStartup()
{
    benchmark::RegisterBenchmark("Startup/benri", [](benchmark::State &s) {
        startup(s, QStringLiteral(BENRI_EXECUTABLE), QStringLiteral("もふりんの便利ツール"));
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
    benchmark::RegisterBenchmark("Startup/minimal", [](benchmark::State &s) {
        startup(s, QStringLiteral(BENRI_MINIMAL_WINDOW), QStringLiteral("minimal window"));
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
    targets().push_back({QStringLiteral("Startup"), QStringLiteral("Startup/benri"), QStringLiteral("Startup/minimal"),
                         1.3, {}});
    targets().push_back({QStringLiteral("idle memory above the minimal window (MiB)"), QStringLiteral("Startup/benri"),
                         QStringLiteral("Startup/minimal"), 15.0, QStringLiteral("idle_RSS_MiB"), {}, true});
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
    QObject::connect(&window, &Window1::handlerFinished, &keeper, &MemoryKeeper::workDone);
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

void registerMemory()
{
    add(QStringLiteral("Memory/RoundTrip/16MiB"), [](benchmark::State &state) {
        QList<QByteArray> figures;
        for (auto _ : state) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-round-trip")});
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                state.SkipWithError("the round trip did not finish");
                return;
            }
            figures = child.readAllStandardOutput().trimmed().split(' ');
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
}
