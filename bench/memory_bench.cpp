// The memory of large texts through the real window: 64 MiB pasted from
// another program into the BASE64/URI page's field, selected whole and
// copied, then each Base64/URI button pressed with it there. For each step,
// the peak above the memory at rest before it, and the memory five seconds
// later beside what the controls and the clipboard then hold.
#include "common.h"

#include "memory.h"
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryFile>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr qsizetype kText = 64 * MiB;

// The peak resident memory starts over from what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void key(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(to, &press);
}

// The steps of the run, in the order they are made.
const char *const kSteps[] = {"paste", "copy", "PushButton1", "PushButton2", "PushButton7", "PushButton8"};

} // namespace

// In a process of its own. For each step prints: its name, the memory at
// rest before it, its peak, the memory five seconds after it, and what the
// controls and the clipboard hold before and after it, in KiB.
int runMemoryText()
{
    Window1 window;
    window.setErrorReporter([](const QString &m) { qFatal("handler failed: %s", qPrintable(m)); });
    MemoryKeeper keeper;
    QObject::connect(&window, &Window1::workDone, &keeper, &MemoryKeeper::workDone);
    window.show();
    window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentIndex(1);
    auto *field = window.findChild<TextField *>(QStringLiteral("TextField1"));
    auto *area = window.findChild<TextArea *>(QStringLiteral("TextArea1"));
    field->setFocus();

    QTemporaryFile file;
    {
        const QByteArray json = pastedJson(kText).toUtf8();
        if (!file.open() || file.write(json) != json.size() || !file.flush())
            return 1;
    }
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          file.fileName()});
    if (!xclip.waitForFinished(60000))
        return 1;
    const qsizetype characters = QString::fromUtf8([&] {
                                     QFile f(file.fileName());
                                     return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                                 }())
                                     .size();
    malloc_trim(0); // what making the text took does not count as idle
    waitIdle(1000);

    // What the controls and the clipboard hold: the texts' characters, what
    // undo keeps, and the clipboard's copy if it is ours.
    auto held = [&] {
        qsizetype bytes = 2 * (field->length() + area->length() + field->undoHeld() + area->undoHeld());
        if (QGuiApplication::clipboard()->ownsClipboard())
            bytes += QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")).size();
        return bytes / 1024;
    };
    auto measure = [&](const char *name, const std::function<bool()> &step) {
        const qint64 heldBefore = held();
        const qint64 before = residentKiB();
        resetPeak();
        if (!step())
            return false;
        const qint64 peak = statusKiB("VmHWM");
        waitIdle(5000);
        const qint64 after = residentKiB();
        const qint64 heldAfter = held();
        std::printf("%s %lld %lld %lld %lld %lld\n", name, static_cast<long long>(before), static_cast<long long>(peak),
                    static_cast<long long>(after), static_cast<long long>(heldBefore), static_cast<long long>(heldAfter));
        std::fflush(stdout);
        return true;
    };

    const bool ok = measure(kSteps[0], [&] {
        key(field, Qt::Key_V, Qt::ControlModifier);
        QElapsedTimer waited;
        waited.start();
        while (field->length() != characters && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return field->length() == characters;
    }) && measure(kSteps[1], [&] {
        key(field, Qt::Key_A, Qt::ControlModifier);
        key(field, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->ownsClipboard();
    });
    if (!ok)
        return 1;
    for (const char *button : {kSteps[2], kSteps[3], kSteps[4], kSteps[5]}) {
        if (!measure(button, [&] {
                window.findChild<QPushButton *>(QString::fromLatin1(button))->click();
                return true;
            }))
            return 1;
    }
    return 0;
}

void registerTextMemory()
{
    add(QStringLiteral("Memory/Text/64MiB"), [](benchmark::State &state) {
        QList<QByteArray> lines;
        for (auto _ : state) {
            lines = runChild(state, QStringLiteral("--memory-text"), 600000, '\n', "the run did not finish");
            if (lines.isEmpty())
                return;
        }
        if (lines.size() != qsizetype(std::size(kSteps))) {
            state.SkipWithError("the run printed no figures");
            return;
        }
        const double n = double(kText) / 1024.0; // KiB
        double idle = 0; // at rest before the paste: the program's idle memory
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 6)
                continue;
            const std::string step = f[0].toStdString();
            const double before = f[1].toDouble(), peak = f[2].toDouble(), after = f[3].toDouble();
            const double heldBefore = f[4].toDouble(), heldAfter = f[5].toDouble();
            if (step == "paste")
                idle = before;
            if (step.rfind("PushButton", 0) == 0) {
                // A press, from its own rest, with what it adds to the controls.
                const double grown = heldAfter - heldBefore;
                state.counters[step + "_peak_per_N"] = (peak - before - std::max(0.0, grown)) / n;
                state.counters[step + "_after_5s_over_held_MiB"] = (after - before - grown) / 1024.0;
            } else {
                // The paste and the copy, from the program's idle memory.
                state.counters[step + "_peak_per_N"] = (peak - idle) / n;
                state.counters[step + "_after_5s_over_held_MiB"] = (after - idle - heldAfter) / 1024.0;
            }
            state.counters[step + "_peak_MiB"] = peak / 1024.0;
            state.counters[step + "_after_5s_MiB"] = after / 1024.0;
            state.counters[step + "_held_MiB"] = heldAfter / 1024.0;
        }
    })->Iterations(1);
    const QString name = QStringLiteral("Memory/Text/64MiB");
    for (const char *step : kSteps) {
        const QString s = QString::fromLatin1(step);
        targets().push_back({QStringLiteral("peak of %1 at 64 MiB, above rest (x N)").arg(s), name, {}, 3.0,
                             s + QStringLiteral("_peak_per_N")});
        targets().push_back({QStringLiteral("memory 5 s after %1, above what is held (MiB)").arg(s), name, {}, 20.0,
                             s + QStringLiteral("_after_5s_over_held_MiB")});
    }
}
