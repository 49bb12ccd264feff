#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace benri {

// One match: its whole text and its capture groups in order (nothing for
// a group that took no part).
struct Match
{
    QString text;
    QList<std::optional<QString>> groups;
};

// A compiled regular expression (PCRE2, matching by character on Unicode
// text, every other option at the engine's default). A pattern the engine
// rejects raises ToolError with its message and offset.
class Matcher
{
public:
    explicit Matcher(const QString &pattern);
    ~Matcher();
    Matcher(const Matcher &) = delete;
    Matcher &operator=(const Matcher &) = delete;

    // The whole text of the first match in `subject`, searched once from its
    // start; nothing when there is no match. A search the engine gives up
    // (match, depth or heap limit) raises ToolError rather than reporting
    // "no match".
    std::optional<QString> FirstMatch(const QString &subject) const;
    // Up to `most` matches from the start of `subject` on, each searched
    // from where the one before ended (after an empty match, a non-empty
    // one at the same place, else the next character). Raises ToolError as
    // FirstMatch does.
    QList<Match> Matches(const QString &subject, qsizetype most) const;
    // The same matches, each handed to `found` as soon as it is found and
    // kept no longer, so that memory does not grow with their number.
    // Returns how many were found.
    qsizetype ForEachMatch(const QString &subject, qsizetype most, const std::function<void(const Match &)> &found) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

std::optional<QString> FindFirstMatch(const QString &pattern, const QString &subject);

} // namespace benri
