// The one writer every saved file goes through: the file holds the old
// content or the new, whatever fails on the way.
#include "safefile/safefile.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using benri::LinkHandling;
using benri::SaveFile;

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void newFileGetsTheUmasksMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.png"));
        const mode_t old = ::umask(027);
        const std::string why = SaveFile(local(path), "data");
        ::umask(old);
        QCOMPARE(QString::fromStdString(why), QString());
        QCOMPARE(contents(path), QByteArray("data"));
        QCOMPARE(modeOf(path) & 07777, mode_t(0640));
        QCOMPARE(namesIn(dir.path()), QStringList{"new.png"});
    }

    void replacedFileKeepsItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.svg"));
        write(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
        QCOMPARE(QString::fromStdString(SaveFile(local(path), "new content")), QString());
        QCOMPARE(contents(path), QByteArray("new content"));
        QCOMPARE(modeOf(path) & 07777, mode_t(0604));
        QCOMPARE(namesIn(dir.path()), QStringList{"kept.svg"});
    }

    // A user's link is saved through; the program's own files replace a
    // link and never touch what it points to.
    void links()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString link = dir.filePath(QStringLiteral("link"));
        write(target, QByteArray(20000, 't'));
        QVERIFY(QFile::link(target, link));

        QCOMPARE(QString::fromStdString(SaveFile(local(link), "through")), QString());
        QCOMPARE(contents(target), QByteArray("through"));
        QVERIFY(S_ISLNK(modeOf(link)));

        QCOMPARE(QString::fromStdString(SaveFile(local(link), "instead", LinkHandling::ReplaceLink)), QString());
        QVERIFY(S_ISREG(modeOf(link)));
        QCOMPARE(contents(link), QByteArray("instead"));
        QCOMPARE(contents(target), QByteArray("through"));
        QCOMPARE(namesIn(dir.path()), (QStringList{"link", "target"}));
    }

    void whatCannotBeSavedIsNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "folder" << "Is a directory";
        QTest::newRow("a pipe") << "pipe" << "not a regular file";
        QTest::newRow("no such folder") << "missing/file.png" << "No such file or directory";
    }
    void whatCannotBeSavedIsNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
        const QStringList before = namesIn(dir.path());
        QCOMPARE(QString::fromStdString(SaveFile(local(dir.filePath(name)), "x")), said);
        QCOMPARE(namesIn(dir.path()), before);
    }

    // On a full disk every write fails: the old file is the same to the
    // byte, and no half-written file is left beside it.
    void fullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 100;
        QTest::newRow("larger than the disk") << 1024 * 1024;
    }
    void fullDiskLeavesTheOldFile()
    {
        QFETCH(int, size);
        SmallDisk disk;
        if (!disk.isMounted())
            QSKIP("a small file system cannot be mounted here (not root)");
        const QString path = disk.path(QStringLiteral("keep.png"));
        const QByteArray old(5000, 'k');
        write(path, old);
        QVERIFY(disk.fill());
        QCOMPARE(QString::fromStdString(SaveFile(local(path), std::string(size_t(size), 'n'))),
                 QStringLiteral("No space left on device"));
        QCOMPARE(contents(path), old);
        QCOMPARE(disk.names(), (QStringList{"filler", "keep.png"}));
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
