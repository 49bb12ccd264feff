#include "textsizecache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace {

constexpr int kKeptEntries = 8;
constexpr qint64 kLargestFile = 4096;

struct Entry
{
    QByteArray key;
    int pixels;
};

QList<Entry> readEntries(const QString &path)
{
    QList<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestFile)
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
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

QString TextSizeCache::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/text-size");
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
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}

Window1::TextSizeMemo TextSizeCache::memo()
{
    return {[this](const QString &key) { return recall(key); },
            [this](const QString &key, int pixels) { remember(key, pixels); }};
}
