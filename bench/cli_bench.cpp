// benri-cli beside the command-line peers on 64 MiB inputs, its peak memory
// on 1 GiB streams made as they are read, and its start-up on small inputs.
#include "common.h"

#include "charset/charset.h"
#include "codec/codec.h"
#include "stream/stream.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, passed on to every spawned command.
extern char **environ;

namespace {

const QString kCli = QStringLiteral(BENRI_CLI);

// Runs a pipeline of commands, the first reading `input`, the last writing
// to /dev/null, with as little of our own in between as a shell would put;
// returns the CPU time (user and system) of all of them in milliseconds, or
// -1 when one did not run or failed.
double pipelineCpuMs(const std::vector<QStringList> &pipeline, const QString &input)
{
    std::vector<pid_t> pids;
    // After each spawn this holds the read end of the pipe just made, for the next command's
    // standard input.
    int previous = -1; // the read end of the pipe into the next command
    bool started = true;
    const QByteArray inputPath = input.toLocal8Bit();
    // Stops at the first command that could not be started; the ones already running are still
    // waited for below.
    for (std::size_t k = 0; k < pipeline.size() && started; ++k) {
        // Owns the bytes that argv points into, so the pointers stay valid until posix_spawnp has
        // used them.
        QList<QByteArray> storage;
        std::vector<char *> argv;
        for (const QString &word : pipeline[k])
            storage.append(word.toLocal8Bit());
        for (QByteArray &word : storage)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int next[2] = {-1, -1};
        const bool last = k + 1 == pipeline.size();
        // Both pipe ends close on exec, so each child keeps only the copies placed on 0 and 1 and
        // no stray write end delays end of file.
        if (!last && pipe2(next, O_CLOEXEC) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The first command reads the input file directly, as a shell redirection would.
        if (previous < 0)
            posix_spawn_file_actions_addopen(&actions, 0, inputPath.constData(), O_RDONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, previous, 0);
        if (last)
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, next[1], 1);
        pid_t pid = 0;
        started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (started)
            pids.push_back(pid);
        // The parent's copy of the read end is closed once the child has its own.
        if (previous >= 0)
            close(previous);
        if (!last) {
            // Closing the parent's write end lets the next command see end of file when its writer
            // exits.
            close(next[1]);
            previous = next[0];
        }
    }
    if (previous >= 0)
        close(previous);
    double ms = 0;
    bool ok = started;
    for (const pid_t pid : pids) {
        int status = 0;
        struct rusage usage;
        // wait4 returns the resource usage of that child alone; any abnormal or nonzero exit makes
        // the whole pipeline count as failed.
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
        // 0 s 3000 µs user plus 0 s 1500 µs system adds 3 + 1.5 = 4.5 ms.
        ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    return ok ? ms : -1;
}

// The largest resident size of `command` (in KiB) while it reads what
// `source` (a shell pipeline) writes, as /usr/bin/time measures it.
qint64 peakWhileStreaming(const QString &source, const QStringList &command)
{
    QTemporaryFile report;
    if (!report.open())
        return -1;
    QStringList quoted;
    for (const QString &word : command)
        quoted << QLatin1Char('\'') + word + QLatin1Char('\'');
    // Only the measured command runs under /usr/bin/time; the generator in front of it is not
    // measured.
    const QString line = QStringLiteral("%1 | /usr/bin/time -v -o '%2' %3 >/dev/null")
                             .arg(source, report.fileName(), quoted.join(QLatin1Char(' ')));
    // A nonzero exit of the pipeline, the status of its last command, counts as failure.
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), line}) != 0)
        return -1;
    for (const QByteArray &entry : report.readAll().split('\n')) {
        const QByteArray field = entry.trimmed();
        // The line GNU time writes with -v; the number after the colon is in kilobytes.
        if (field.startsWith("Maximum resident set size (kbytes):"))
            return field.mid(field.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

// `utf8` in one of the Japanese sets, as the program's own stream writes it.
QByteArray convertedBy(std::unique_ptr<benri::ByteStream> stage, const QByteArray &utf8)
{
    std::string out;
    stage->Feed(std::string_view(utf8.constData(), std::size_t(utf8.size())), out);
    // Finish writes out whatever the stage still holds after the last Feed.
    stage->Finish(out);
    return QByteArray::fromStdString(out);
}

} // namespace

void registerCli()
{
    // One input size, 64 MiB, for every ours/peer pair below.
    const qsizetype size = 64 * MiB;
    const QString n = sizeName(size);
    const QString text = pastedJson(size);
    const QByteArray utf8 = text.toUtf8();
    const QByteArray sjis = benri::TextToCharset(text, benri::CharsetChoice::ShiftJIS);
    const QString utf8File = writeFile(QStringLiteral("cli-utf8"), utf8);
    const QString base64File = writeFile(QStringLiteral("cli-base64"), benri::EncodeBase64(utf8, 76).toLatin1());
    const QString sjisFile = writeFile(QStringLiteral("cli-sjis"), sjis);
    const QString sjisBase64File = writeFile(QStringLiteral("cli-sjis-base64"), benri::EncodeBase64(sjis, 76).toLatin1());
    // The EUC-JP and ISO-2022-JP inputs come from the program's own converters.
    const QByteArray euc = convertedBy(benri::MakeTextToEucJp(), utf8);
    const QByteArray iso = convertedBy(benri::MakeTextToIso2022Jp(), utf8);
    const QString eucFile = writeFile(QStringLiteral("cli-euc"), euc);
    const QString eucBase64File = writeFile(QStringLiteral("cli-euc-base64"), benri::EncodeBase64(euc, 76).toLatin1());
    const QString isoFile = writeFile(QStringLiteral("cli-iso"), iso);
    const QString isoBase64File = writeFile(QStringLiteral("cli-iso-base64"), benri::EncodeBase64(iso, 76).toLatin1());

    struct Pair
    {
        const char *what;
        QStringList ours;
        QString oursInput;
        QStringList peer;
        QString peerInput;
    };
    const QString quote = QStringLiteral(
        "import sys, urllib.parse; sys.stdout.write(urllib.parse.quote(sys.stdin.buffer.read(), safe=''))");
    const Pair pairs[] = {
        {"Base64Encode", {kCli, "base64"}, utf8File, {"base64", "-w", "76"}, utf8File},
        {"Base64Decode", {kCli, "base64", "-d"}, base64File, {"base64", "-d", "-i"}, base64File},
        {"Base32Encode", {kCli, "base32"}, utf8File, {"basenc", "--base32"}, utf8File},
        // Ours converts and encodes in Base64 as well: there is no command
        // for the character set alone.
        {"ShiftJisEncode", {kCli, "base64", "--charset", "sjis"}, utf8File, {"iconv", "-f", "UTF-8", "-t", "CP932"}, utf8File},
        {"ShiftJisDecode", {kCli, "base64", "-d", "--charset", "sjis"}, sjisBase64File, {"iconv", "-f", "CP932", "-t", "UTF-8"}, sjisFile},
        {"EucJpEncode", {kCli, "base64", "--charset", "euc-jp"}, utf8File, {"iconv", "-f", "UTF-8", "-t", "EUC-JP"}, utf8File},
        {"EucJpDecode", {kCli, "base64", "-d", "--charset", "euc-jp"}, eucBase64File, {"iconv", "-f", "EUC-JP", "-t", "UTF-8"}, eucFile},
        {"Iso2022JpEncode", {kCli, "base64", "--charset", "iso-2022-jp"}, utf8File,
         {"iconv", "-f", "UTF-8", "-t", "ISO-2022-JP"}, utf8File},
        {"Iso2022JpDecode", {kCli, "base64", "-d", "--charset", "iso-2022-jp"}, isoBase64File,
         {"iconv", "-f", "ISO-2022-JP", "-t", "UTF-8"}, isoFile},
        {"GuessedDecode", {kCli, "base64", "-d", "--charset", "auto"}, eucBase64File, {"iconv", "-f", "EUC-JP", "-t", "UTF-8"}, eucFile},
        {"UriEncode", {kCli, "uri"}, utf8File, {"python3", "-c", quote}, utf8File},
    };
    for (const Pair &pair : pairs) {
        const QString what = QStringLiteral("Cli/") + QLatin1String(pair.what);
        // Three iterations each, as every run starts a process over 64 MiB.
        add(what + QStringLiteral("/ours/") + n, [pair](benchmark::State &state) { runPeer(state, pair.ours, pair.oursInput); })
            ->Iterations(3);
        add(what + QStringLiteral("/peer/") + n, [pair](benchmark::State &state) { runPeer(state, pair.peer, pair.peerInput); })
            ->Iterations(3);
        // Registered with a ratio target of 1.0, as for the tools in the main benchmark.
        targets().push_back({what + QLatin1Char('/') + n, what + QStringLiteral("/ours/") + n,
                             what + QStringLiteral("/peer/") + n, 1.0, {}});
    }

    // 1 GiB made by a generator as it is read, never stored.
    struct Stream
    {
        const char *what;
        QString source;
        QStringList command;
    };
    // 1073741824 bytes is 2^30, exactly 1 GiB.
    const QString gib = QStringLiteral("head -c 1073741824");
    // `yes` repeats its line without end and head cuts the stream at 1 GiB, so the input is made
    // while it is read and never stored.
    const Stream streams[] = {
        {"base64", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base64"}},
        {"base64 -d", QStringLiteral("yes QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo= | ") + gib, {kCli, "base64", "-d"}},
        {"base32", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base32"}},
        {"uri", QStringLiteral("yes 日本語のテキスト | ") + gib, {kCli, "uri"}},
        {"uri -d", QStringLiteral("yes %E6%97%A5%E6%9C%AC | ") + gib, {kCli, "uri", "-d"}},
        {"base64 --charset sjis", QStringLiteral("yes 日本語のテキスト | ") + gib, {kCli, "base64", "--charset", "sjis"}},
        {"base64 -d --charset sjis", QStringLiteral("yes k/qWe4zqgsyDZYNMg1iDZw== | ") + gib, {kCli, "base64", "-d", "--charset", "sjis"}},
        {"base64 --charset iso-2022-jp", QStringLiteral("yes 日本語のテキスト | ") + gib, {kCli, "base64", "--charset", "iso-2022-jp"}},
        {"base64 -d --charset euc-jp", QStringLiteral("yes xvzL3LjspM6lxqWtpbmlyA== | ") + gib, {kCli, "base64", "-d", "--charset", "euc-jp"}},
        {"base64 -d --charset auto", QStringLiteral("yes GyRCRnxLXDhsJE4lRiUtJTklSBsoQg== | ") + gib,
         {kCli, "base64", "-d", "--charset", "auto"}},
        // One line wider than the whole input: still a stream.
        {"base64 -w 2000000000", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base64", "-w", "2000000000"}},
    };
    for (const Stream &stream : streams) {
        const QString name = QStringLiteral("Cli/Peak/") + QLatin1String(stream.what) + QStringLiteral("/1GiB");
        add(name, [stream](benchmark::State &state) {
            qint64 peak = 0;
            for (auto _ : state)
                peak = peakWhileStreaming(stream.source, stream.command);
            // A failed pipeline leaves peak at -1, which marks the benchmark failed.
            if (peak < 0)
                state.SkipWithError("the stream failed");
            // Kilobytes to MiB: 32768 KiB gives 32.0.
            state.counters["peak_MiB"] = double(peak) / 1024.0;
        })->Iterations(1);
        // The limit of 32 MiB applies to the peak_MiB counter, not to a time ratio.
        targets().push_back({QStringLiteral("peak memory, 1 GiB: benri-cli ") + QLatin1String(stream.what) + QStringLiteral(" (MiB)"),
                             name, {}, 32.0, QStringLiteral("peak_MiB")});
    }

    // regex reads its whole input (a pattern may span lines) and prints
    // every match as it finds it: memory a small multiple of the input,
    // however many matches there are.
    {
        const QString name = QStringLiteral("Cli/Peak/regex -a/64MiB");
        add(name, [](benchmark::State &state) {
            qint64 peak = 0;
            for (auto _ : state)
                peak = peakWhileStreaming(QStringLiteral("yes 'order 12345 at 1700000000 日本語' | head -c 67108864"),
                                          {kCli, QStringLiteral("regex"), QStringLiteral("-a"), QStringLiteral("[0-9]+")});
            if (peak < 0)
                state.SkipWithError("the search failed");
            state.counters["peak_MiB"] = double(peak) / 1024.0;
        })->Iterations(1);
        // 4 x 64 = 256 MiB.
        targets().push_back({QStringLiteral("peak memory, 64 MiB: benri-cli regex -a (MiB, 4 x input)"), name, {}, 4.0 * 64,
                             QStringLiteral("peak_MiB")});
    }

    // Start-up: the CPU time (user and system, of every process) of small
    // inputs that scripts feed one at a time, ours and the peer's runs
    // taking turns so that both meet the same machine.
    struct Small
    {
        const char *what;
        std::vector<QStringList> ours;
        std::vector<QStringList> peer;
    };
    // About 1000 bytes of text, rounded up to whole records.
    const QString smallFile = writeFile(QStringLiteral("cli-1k"), pastedJson(1000).toUtf8());
    const Small smalls[] = {
        {"base64", {{kCli, "base64"}}, {{"base64", "-w", "76"}}},
        {"base32", {{kCli, "base32"}}, {{"basenc", "--base32"}}},
        {"uri", {{kCli, "uri"}}, {{"base64", "-w", "76"}}},
        {"base64 --charset sjis", {{kCli, "base64", "--charset", "sjis"}}, {{"iconv", "-t", "CP932"}, {"base64", "-w", "76"}}},
    };
    for (const Small &small : smalls) {
        const QString name = QStringLiteral("Cli/Startup/") + QLatin1String(small.what) + QStringLiteral("/1KB");
        add(name, [small, smallFile](benchmark::State &state) {
            // Ours and the peer alternate 200 times within one iteration, so both see the same
            // state of the machine.
            constexpr int kRuns = 200;
            double ours = 0;
            double peer = 0;
            for (auto _ : state) {
                for (int i = 0; i < kRuns; ++i) {
                    const double a = pipelineCpuMs(small.ours, smallFile);
                    const double b = pipelineCpuMs(small.peer, smallFile);
                    if (a < 0 || b < 0) {
                        state.SkipWithError("did not run");
                        return;
                    }
                    ours += a;
                    peer += b;
                }
            }
            // Iterations(1), so dividing by kRuns gives the mean CPU time of one run.
            state.counters["ours_cpu_ms"] = ours / kRuns;
            state.counters["peer_cpu_ms"] = peer / kRuns;
        })->Iterations(1);
        // Both names are the same benchmark: its two counters, ours and the peer's, are compared
        // against 1.5.
        targets().push_back({QStringLiteral("Cli/Startup: ") + QLatin1String(small.what) + QStringLiteral(", 1 KB (CPU)"),
                             name, name, 1.5, QStringLiteral("ours_cpu_ms"), QStringLiteral("peer_cpu_ms")});
    }
}
