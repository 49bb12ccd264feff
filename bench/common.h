#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

// What the benchmark suites share: inputs, registration, and the targets
// that the closing table checks.

inline constexpr qsizetype MiB = 1024 * 1024;

// Text as users paste it: JSON with Japanese values, about `bytes` in UTF-8.
QString pastedJson(qsizetype bytes);
QString sizeName(qsizetype bytes);
// Writes `data` into the run's scratch folder; the file's path.
QString writeFile(const QString &name, const QByteArray &data);
// Runs a command-line peer on a file, its output thrown away.
void runPeer(benchmark::State &state, const QStringList &command, const QString &input);
// A memory figure of a process (or of this one) from its status, in KiB:
// "VmRSS" for what is resident now, "VmHWM" for the peak.
qint64 statusKiB(const char *key, qint64 pid = 0);
qint64 residentKiB(qint64 pid = 0);
// Lets the event loop run for `ms` milliseconds, as a window left alone does.
void waitIdle(int ms);
// Runs this program again with `option`, so that the run is measured in a
// process of its own, and splits what it printed at `separator`. Empty,
// with the benchmark skipped and `failure` given as the reason, where the
// child did not end within `timeoutMs` or ended with a failure.
QList<QByteArray> runChild(benchmark::State &state, const QString &option, int timeoutMs, char separator,
                           const char *failure);

benchmark::internal::Benchmark *add(const QString &name, std::function<void(benchmark::State &)> body);

// A target the run is checked against: the time (or the counter) of
// `ours`, divided by that of `reference` when one is named, must stay at or
// under `limit`.
struct Target
{
    QString label;
    QString ours;
    QString reference; // empty: `limit` is in the unit of `ours` itself
    double limit;
    QString counter = {};      // empty: the time in milliseconds
    QString referenceCounter = {}; // the reference's counter, when not `counter`
    bool difference = false;   // ours minus the reference, not their ratio
};
std::vector<Target> &targets();

void registerTools();
void registerPresses();
void registerKeystrokes();
void registerStartup();
void registerMemory();
void registerTextMemory();
void registerCli();
// The child process of the memory benchmark; its exit status.
int runMemoryRoundTrip();
int runMemoryPasteCleared();
int runMemoryText();
