#pragma once

#include <QString>
#include <optional>

namespace benri {

class ProcessRunner;

// The first run of ten ASCII digits in the text, or nothing.
std::optional<QString> FindUnixTime(const QString &text);

// The command line that converts the ten digits: "date -r " and the digits.
QString UnixTimeCommandLine(const QString &digits);

// What `date` prints for the first ten-digit number in the text, unchanged;
// nothing, and no command run, when the text holds no such number.
// The command runs through `runner`, or a new ProcessRunner when none is given.
std::optional<QString> ConvertUnixTime(const QString &text, const ProcessRunner *runner = nullptr);

// The same, for a caller that must not pass a failure off as a result (the
// command line): a `date` that fails or prints nothing raises ToolError with
// date's own message.
std::optional<QString> ConvertUnixTimeChecked(const QString &text, const ProcessRunner *runner = nullptr);

} // namespace benri
