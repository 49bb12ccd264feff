/*
 * Runs a command line for the user with a time limit and an output cap. Run splits the line, lets
 * Translate rewrite it, and then hands it to runBounded. runBounded records why the command
 * stopped, and Run turns every ending but Finished into a ToolError. DateIsGnu keeps its first
 * clear answer in a static atomic for later calls.
 */
#include "processrunner.h"

#include "toolerror.h"

#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <optional>
#include <csignal>
#include <unistd.h>

namespace benri {
namespace {

// Why runBounded returned; only the first reason given to `end` is kept.
enum class Ending { Finished, TimedOut, TooMuchOutput, Interrupted };

// Runs `program` until it ends, its time is up or it has printed more than
// `limit` bytes, handling the thread's events meanwhile; only the first
// `limit` bytes of its errors are kept. Raises ToolError when it cannot be
// started.
Ending runBounded(const QString &program, const QStringList &arguments, QDeadlineTimer deadline, qsizetype limit,
                  ProcessOutcome &outcome)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so that what it starts goes when it is killed.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    QEventLoop loop;
    std::optional<Ending> ending;
    // The first reason wins, so a finish that arrives after a timeout or overflow is still
    // reported as that timeout or overflow.
    auto end = [&](Ending why) {
        if (!ending)
            ending = why;
        loop.quit();
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        outcome.output += process.readAllStandardOutput();
        if (outcome.output.size() > limit)
            end(Ending::TooMuchOutput);
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        const QByteArray said = process.readAllStandardError();
        // With limit 4096 and 4000 bytes kept, a 200-byte read adds only 96. The count is raised
        // to 0 when negative, because left() of a negative count would return the whole array.
        outcome.errors += said.left(std::max<qsizetype>(0, limit - outcome.errors.size()));
    });
    QObject::connect(&process, &QProcess::finished, &loop, [&] { end(Ending::Finished); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { end(Ending::TimedOut); });

    process.start(program, arguments);
    // Waits at least a second to start, even when the deadline is nearly spent.
    if (!process.waitForStarted(int(std::max<qint64>(1000, deadline.remainingTime()))))
        throw ToolError(QTr("could not start the command %1$s: %2$s", {program, process.errorString()}));
    timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    // A command that has already ended skips the loop; the check below then counts it as Finished.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (!ending) // the loop was ended from outside: the application is quitting
        ending = process.state() == QProcess::NotRunning ? Ending::Finished : Ending::Interrupted;

    if (*ending != Ending::Finished) {
        // A negative pid sends the signal to the whole group that setpgid made; process.kill()
        // also stops the direct child.
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        return *ending;
    }
    // Output still buffered when the process ended is read only here, so the limit is checked
    // again.
    outcome.output += process.readAllStandardOutput();
    outcome.errors += process.readAllStandardError().left(std::max<qsizetype>(0, limit - outcome.errors.size()));
    if (outcome.output.size() > limit)
        return Ending::TooMuchOutput;
    outcome.exitCode = process.exitCode();
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    return Ending::Finished;
}

} // namespace

bool DateIsGnu(QDeadlineTimer deadline)
{
    // 0: not asked yet (or no answer came), 1: GNU's, 2: another.
    static std::atomic<int> known{0};
    // A failed or unfinished run caches nothing, so the next call asks `date` again.
    if (const int answer = known.load())
        return answer == 1;
    ProcessOutcome outcome;
    try {
        if (runBounded(QStringLiteral("date"), {QStringLiteral("--version")}, deadline, 4096, outcome) != Ending::Finished)
            return false;
    } catch (const ToolError &) {
        return false;
    }
    const bool gnu = outcome.succeeded() && outcome.output.contains("GNU coreutils");
    known = gnu ? 1 : 2;
    return gnu;
}

ProcessRunner::ProcessRunner(ProcessLimits limits)
    : m_limits(limits)
{
}

QStringList ProcessRunner::Translate(const QString &commandLine, QDeadlineTimer deadline) const
{
    // The line is split on single spaces only: quotes and escapes are not understood.
    QStringList words = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only an exact "date -r <digits>" is rewritten, e.g. "date -r 86400" becomes "date -d
    // @86400", and only for GNU's date.
    if (words.size() == 3 && words[0] == QLatin1String("date") && words[1] == QLatin1String("-r")
        && digits.match(words[2]).hasMatch() && DateIsGnu(deadline)) {
        words[1] = QStringLiteral("-d");
        words[2].prepend(QLatin1Char('@'));
    }
    return words;
}

QString ProcessRunner::Execute(const QString &commandLine) const
{
    // Gives the output as local 8-bit text; the exit code and the errors are not looked at.
    return QString::fromLocal8Bit(Run(commandLine).output);
}

ProcessOutcome ProcessRunner::Run(const QString &commandLine) const
{
    // One deadline for asking which date it is and for the command itself.
    const QDeadlineTimer deadline(std::chrono::seconds(m_limits.seconds));
    QStringList words = Translate(commandLine, deadline);
    if (words.isEmpty())
        throw ToolError(QTr("no command to run"));
    const QString program = words.takeFirst();
    ProcessOutcome outcome;
    switch (runBounded(program, words, deadline, m_limits.outputBytes, outcome)) {
    case Ending::Finished:
        return outcome;
    case Ending::TimedOut:
        throw ToolError(QTr("stopped %1$s, which did not end within %2$s seconds", {commandLine, QString::number(m_limits.seconds)}));
    case Ending::TooMuchOutput:
        throw ToolError(QTr("stopped %1$s, whose output was too long (at most %2$s bytes)",
                            {commandLine, QString::number(m_limits.outputBytes)}));
    case Ending::Interrupted:
        break;
    }
    // Reached only for Interrupted, which the switch leaves with break.
    throw ToolError(QTr("interrupted %s", {commandLine}));
}

} // namespace benri
