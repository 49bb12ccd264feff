#pragma once

#include "window1.h"

#include <QString>
#include <optional>

// The text sizes the window has fitted (or, in a file of its own, the
// password faces it has chosen, as small numbers), kept in the user's cache directory
// from one start to the next: a line "<key> <pixels>" for each of the last
// few sets of fonts and screens. A cache only: a file that is missing,
// unreadable or garbled is as good as empty, and one that cannot be written
// costs the next start its head start, nothing more.
class TextSizeCache
{
public:
    explicit TextSizeCache(QString path = DefaultPath(QStringLiteral("text-size")));

    // $XDG_CACHE_HOME/benri/<name>, or ~/.cache/benri/<name>; empty, and
    // no cache kept, where the environment names no usable folder.
    static QString DefaultPath(const QString &name = QStringLiteral("text-size"));

    std::optional<int> recall(const QString &key) const;
    void remember(const QString &key, int pixels);

    // The cache as the window takes it; the cache must outlive the window.
    Window1::TextSizeMemo memo();

private:
    QString m_path;
};
