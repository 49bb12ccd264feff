// Benchmarks, one suite a file: tools beside their command-line peers,
// presses through the real window, keystrokes, start-up and memory. The run
// ends with a table of every target; with --check, a missed target fails it.
#include "common.h"

#include "memory.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Whether a run ended in SkipWithError (or was skipped), so that it has no
// figures. Google Benchmark 1.7 says so with error_occurred, 1.8 and later
// with skipped.
template <typename Run>
bool endedWithoutFigures(const Run &run)
{
    if constexpr (requires { run.skipped; })
        return run.skipped != decltype(run.skipped){};
    else
        return run.error_occurred;
}

// Prints the usual table, then each target with the figure it was held to.
class TargetReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    int missed() const { return m_missed; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || endedWithoutFigures(run))
                continue;
            // The name without the suffixes the library adds ("/real_time", ...).
            QString name = QString::fromStdString(run.benchmark_name());
            for (const char *suffix : {"/iterations:", "/real_time", "/manual_time"})
                if (const qsizetype at = name.indexOf(QLatin1String(suffix)); at >= 0)
                    name.truncate(at);
            m_values[name][QString()] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
            for (const auto &[counter, value] : run.counters)
                m_values[name][QString::fromStdString(counter)] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-58s %12s %12s %10s %10s\n", "target", "ours", "reference", "figure", "limit");
        for (const Target &t : targets()) {
            const QString referenceCounter = t.referenceCounter.isEmpty() ? t.counter : t.referenceCounter;
            if (!has(t.ours, t.counter) || (!t.reference.isEmpty() && !has(t.reference, referenceCounter))) {
                std::printf("%-58s %12s\n", qPrintable(t.label), "not run");
                continue;
            }
            const double ours = m_values[t.ours][t.counter];
            const double reference = t.reference.isEmpty() ? 0.0 : m_values[t.reference][referenceCounter];
            const double figure = t.reference.isEmpty() ? ours : t.difference ? ours - reference : ours / reference;
            const bool ok = figure <= t.limit;
            m_missed += !ok;
            std::printf("%-58s %12.2f %12s %10.2f %10s %s\n", qPrintable(t.label), ours,
                        t.reference.isEmpty() ? "" : qPrintable(QString::number(reference, 'f', 2)), figure,
                        qPrintable(QStringLiteral("<=") + QString::number(t.limit)), ok ? "" : "MISSED");
        }
        std::printf("targets missed: %d\n", m_missed);
    }

private:
    bool has(const QString &name, const QString &counter) const
    {
        const auto run = m_values.find(name);
        return run != m_values.end() && run->second.count(counter);
    }

    std::map<QString, std::map<QString, double>> m_values;
    int m_missed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // --check: a missed target fails the run. The rest goes to the library.
    bool check = false;
    bool roundTrip = false;
    bool pasteCleared = false;
    bool text = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else if (std::strcmp(argv[i], "--memory-round-trip") == 0)
            roundTrip = true;
        else if (std::strcmp(argv[i], "--memory-paste-cleared") == 0)
            pasteCleared = true;
        else if (std::strcmp(argv[i], "--memory-text") == 0)
            text = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MemoryKeeper::TuneAllocator(); // as the program does at start-up
    QApplication app(argc, argv);
    if (roundTrip)
        return runMemoryRoundTrip();
    if (pasteCleared)
        return runMemoryPasteCleared();
    if (text)
        return runMemoryText();
    registerTools();
    registerPresses();
    registerKeystrokes();
    registerStartup();
    registerMemory();
    registerTextMemory();
    registerCli();
    benchmark::Initialize(&argc, argv);
    TargetReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return check && reporter.missed() > 0 ? 1 : 0;
}
