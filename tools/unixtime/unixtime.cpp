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
    QString why = outcome.crashed ? QStringLiteral("異常終了しました")
        : outcome.exitCode != 0   ? QStringLiteral("終了コード %1 で終わりました").arg(outcome.exitCode)
                                  : QStringLiteral("何も出力しませんでした");
    if (!said.isEmpty())
        why += QStringLiteral(": ") + said;
    throw ToolError(QStringLiteral("%1 が%2").arg(commandLine, why));
}

} // namespace benri
