// benri-cli beside the command-line peers on 64 MiB inputs, its peak memory
// on 1 GiB streams made as they are read, and its start-up.
#include "common.h"

#include "charset/charset.h"
#include "codec/codec.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

const QString kCli = QStringLiteral(BENRI_CLI);

// Starts a program with its output thrown away and waits for it, with as
// little of our own in between as a shell would put.
bool spawnAndWait(const QStringList &command)
{
    QList<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &word : command)
        storage.append(word.toLocal8Bit());
    for (QByteArray &word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    const QString line = QStringLiteral("%1 | /usr/bin/time -v -o '%2' %3 >/dev/null")
                             .arg(source, report.fileName(), quoted.join(QLatin1Char(' ')));
    if (QProcess::execute(QStringLiteral("bash"), {QStringLiteral("-c"), line}) != 0)
        return -1;
    for (const QByteArray &entry : report.readAll().split('\n')) {
        const QByteArray field = entry.trimmed();
        if (field.startsWith("Maximum resident set size (kbytes):"))
            return field.mid(field.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

void registerCli()
{
    const qsizetype size = 64 * MiB;
    const QString n = sizeName(size);
    const QString text = pastedJson(size);
    const QByteArray utf8 = text.toUtf8();
    const QByteArray sjis = benri::TextToCharset(text, benri::CharsetChoice::ShiftJIS);
    const QString utf8File = writeFile(QStringLiteral("cli-utf8"), utf8);
    const QString base64File = writeFile(QStringLiteral("cli-base64"), benri::EncodeBase64(utf8, 76).toLatin1());
    const QString sjisFile = writeFile(QStringLiteral("cli-sjis"), sjis);
    const QString sjisBase64File = writeFile(QStringLiteral("cli-sjis-base64"), benri::EncodeBase64(sjis, 76).toLatin1());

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
        {"UriEncode", {kCli, "uri"}, utf8File, {"python3", "-c", quote}, utf8File},
    };
    for (const Pair &pair : pairs) {
        const QString what = QStringLiteral("Cli/") + QLatin1String(pair.what);
        add(what + QStringLiteral("/ours/") + n, [pair](benchmark::State &state) { runPeer(state, pair.ours, pair.oursInput); })
            ->Iterations(3);
        add(what + QStringLiteral("/peer/") + n, [pair](benchmark::State &state) { runPeer(state, pair.peer, pair.peerInput); })
            ->Iterations(3);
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
    const QString gib = QStringLiteral("head -c 1073741824");
    const Stream streams[] = {
        {"base64", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base64"}},
        {"base64 -d", QStringLiteral("yes QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo= | ") + gib, {kCli, "base64", "-d"}},
        {"base32", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base32"}},
        {"uri", QStringLiteral("yes 日本語のテキスト | ") + gib, {kCli, "uri"}},
        {"uri -d", QStringLiteral("yes %E6%97%A5%E6%9C%AC | ") + gib, {kCli, "uri", "-d"}},
        {"base64 --charset sjis", QStringLiteral("yes 日本語のテキスト | ") + gib, {kCli, "base64", "--charset", "sjis"}},
        {"base64 -d --charset sjis", QStringLiteral("yes k/qWe4zqgsyDZYNMg1iDZw== | ") + gib, {kCli, "base64", "-d", "--charset", "sjis"}},
        // One line wider than the whole input: still a stream.
        {"base64 -w 2000000000", QStringLiteral("head -c 1073741824 /dev/zero"), {kCli, "base64", "-w", "2000000000"}},
    };
    for (const Stream &stream : streams) {
        const QString name = QStringLiteral("Cli/Peak/") + QLatin1String(stream.what) + QStringLiteral("/1GiB");
        add(name, [stream](benchmark::State &state) {
            qint64 peak = 0;
            for (auto _ : state)
                peak = peakWhileStreaming(stream.source, stream.command);
            if (peak < 0)
                state.SkipWithError("the stream failed");
            state.counters["peak_MiB"] = double(peak) / 1024.0;
        })->Iterations(1);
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
        targets().push_back({QStringLiteral("peak memory, 64 MiB: benri-cli regex -a (MiB, 4 x input)"), name, {}, 4.0 * 64,
                             QStringLiteral("peak_MiB")});
    }

    auto startup = [](const QStringList &command) {
        return [command](benchmark::State &state) {
            for (auto _ : state) {
                if (!spawnAndWait(command)) {
                    state.SkipWithError("did not run");
                    return;
                }
            }
        };
    };
    add(QStringLiteral("Cli/Startup/ours"), startup({kCli, QStringLiteral("--version")}))->Iterations(300);
    add(QStringLiteral("Cli/Startup/peer"), startup({QStringLiteral("base64"), QStringLiteral("--version")}))->Iterations(300);
    targets().push_back({QStringLiteral("Cli/Startup (--version)"), QStringLiteral("Cli/Startup/ours"),
                         QStringLiteral("Cli/Startup/peer"), 1.5, {}});
}
