// Benchmarks: tool throughput beside command-line peers, presses through the
// real window beside the toolkit's bare cost of showing the same result, and
// start-up and idle memory beside a minimal Qt window. Ratios close the run.
#include "base32/base32.h"
#include "charset/charset.h"
#include "codec/codec.h"
#include "password/password.h"
#include "qrcode/qrcode.h"
#include "regex/regex.h"
#include "unixtime/unixtime.h"
#include "memory.h"
#include "startup.h"
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <map>
#include <type_traits>
#include <memory>

using namespace benri;

namespace {

// Also the unit that sizeName divides by.
constexpr qsizetype MiB = 1024 * 1024;

// Text as users paste it: JSON with Japanese values, about `bytes` in UTF-8.
QString pastedJson(qsizetype bytes)
{
    static const QString record = QStringLiteral(
        "{\"id\": %1, \"name\": \"山田太郎\", \"kana\": \"ヤマダタロウ\", \"note\": \"正規表現のテスト、"
        "全角：ＡＢＣ１２３\", \"url\": \"https://example.com/items/%1?q=abc\"},\n");
    QString text;
    qsizetype utf8 = 0;
    // Whole records are added until the UTF-8 count reaches `bytes`, so the text ends up slightly
    // longer than asked, never shorter.
    for (int i = 0; utf8 < bytes; ++i) {
        const QString line = record.arg(i);
        text += line;
        utf8 += line.toUtf8().size();
    }
    return text;
}

QString sizeName(qsizetype bytes)
{
    // Integer division: 16 * MiB gives "16MiB", and any size under 1 MiB would be named "0MiB".
    return QStringLiteral("%1MiB").arg(bytes / MiB);
}

QTemporaryDir &scratch()
{
    // One folder for the whole run, shared by every file writeFile makes; it is removed when the
    // static is destroyed at exit.
    static QTemporaryDir dir;
    return dir;
}

QString writeFile(const QString &name, const QByteArray &data)
{
    const QString path = scratch().filePath(name);
    QFile file(path);
    // A short or failed write stops the run, since a peer reading a truncated file would be timed
    // on the wrong input.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Runs a command-line peer on a file, its output thrown away.
void runPeer(benchmark::State &state, const QStringList &command, const QString &input)
{
    // A new process each iteration, so the peer's time includes its own start-up, as it would be
    // run from a shell.
    for (auto _ : state) {
        QProcess p;
        p.setStandardInputFile(input);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(command.first(), command.mid(1));
        // waitForFinished(-1) waits without a time limit; a crash or a failed start marks the
        // benchmark as failed rather than timing it.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("peer failed");
            return;
        }
    }
}

// Two benchmark names whose times Finalize divides, ours over reference, and the label printed for
// that ratio.
struct Pair
{
    QString label;
    QString ours;
    QString reference;
    QString target; // what the ratio must stay under, as text
};
// Filled while benchmarks are registered and read only after they have all run.
std::vector<Pair> &pairs()
{
    static std::vector<Pair> p;
    return p;
}

template <typename F>
benchmark::internal::Benchmark *add(const QString &name, F &&f)
{
    // Real time rather than CPU time, because most of the work happens in child processes or in
    // painting that the CPU clock of this thread would not count.
    return benchmark::RegisterBenchmark(name.toStdString().c_str(), std::forward<F>(f))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// ---- tools beside their command-line peers --------------------------------

void registerTools()
{
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        // Shared pointers so that each lambda registered below holds the same 16 MiB text instead
        // of a copy, and the text lives on after registerTools returns.
        auto text = std::make_shared<QString>(pastedJson(size));
        auto utf8 = std::make_shared<QByteArray>(text->toUtf8());
        auto base64 = std::make_shared<QString>(EncodeBase64(*utf8, 76));
        auto percent = std::make_shared<QString>(EncodeURLComponent(*utf8));
        auto sjis = std::make_shared<QByteArray>(TextToCharset(*text, CharsetChoice::ShiftJIS));
        const QString utf8File = writeFile(QStringLiteral("utf8-") + n, *utf8);
        const QString base64File = writeFile(QStringLiteral("base64-") + n, base64->toLatin1());
        const QString sjisFile = writeFile(QStringLiteral("sjis-") + n, *sjis);
        // The UTF-8 size is the throughput base for most tools, decoders included, so encode and
        // decode figures compare on the same amount of text.
        const qint64 bytes = utf8->size();

        // Captures body and processed by value in the registered lambda, since the enclosing
        // locals are gone when benchmarks run.
        auto tool = [&](const QString &name, auto body, qint64 processed) {
            add(name, [body, processed](benchmark::State &state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(body());
                // Gives the library a bytes-per-second figure to print beside the time.
                state.SetBytesProcessed(state.iterations() * processed);
            });
        };
        auto peer = [&](const QString &name, const QStringList &command, const QString &file) {
            add(name, [command, file](benchmark::State &state) { runPeer(state, command, file); });
        };
        // Every tool/peer pair must be at least as fast as the peer: target 1.0.
        auto pair = [&](const QString &what) {
            pairs().push_back({what + QLatin1Char('/') + n, what + QStringLiteral("/ours/") + n,
                               what + QStringLiteral("/peer/") + n, QStringLiteral("1.0")});
        };

        tool(QStringLiteral("Base64Encode/ours/") + n, [=] { return Base64EncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base64Encode/peer/") + n, {"base64", "-w", "76"}, utf8File);
        pair(QStringLiteral("Base64Encode"));
        tool(QStringLiteral("Base64Decode/ours/") + n, [=] { return Base64DecodeText(*base64, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base64Decode/peer/") + n, {"base64", "-d", "-i"}, base64File);
        pair(QStringLiteral("Base64Decode"));
        // The percent tools are timed alone: no peer command is registered for them, so no ratio
        // is printed.
        tool(QStringLiteral("PercentEncode/ours/") + n, [=] { return UriEncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("PercentDecode/ours/") + n, [=] { return UriDecodeText(*percent, CharsetChoice::UTF8); },
             bytes);
        tool(QStringLiteral("ShiftJisEncode/ours/") + n,
             [=] { return TextToCharset(*text, CharsetChoice::ShiftJIS); }, bytes);
        peer(QStringLiteral("ShiftJisEncode/peer/") + n, {"iconv", "-f", "UTF-8", "-t", "CP932"}, utf8File);
        pair(QStringLiteral("ShiftJisEncode"));
        // The Shift_JIS size, not the UTF-8 one, as that is what this decoder reads.
        tool(QStringLiteral("ShiftJisDecode/ours/") + n,
             [=] { return CharsetToText(*sjis, CharsetChoice::ShiftJIS); }, sjis->size());
        peer(QStringLiteral("ShiftJisDecode/peer/") + n, {"iconv", "-f", "CP932", "-t", "UTF-8"}, sjisFile);
        pair(QStringLiteral("ShiftJisDecode"));
        tool(QStringLiteral("Base32Encode/ours/") + n, [=] { return Base32EncodeText(*text, CharsetChoice::UTF8); },
             bytes);
        peer(QStringLiteral("Base32Encode/peer/") + n, {"basenc", "--base32"}, utf8File);
        pair(QStringLiteral("Base32Encode"));

        // A match near the end of the subject.
        auto subject = std::make_shared<QString>(*text + QStringLiteral("\nerror at 2026-12-12 09:00:00\n"));
        const QString subjectFile = writeFile(QStringLiteral("subject-") + n, subject->toUtf8());
        const QString pattern = QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}");
        tool(QStringLiteral("FindFirstMatch/ours/") + n, [=] { return FindFirstMatch(pattern, *subject); }, bytes);
        // -m1 and -o make grep stop after printing the first match, the same work as
        // FindFirstMatch.
        peer(QStringLiteral("FindFirstMatch/peer/") + n, {"grep", "-P", "-o", "-m1", pattern}, subjectFile);
        pair(QStringLiteral("FindFirstMatch"));
        // A ten-digit number appended at the very end, so the search has to cross the whole text.
        auto timeText = std::make_shared<QString>(*text + QStringLiteral(" 1700000000"));
        tool(QStringLiteral("FindUnixTime/ours/") + n, [=] { return FindUnixTime(*timeText); }, bytes);
    }

    add(QStringLiteral("MakeQRCode/largest"), [](benchmark::State &state) {
        const QString text = QString(983, QChar(0x3042)); // あ x 983: version 40 in UTF-8 byte mode
        for (auto _ : state)
            benchmark::DoNotOptimize(MakeQRCode(text));
    });
    add(QStringLiteral("GeneratePassword/256"), [](benchmark::State &state) {
        PasswordOptions options;
        options.kigou = true;
        // Created once outside the loop, so only password generation is timed.
        SystemRandom r;
        for (auto _ : state)
            benchmark::DoNotOptimize(GeneratePassword(options, 256, r));
    })->Unit(benchmark::kMicrosecond);
}

// ---- presses through the real window --------------------------------------

struct Page
{
    // Object names of a button, the control it reads and the control it writes, looked up with
    // findChild on the shared window.
    const char *button;
    const char *input;
    const char *output;
};

// A control that is not a TextField is treated as a TextArea.
void setText(QWidget *w, const QString &text)
{
    if (auto *field = qobject_cast<TextField *>(w))
        field->setText(text);
    else
        qobject_cast<TextArea *>(w)->setText(text);
}

// Any control other than a TextField is read as a QPlainTextEdit.
QString textOf(QWidget *w)
{
    if (auto *field = qobject_cast<TextField *>(w))
        return field->text();
    return qobject_cast<QPlainTextEdit *>(w)->toPlainText();
}

Window1 &window()
{
    // Created on first use and never deleted, so every press benchmark works on the same shown
    // window.
    static Window1 *w = [] {
        auto *created = new Window1;
        // Any error the window reports ends the run, so a failing press is never timed as a fast
        // one.
        created->setErrorReporter([](const QString &m) { qFatal("handler failed: %s", qPrintable(m)); });
        created->show();
        return created;
    }();
    return *w;
}

// Shows a control's page and lets the window paint, as after a press.
void settle(QWidget *w)
{
    // The control's parent widget is taken as its tab page in TabPanel1.
    window().findChild<QTabWidget *>(QStringLiteral("TabPanel1"))->setCurrentWidget(w->parentWidget());
    QCoreApplication::processEvents();
    // repaint paints at once instead of scheduling a paint, so the time includes drawing the
    // result.
    window().repaint();
}

void registerPresses()
{
    const Page pages[] = {
        {"PushButton1", "TextField1", "TextArea1"}, // Base64 encode
        {"PushButton2", "TextArea1", "TextField1"}, // Base64 decode into the single-line field
        {"PushButton7", "TextField1", "TextArea1"}, // percent-encode
        {"PushButton8", "TextArea1", "TextField1"}, // percent-decode
        {"PushButton5", "TextField3", "TextField4"}, // Base32
        {"PushButton3", "TextArea2", "TextArea3"},  // regular expression
    };
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        auto text = std::make_shared<QString>(pastedJson(size));
        for (const Page &page : pages) {
            const QString button = QString::fromLatin1(page.button);
            // The input each press reads, and the result it shows.
            auto input = std::make_shared<QString>();
            // Decode buttons get the encoded form of the text, and the regular expression page
            // gets the subject with its match near the end; the rest read the plain text.
            if (button == QLatin1String("PushButton2"))
                *input = EncodeBase64(text->toUtf8(), 76);
            else if (button == QLatin1String("PushButton8"))
                *input = EncodeURLComponent(text->toUtf8());
            else if (button == QLatin1String("PushButton3"))
                *input = *text + QStringLiteral("\nerror at 2026-12-12 09:00:00\n");
            else
                *input = *text;
            const QString name = QStringLiteral("Press/%1/%2/").arg(button, QString::fromLatin1(page.output));
            // Sets the pattern, fills the input, empties the output and shows the page; it runs
            // with timing paused, so each measured iteration is the click and the paint.
            auto prepare = [page, input] {
                Window1 &w = window();
                w.findChild<TextField *>(QStringLiteral("TextField2"))
                    ->setText(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"));
                setText(w.findChild<QWidget *>(QString::fromLatin1(page.input)), *input);
                setText(w.findChild<QWidget *>(QString::fromLatin1(page.output)), QString());
                settle(w.findChild<QWidget *>(QString::fromLatin1(page.output)));
            };
            // 16 MiB runs get 2 iterations and 1 MiB runs get 10.
            add(name + QStringLiteral("press/") + n, [page, prepare](benchmark::State &state) {
                QWidget *out = window().findChild<QWidget *>(QString::fromLatin1(page.output));
                auto *b = window().findChild<QPushButton *>(QString::fromLatin1(page.button));
                for (auto _ : state) {
                    state.PauseTiming();
                    prepare();
                    state.ResumeTiming();
                    b->click();
                    settle(out);
                }
            })->Iterations(size > MiB ? 2 : 10);
            // The toolkit alone showing the same result; with readInput, also
            // reading the input, which any press must pay before its tool runs.
            auto bare = [page, prepare](bool readInput) {
                // One real press before the loop supplies the result, so each iteration times only
                // setting that text and painting it, the least any press could cost.
                return [page, prepare, readInput](benchmark::State &state) {
                    QWidget *in = window().findChild<QWidget *>(QString::fromLatin1(page.input));
                    QWidget *out = window().findChild<QWidget *>(QString::fromLatin1(page.output));
                    auto *b = window().findChild<QPushButton *>(QString::fromLatin1(page.button));
                    prepare();
                    b->click();
                    const QString result = textOf(out);
                    for (auto _ : state) {
                        state.PauseTiming();
                        prepare();
                        state.ResumeTiming();
                        if (readInput)
                            benchmark::DoNotOptimize(textOf(in));
                        setText(out, result);
                        settle(out);
                    }
                };
            };
            add(name + QStringLiteral("bare/") + n, bare(false))->Iterations(size > MiB ? 2 : 10);
            add(name + QStringLiteral("bareio/") + n, bare(true))->Iterations(size > MiB ? 2 : 10);
            // Each press may take at most 1.5 times the bare display, once without and once with
            // reading the input.
            pairs().push_back({name + n, name + QStringLiteral("press/") + n, name + QStringLiteral("bare/") + n,
                               QStringLiteral("1.5")});
            pairs().push_back({name + n + QStringLiteral(" (incl. reading)"), name + QStringLiteral("press/") + n,
                               name + QStringLiteral("bareio/") + n, QStringLiteral("1.5")});
        }
    }
}

// A keystroke at the end of a long single-line text, painted: our field
// beside the toolkit's line edit.
template <typename Field>
void typeAtTheEnd(benchmark::State &state, const QString &text)
{
    Field field;
    if constexpr (std::is_same_v<Field, QLineEdit>)
        field.setMaxLength(std::numeric_limits<int>::max());
    field.resize(600, 24);
    field.show();
    field.setText(text);
    field.setFocus();
    for (auto _ : state) {
        // Each iteration adds one more "x", so the text grows by one character per iteration.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&field, &key);
        // Paints synchronously so that the time covers drawing as well as handling the key.
        field.repaint();
    }
}

void registerKeystrokes()
{
    for (const qsizetype size : {1 * MiB, 16 * MiB}) {
        const QString n = sizeName(size);
        auto text = std::make_shared<QString>(pastedJson(size));
        add(QStringLiteral("Keystroke/TextField/") + n,
            [text](benchmark::State &state) { typeAtTheEnd<TextField>(state, *text); })
            ->Iterations(20);
        // 16 MiB is measured for our field only, so no ratio is formed there.
        if (size > MiB)
            continue; // the toolkit's line edit takes seconds a key there
        add(QStringLiteral("Keystroke/QLineEdit/") + n,
            [text](benchmark::State &state) { typeAtTheEnd<QLineEdit>(state, *text); })
            ->Iterations(3);
    }
}

// ---- start-up and idle memory ----------------------------------------------

qint64 residentKiB(qint64 pid)
{
    // Linux only: VmRSS in /proc/<pid>/status is the resident size in kB; -1 when the process or
    // the line is gone.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Whether the process has put up a visible window with that title.
bool windowVisible(qint64 pid, const QString &title)
{
    QProcess p;
    // --all: the window must match the process and the title, not either.
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                        title});
    // Waits up to 30 seconds, the default; no output means no matching window yet.
    p.waitForFinished();
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

void startup(benchmark::State &state, const QString &program, const QString &title)
{
    // The check needs a real X server and xdotool, so offscreen runs skip rather than fail.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("needs an X display and xdotool (run scripts/bench.sh)");
        return;
    }
    qint64 rss = 0;
    for (auto _ : state) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Forced to xcb so the child shows on the X display even when this process runs offscreen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        p.start(program, {});
        // Polls every millisecond, each poll starting its own xdotool process.
        while (!windowVisible(p.processId(), title))
            QThread::msleep(1);
        // Manual time: only the span until the window is visible counts, not the idle wait or the
        // kill below.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // One second of idling before the resident size is read, so start-up peaks have settled.
        QThread::msleep(1000); // idle
        rss = residentKiB(p.processId());
        p.kill();
        p.waitForFinished();
    }
    // Only the last iteration's size is reported.
    state.counters["idle_RSS_MiB"] = double(rss) / 1024.0;
}

void registerStartup()
{
    benchmark::RegisterBenchmark("Startup/benri", [](benchmark::State &s) {
        startup(s, QStringLiteral(BENRI_EXECUTABLE), QStringLiteral("もふりんの便利ツール"));
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
    benchmark::RegisterBenchmark("Startup/minimal", [](benchmark::State &s) {
        startup(s, QStringLiteral(BENRI_MINIMAL_WINDOW), QStringLiteral("minimal window"));
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
    // Start-up may take at most 1.3 times that of the minimal window.
    pairs().push_back({QStringLiteral("Startup"), QStringLiteral("Startup/benri"), QStringLiteral("Startup/minimal"),
                       QStringLiteral("1.3")});
}

// Prints the usual table, then each pair's ratio against its target.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregate rows such as mean and median, and failed runs, are left out of the ratios.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The name without the suffixes the library adds ("/real_time", ...).
            QString name = QString::fromStdString(run.benchmark_name());
            // "Press/PushButton1/TextArea1/press/1MiB/iterations:10/real_time" is cut back to
            // "Press/PushButton1/TextArea1/press/1MiB", the name stored in Pair.
            for (const char *suffix : {"/iterations:", "/real_time", "/manual_time"})
                if (const qsizetype at = name.indexOf(QLatin1String(suffix)); at >= 0)
                    name.truncate(at);
            // The time comes in the run's own unit; microsecond runs are scaled to milliseconds,
            // all others are registered in milliseconds.
            m_ms[name] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
            auto rss = run.counters.find("idle_RSS_MiB");
            if (rss != run.counters.end())
                m_rss[name] = rss->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %12s %12s %8s %8s\n", "ratio (ours / reference)", "ours ms", "ref ms", "ratio",
                    "target");
        int missed = 0;
        for (const Pair &p : pairs()) {
            // A pair whose side was skipped, failed or filtered out prints no row.
            if (!m_ms.count(p.ours) || !m_ms.count(p.reference))
                continue;
            const double ratio = m_ms[p.ours] / m_ms[p.reference];
            const bool ok = ratio <= p.target.toDouble();
            // Counts the pairs over their target; the count is printed but the exit status stays
            // 0.
            missed += !ok;
            std::printf("%-44s %12.2f %12.2f %8.2f %6s %s\n", qPrintable(p.label), m_ms[p.ours], m_ms[p.reference],
                        ratio, qPrintable(QStringLiteral("<=") + p.target), ok ? "" : "MISSED");
        }
        // Printed only when both start-up runs reported an idle size.
        if (m_rss.count(QStringLiteral("Startup/benri")) && m_rss.count(QStringLiteral("Startup/minimal")))
            std::printf("%-44s %12.1f %12.1f %8.2f\n", "idle memory (RSS MiB)", m_rss[QStringLiteral("Startup/benri")],
                        m_rss[QStringLiteral("Startup/minimal")],
                        m_rss[QStringLiteral("Startup/benri")] / m_rss[QStringLiteral("Startup/minimal")]);
        std::printf("targets missed: %d\n", missed);
    }

private:
    std::map<QString, double> m_ms;
    std::map<QString, double> m_rss;
};

} // namespace

int main(int argc, char **argv)
{
    // Without a display, the offscreen platform lets the window benchmarks run headless; the
    // start-up benchmarks then skip themselves.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Same allocator settings as the program, so window timings and memory match a real start.
    MemoryKeeper::TuneAllocator(); // as the program does at start-up
    QApplication app(argc, argv);
    registerTools();
    registerPresses();
    registerKeystrokes();
    registerStartup();
    // Called after every benchmark is registered, so command-line filters apply to all of them.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
