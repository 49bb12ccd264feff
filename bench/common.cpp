/*
 * Shared helpers for the benchmark suites: they build pasted-JSON input, write scratch files, run
 * external peers or this program as a child, read memory figures from /proc status, and register
 * benchmarks timed in real milliseconds. Scratch files and the target list live in function-local
 * statics for the whole run, so suites fill targets() while registering and it is read afterwards.
 */
#include "common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

QString pastedJson(qsizetype bytes)
{
    static const QString record = QStringLiteral(
        "{\"id\": %1, \"name\": \"山田太郎\", \"kana\": \"ヤマダタロウ\", \"note\": \"正規表現のテスト、"
        "全角：ＡＢＣ１２３\", \"url\": \"https://example.com/items/%1?q=abc\"},\n");
    QString text;
    qsizetype utf8 = 0;
    // Stops once the UTF-8 count reaches `bytes`, so the text overshoots by less than one record;
    // zero or negative `bytes` gives an empty string.
    for (int i = 0; utf8 < bytes; ++i) {
        const QString line = record.arg(i);
        text += line;
        utf8 += line.toUtf8().size();
    }
    return text;
}

QString sizeName(qsizetype bytes)
{
    // Integer division truncates: 1.5 MiB prints "1MiB".
    return QStringLiteral("%1MiB").arg(bytes / MiB);
}

QString writeFile(const QString &name, const QByteArray &data)
{
    // The folder lasts until exit, so a repeated name overwrites the earlier file.
    static QTemporaryDir scratch;
    const QString path = scratch.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void runPeer(benchmark::State &state, const QStringList &command, const QString &input)
{
    for (auto _ : state) {
        QProcess p;
        p.setStandardInputFile(input);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(command.first(), command.mid(1));
        // Waits without a timeout; a crash skips the benchmark, but a non-zero exit code still
        // counts.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("peer failed");
            return;
        }
    }
}

qint64 statusKiB(const char *key, qint64 pid)
{
    // A pid of 0 reads this process.
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 residentKiB(qint64 pid)
{
    return statusKiB("VmRSS", pid);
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

QList<QByteArray> runChild(benchmark::State &state, const QString &option, int timeoutMs, char separator,
                           const char *failure)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {option});
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // Killing and reaping keeps a timed-out child from outliving the benchmark.
        child.kill();
        child.waitForFinished();
        state.SkipWithError(failure);
        return {};
    }
    return child.readAllStandardOutput().trimmed().split(separator);
}

benchmark::internal::Benchmark *add(const QString &name, std::function<void(benchmark::State &)> body)
{
    return benchmark::RegisterBenchmark(name.toStdString().c_str(), std::move(body))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

std::vector<Target> &targets()
{
    static std::vector<Target> all;
    return all;
}
