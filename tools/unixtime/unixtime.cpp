#include "unixtime.h"

#include "processrunner.h"
#include "regex/regex.h"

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

} // namespace benri
