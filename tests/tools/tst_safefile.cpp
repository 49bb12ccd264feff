// The one writer every saved file goes through: the file holds the old
// content or the new, whatever fails on the way.
#include "safefile/safefile.h"
#include "smalldisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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

struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// What an outside tool prints (getfacl, getfattr), or its failure.
QByteArray toolSays(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + p.readAllStandardError() + ">";
    return p.readAllStandardOutput();
}

// The ACL and the extended attributes of a file, as the acl and attr tools
// print them (without the file's name).
QByteArray metadataOf(const QString &path)
{
    return toolSays(QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-p"), path})
        + toolSays(QStringLiteral("getfattr"), {QStringLiteral("--absolute-names"), QStringLiteral("-d"),
                                                QStringLiteral("-m"), QStringLiteral("-"), path})
              .replace(QFile::encodeName(path), "");
}

bool run(const QString &program, const QStringList &arguments)
{
    return !toolSays(program, arguments).startsWith('<');
}

// A folder on a file system that keeps ACLs and user attributes: the
// temporary folder where it does, or else one beside this test program.
std::unique_ptr<QTemporaryDir> scratch()
{
    for (const QString &base : {QDir::tempPath(), QCoreApplication::applicationDirPath()}) {
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/safefile-XXXXXX"));
        const QString probe = dir->filePath(QStringLiteral("probe"));
        write(probe, "p");
        const bool keeps = run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.probe"), probe})
            && run(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:nobody:r"), probe});
        QFile::remove(probe);
        // Others may pass through it to the folders inside.
        if (keeps && ::chmod(QFile::encodeName(dir->path()).constData(), 0755) == 0)
            return dir;
    }
    return nullptr;
}

// Runs `work` in a child process as the user nobody and gives back the
// text it returns. Needs root.
std::string asNobody(const std::function<std::string()> &work)
{
    const passwd *user = ::getpwnam("nobody");
    if (!user)
        return "<no user nobody>";
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0)
        return "<no pipe>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string said = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0
            ? work()
            : std::string("<could not become nobody>");
        const char *p = said.data();
        for (std::size_t left = said.size(); left > 0;) {
            const ssize_t n = ::write(channel[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

uid_t nobodyId()
{
    const passwd *user = ::getpwnam("nobody");
    return user ? user->pw_uid : 0;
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

    // A link that points nowhere yet is kept, and the file it names is
    // made, as `echo > link` makes it; where that cannot be, the system's
    // reason.
    void danglingLinks_data()
    {
        QTest::addColumn<QString>("pointsTo"); // "@" stands for the folder
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("said");
        QTest::newRow("a name beside it") << "new.png" << "new.png" << "";
        QTest::newRow("an absolute name elsewhere") << "@/sub/new.png" << "sub/new.png" << "";
        QTest::newRow("through a second link") << "second" << "new.png" << "";
        QTest::newRow("in a folder that is missing") << "missing/new.png" << "" << "No such file or directory";
        QTest::newRow("itself") << "link" << "" << "Too many levels of symbolic links";
    }
    void danglingLinks()
    {
        QFETCH(QString, pointsTo);
        QFETCH(QString, made);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(::symlink(QFile::encodeName(pointsTo.replace(u'@', dir.path())).constData(), QFile::encodeName(link).constData()) == 0);
        QVERIFY(::symlink("new.png", QFile::encodeName(dir.filePath(QStringLiteral("second"))).constData()) == 0);
        QCOMPARE(QString::fromStdString(SaveFile(local(link), "through")), said);
        QVERIFY(S_ISLNK(modeOf(link)));
        QStringList names{"link", "second", "sub"};
        if (!made.isEmpty()) {
            QCOMPARE(contents(dir.filePath(made)), QByteArray("through"));
            QVERIFY(S_ISREG(modeOf(dir.filePath(made))));
            if (!made.contains(u'/'))
                names << made;
        }
        names.sort();
        QCOMPARE(namesIn(dir.path()), names);
    }

    // A save keeps what the file carries, as the acl and attr tools read
    // it: its attributes, ACL entries and owner; a new file gets what any
    // new file in its folder gets (as `touch` makes one there).
    void keepsWhatTheFileCarries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("an attribute, an ACL entry, another owner") << "carried";
        QTest::newRow("no ACL, in a folder with a default ACL") << "no acl";
        QTest::newRow("a new file, in a folder with a default ACL") << "new";
    }
    void keepsWhatTheFileCarries()
    {
        QFETCH(QString, kind);
        const auto dir = scratch();
        if (!dir)
            QSKIP("no file system here keeps ACLs and user attributes");
        const QString path = dir->filePath(QStringLiteral("t.png"));
        const QString touched = dir->filePath(QStringLiteral("touched"));
        QByteArray expected;
        if (kind == QLatin1String("carried")) {
            write(path, "old");
            QVERIFY(run(QStringLiteral("setfattr"), {"-n", "user.note", "-v", "日本語のメモ", path}));
            QVERIFY(run(QStringLiteral("setfacl"), {"-m", "u:nobody:rw,g:nogroup:r", path}));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
            if (getuid() == 0)
                QVERIFY(run(QStringLiteral("chown"), {"nobody:nogroup", path}));
            expected = metadataOf(path);
        } else {
            if (kind == QLatin1String("no acl"))
                write(path, "old");
            QVERIFY(run(QStringLiteral("setfacl"), {"-d", "-m", "u:nobody:rwx", dir->path()}));
            if (kind == QLatin1String("no acl")) {
                expected = metadataOf(path);
            } else {
                QVERIFY(run(QStringLiteral("touch"), {touched}));
                expected = metadataOf(touched);
            }
            QVERIFY2(expected.contains("nobody") == (kind == QLatin1String("new")), expected.constData());
        }
        const struct stat before = statOf(path);
        QCOMPARE(QString::fromStdString(SaveFile(local(path), "new")), QString());
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(metadataOf(path), expected);
        if (kind != QLatin1String("new")) {
            QCOMPARE(statOf(path).st_uid, before.st_uid);
            QCOMPARE(statOf(path).st_gid, before.st_gid);
        }
        QFile::remove(touched);
        QCOMPARE(namesIn(dir->path()), QStringList{"t.png"});
    }

    // As an ordinary user: what `cp` and `echo >` refuse is refused with
    // the system's reason, and a file this user may write but not own (or
    // whose folder does not let a new file take its place) keeps its owner,
    // mode and ACL.
    void asAnOrdinaryUser_data()
    {
        QTest::addColumn<bool>("ownedByNobody");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acl");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("said");
        QTest::newRow("another owner's, write-protected") << false << 0444 << "" << true << "Permission denied";
        QTest::newRow("one's own, write-protected") << true << 0444 << "" << true << "Permission denied";
        QTest::newRow("another owner's, writable by all") << false << 0666 << "" << true << "";
        QTest::newRow("another owner's, writable through an ACL entry") << false << 0644 << "u:nobody:rw" << true << "";
        QTest::newRow("writable, in a folder that is not") << false << 0666 << "" << false << "Permission denied";
    }
    void asAnOrdinaryUser()
    {
        QFETCH(bool, ownedByNobody);
        QFETCH(int, mode);
        QFETCH(QString, acl);
        QFETCH(bool, folderWritable);
        QFETCH(QString, said);
        if (getuid() != 0)
            QSKIP("acting as another user needs root");
        const auto dir = scratch();
        if (!dir)
            QSKIP("no file system here keeps ACLs and user attributes");
        const QString folder = dir->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        if (folderWritable)
            QVERIFY(::chown(QFile::encodeName(folder).constData(), nobodyId(), gid_t(-1)) == 0);
        const QString path = folder + QStringLiteral("/t.png");
        write(path, "old");
        if (ownedByNobody)
            QVERIFY(::chown(QFile::encodeName(path).constData(), nobodyId(), gid_t(-1)) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        if (!acl.isEmpty())
            QVERIFY(run(QStringLiteral("setfacl"), {QStringLiteral("-m"), acl, path}));
        const QByteArray metadata = metadataOf(path);
        const struct stat before = statOf(path);

        QCOMPARE(QString::fromStdString(asNobody([&] { return SaveFile(local(path), "new"); })), said);
        QCOMPARE(contents(path), said.isEmpty() ? QByteArray("new") : QByteArray("old"));
        const struct stat after = statOf(path);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(metadataOf(path), metadata);
        QCOMPARE(namesIn(folder), QStringList{"t.png"});
    }

    // A file with more than one name stays one file: every name reads the
    // new content, and nothing is left beside it.
    void hardLinksStayLinked()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hl.png"));
        const QString other = dir.filePath(QStringLiteral("hl2.png"));
        write(path, QByteArray(100000, 'o'));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        const struct stat before = statOf(path);
        for (const QByteArray &content : {QByteArray(300000, 'n'), QByteArray("short"), QByteArray()}) {
            QCOMPARE(QString::fromStdString(SaveFile(local(path), std::string(content.constData(), std::size_t(content.size())))), QString());
            QCOMPARE(contents(path), content);
            QCOMPARE(contents(other), content);
            QCOMPARE(statOf(path).st_ino, before.st_ino);
            QCOMPARE(statOf(path).st_nlink, nlink_t(2));
            QCOMPARE(statOf(path).st_mode, before.st_mode);
        }
        QCOMPARE(namesIn(dir.path()), (QStringList{"hl.png", "hl2.png"}));
    }

    // Saves killed at random moments while they write a large file: the
    // file is whole, old or new, and no name is left beside it. A file with
    // two names, written in place, may be cut; then its old content is
    // whole in the copy made first.
    void killedSaves_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("one name") << false;
        QTest::newRow("two names") << true;
    }
    void killedSaves()
    {
        QFETCH(bool, linked);
        // In memory where there is such a file system, so that the kills
        // fall on the writing rather than on the disk's syncing.
        QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/safefile-XXXXXX")
                                                                             : QDir::tempPath() + QStringLiteral("/safefile-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral("t.png"));
        const QString other = dir.filePath(QStringLiteral("t2.png"));
        constexpr std::size_t kSize = 8 << 20;
        const std::string versions[] = {std::string(kSize, 'a'), std::string(kSize, 'b')};
        const QByteArray expected[] = {QByteArray::fromStdString(versions[0]), QByteArray::fromStdString(versions[1])};
        QCOMPARE(QString::fromStdString(SaveFile(local(path), versions[0])), QString());
        if (linked)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        QStringList names{"t.png"};
        if (linked)
            names << "t2.png";

        // One save, timed, to know when to kill the next ones.
        auto saveInChild = [&](const std::string &content) {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(SaveFile(local(path), content).empty() ? 0 : 1);
            return child;
        };
        QElapsedTimer timer;
        timer.start();
        int status = 0;
        ::waitpid(saveInChild(versions[1]), &status, 0);
        QCOMPARE(status, 0);
        const qint64 took = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
        int current = 1;
        int cut = 0;
        constexpr int kRounds = 24;
        for (int round = 0; round < kRounds; ++round) {
            const int next = 1 - current;
            const pid_t child = saveInChild(versions[next]);
            const long micros = long(QRandomGenerator::global()->bounded(took * 5 / 4));
            const timespec pause{micros / 1000000, (micros % 1000000) * 1000};
            ::nanosleep(&pause, nullptr);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);

            const QByteArray now = contents(path);
            QStringList left = namesIn(dir.path());
            const QStringList copies = left.filter(QRegularExpression(QStringLiteral("^t\\.png\\.[A-Za-z0-9]{8}~$")));
            for (const QString &copy : copies)
                left.removeAll(copy);
            // The one name a kill can leave: the finished file, linked in
            // under its hidden name a moment before the rename over the
            // old one. It holds the whole new content, never part of it.
            const QStringList linkedIn = left.filter(QRegularExpression(QStringLiteral("^\\.t\\.png\\.[A-Za-z0-9]{8}$")));
            for (const QString &name : linkedIn) {
                QCOMPARE(contents(dir.filePath(name)), expected[next]);
                QVERIFY(QFile::remove(dir.filePath(name)));
                left.removeAll(name);
            }
            QCOMPARE(left, names);
            if (linked) {
                QCOMPARE(statOf(other).st_ino, statOf(path).st_ino);
                QVERIFY(copies.size() <= 1);
            } else {
                QCOMPARE(copies, QStringList());
            }
            if (now == expected[next]) {
                current = next;
            } else if (now != expected[current]) {
                // Cut while written in place: the copy holds the old content.
                QVERIFY(linked);
                QCOMPARE(copies.size(), 1);
                QCOMPARE(contents(dir.filePath(copies[0])), expected[current]);
                QCOMPARE(QString::fromStdString(SaveFile(local(path), versions[current])), QString());
                ++cut;
            }
            for (const QString &copy : copies)
                QFile::remove(dir.filePath(copy));
        }
        qInfo("%d of %d saves were cut in the middle of the file", cut, kRounds);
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
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("room"); // bytes given back after the disk is full
        QTest::newRow("small") << 100 << false << 0;
        QTest::newRow("larger than the disk") << 1024 * 1024 << false << 0;
        QTest::newRow("small, with two names") << 100 << true << 0;
        QTest::newRow("larger than the disk, with two names") << 1024 * 1024 << true << 0;
        // Room for the copy of the old content, not for the new.
        QTest::newRow("larger than what is left, with two names") << 1024 * 1024 << true << 64 * 1024;
    }
    void fullDiskLeavesTheOldFile()
    {
        QFETCH(int, size);
        QFETCH(bool, linked);
        QFETCH(int, room);
        SmallDisk disk;
        if (!disk.isMounted())
            QSKIP("a small file system cannot be mounted here (not root)");
        const QString path = disk.path(QStringLiteral("keep.png"));
        const QByteArray old(5000, 'k');
        write(path, old);
        QStringList names{"filler", "keep.png"};
        if (linked) {
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(disk.path(QStringLiteral("other.png"))).constData()) == 0);
            names << "other.png";
        }
        QVERIFY(disk.fill());
        if (room > 0) {
            QFile filler(disk.path(QStringLiteral("filler")));
            QVERIFY(filler.resize(filler.size() - room));
        }
        QCOMPARE(QString::fromStdString(SaveFile(local(path), std::string(size_t(size), 'n'))),
                 QStringLiteral("No space left on device"));
        QCOMPARE(contents(path), old);
        QCOMPARE(disk.names(), names);
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
