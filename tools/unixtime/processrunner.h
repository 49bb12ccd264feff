#pragma once

#include <QByteArray>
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

// Runs one command line without a shell and returns what it wrote to its
// standard output once it has ended. The line is split at blanks into a
// program and its arguments; nothing in it is interpreted.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;

    // What the command printed, whatever its exit status. Raises ToolError
    // when the program cannot be started.
    virtual QString Execute(const QString &commandLine) const;
    // The whole outcome. Raises ToolError when the program cannot be started.
    virtual ProcessOutcome Run(const QString &commandLine) const;

    // The program and arguments actually started for a command line. A BSD
    // "date -r SECONDS" becomes "date -d @SECONDS" where the installed date is
    // GNU's, which reads -r as a reference file.
    QStringList Translate(const QString &commandLine) const;
};

// Whether the `date` found on the PATH is GNU's (asked once, then kept).
bool DateIsGnu();

} // namespace benri
