#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

namespace benri {

// How a command ended: what it wrote to its standard output and error, and
// its exit status.
struct ProcessOutcome
{
    QByteArray output;
    QByteArray errors;
    int exitCode = 0;
    bool crashed = false;

    bool succeeded() const { return !crashed && exitCode == 0; }
};

// What a command is given: the time it has to end, and how much it may
// print. A date is a short line: anything near the bound is no answer.
struct ProcessLimits
{
    int seconds = 10;
    qsizetype outputBytes = 4096;
};

// Runs one command line without a shell and returns what it wrote to its
// standard output once it has ended. The line is split at blanks into a
// program and its arguments; nothing in it is interpreted.
//
// While the command runs, the calling thread goes on handling its events
// (a window stays responsive; a handler that waits here is re-entered by
// nothing but the events it lets through). The command runs in a process
// group of its own, with /dev/null as its input; one that outlasts the
// limits is killed, with everything it started.
class ProcessRunner
{
public:
    explicit ProcessRunner(ProcessLimits limits = {});
    virtual ~ProcessRunner() = default;

    // What the command printed, whatever its exit status. Raises ToolError
    // when the program cannot be started, runs out of time or prints too
    // much.
    virtual QString Execute(const QString &commandLine) const;
    // The whole outcome. Raises ToolError as Execute does.
    virtual ProcessOutcome Run(const QString &commandLine) const;

    // The program and arguments actually started for a command line. A BSD
    // "date -r SECONDS" becomes "date -d @SECONDS" where the installed date is
    // GNU's, which reads -r as a reference file.
    QStringList Translate(const QString &commandLine, QDeadlineTimer deadline = QDeadlineTimer(10000)) const;

private:
    ProcessLimits m_limits;
};

// Whether the `date` found on the PATH is GNU's: asked (within `deadline`)
// until one answers, and then kept.
bool DateIsGnu(QDeadlineTimer deadline = QDeadlineTimer(10000));

} // namespace benri
