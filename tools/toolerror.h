#pragma once

#include <QString>
#include <stdexcept>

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

} // namespace benri
