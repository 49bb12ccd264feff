#pragma once

// How a tool tells the user why it gave no result, in the toolkit's terms.
#include "messages/messages.h"

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace benri {

// Raised by a tool when the user must learn why it could not give a result.
// The message is meant to be shown to the user as it stands.
class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A message of the program's (see messages.h) in the language spoken, with
// `values` put in place of its marks.
inline QString QTr(const char *english, std::initializer_list<QString> values = {})
{
    if (values.size() == 0)
        return QString::fromUtf8(Tr(english));
    std::vector<std::string> utf8;
    utf8.reserve(values.size());
    for (const QString &value : values)
        utf8.push_back(value.toStdString());
    const std::vector<std::string_view> views(utf8.begin(), utf8.end());
    return QString::fromStdString(Fill(Tr(english), views));
}

} // namespace benri
