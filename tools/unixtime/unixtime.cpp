/*
 * Finds the first ten-digit number in a text and has `date -r` turn it into a readable time
 * through a ProcessRunner. FindUnixTime and UnixTimeCommandLine build the command. ConvertUnixTime
 * passes date's output on as it is. ConvertUnixTimeChecked looks at the whole outcome and raises
 * ToolError when date crashed, failed or printed nothing.
 */
#include "unixtime.h"

#include "processrunner.h"
#include "regex/regex.h"
#include "toolerror.h"

namespace benri {

std::optional<QString> FindUnixTime(const QString &text)
{
    return Matcher(QStringLiteral("[0-9]{10}")).FirstMatch(text);
}

QString UnixTimeCommandLine(const QString &digits)
{
    return QStringLiteral("date -r ") + digits;
}

std::optional<QString> ConvertUnixTime(const QString &text, const ProcessRunner *runner)
{
    const std::optional<QString> digits = FindUnixTime(text);
    if (!digits)
        return std::nullopt;
    const QString commandLine = UnixTimeCommandLine(*digits);
    // A given runner is used as it is; otherwise a default-limited runner is made for this one
    // call.
    if (runner)
        return runner->Execute(commandLine);
    return ProcessRunner().Execute(commandLine);
}

std::optional<QString> ConvertUnixTimeChecked(const QString &text, const ProcessRunner *runner)
{
    const std::optional<QString> digits = FindUnixTime(text);
    if (!digits)
        return std::nullopt;
    const QString commandLine = UnixTimeCommandLine(*digits);
    const ProcessOutcome outcome = runner ? runner->Run(commandLine) : ProcessRunner().Run(commandLine);
    if (outcome.succeeded() && !outcome.output.isEmpty())
        return QString::fromLocal8Bit(outcome.output);
    const QString said = QString::fromLocal8Bit(outcome.errors).trimmed();
    // Crash is named first and a nonzero status next; the last branch is a clean exit with empty
    // output, the only case the check above leaves.
    QString why = outcome.crashed ? QTr("%s crashed", {commandLine})
        : outcome.exitCode != 0
        ? QTr("%1$s ended with exit status %2$s", {commandLine, QString::number(outcome.exitCode)})
        : QTr("%s printed nothing", {commandLine});
    if (!said.isEmpty())
        why += QStringLiteral(": ") + said;
    throw ToolError(why);
}

} // namespace benri
