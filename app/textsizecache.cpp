#include "textsizecache.h"

#include "safefile/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kKeptEntries = 8;
constexpr qint64 kLargestFile = 4096;

struct Entry
{
    QByteArray key;
    int pixels;
};

// Only a regular file of at most kLargestFile bytes is read, opened without
// following a link and without waiting: a link, a pipe, a device or a file
// that has grown is no cache at all.
QByteArray readSmallFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestFile) {
        bytes.resize(kLargestFile + 1); // one more, to see a file that grew meanwhile
        qsizetype got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
            if (got == bytes.size())
                break;
        }
        bytes.truncate(got > kLargestFile ? 0 : got);
    }
    ::close(fd);
    return bytes;
}

QList<Entry> readEntries(const QString &path)
{
    QList<Entry> entries;
    for (const QByteArray &line : readSmallFile(path).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        bool ok = false;
        const int pixels = fields.size() == 2 ? fields[1].toInt(&ok) : 0;
        if (ok && !fields[0].isEmpty() && pixels > 0 && pixels < 1000)
            entries.append({fields[0], pixels});
    }
    return entries;
}

} // namespace

TextSizeCache::TextSizeCache(QString path)
    : m_path(std::move(path))
{
}

QString TextSizeCache::DefaultPath(const QString &name)
{
    // As the XDG rules have it: $XDG_CACHE_HOME when it is an absolute
    // path (a relative one is ignored), else $HOME/.cache. A HOME that is
    // unset, relative or no folder gives no cache folder at all.
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cacheHome.startsWith(u'/'))
        return cacheHome + QStringLiteral("/benri/") + name;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(u'/') || !QFileInfo(home).isDir())
        return {};
    return home + QStringLiteral("/.cache/benri/") + name;
}

std::optional<int> TextSizeCache::recall(const QString &key) const
{
    const QByteArray wanted = key.toUtf8();
    for (const Entry &entry : readEntries(m_path))
        if (entry.key == wanted)
            return entry.pixels;
    return std::nullopt;
}

void TextSizeCache::remember(const QString &key, int pixels)
{
    const QByteArray name = key.toUtf8();
    if (name.isEmpty() || name.contains(' ') || name.contains('\n'))
        return;
    QByteArray text = name + ' ' + QByteArray::number(pixels) + '\n';
    int kept = 1;
    for (const Entry &entry : readEntries(m_path)) // the newest first
        if (entry.key != name && kept++ < kKeptEntries)
            text += entry.key + ' ' + QByteArray::number(entry.pixels) + '\n';
    // Never through a link that stands at the cache's place: the link is
    // replaced, and whatever it points to is left alone. A cache that cannot
    // be written is no loss. Folders that are missing are made for this
    // user alone (0700), as the XDG rules ask.
    if (m_path.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    for (qsizetype at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/')
            ::mkdir(folder.left(at).constData(), 0700); // one that is there already stays as it is
    }
    benri::SaveFile(QFile::encodeName(m_path).toStdString(), std::string_view(text.constData(), std::size_t(text.size())),
             benri::LinkHandling::ReplaceLink);
}

Window1::TextSizeMemo TextSizeCache::memo()
{
    return {[this](const QString &key) { return recall(key); },
            [this](const QString &key, int pixels) { remember(key, pixels); }};
}
