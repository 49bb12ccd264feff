/*
 * Tests for turning a Unix time in text into a `date` command and running it through
 * ProcessRunner. A recording runner checks which command line each input yields without running
 * anything. The real `date` is then run under a fixed TZ and LC_ALL=C, with a file named like the
 * number in the working folder. Other tests check the GNU translation of `-r`, that error output
 * is not returned, and that a fake `date` placed first on PATH is stopped at the time and output
 * limits, along with any child it started. ScopedEnv sets variables for one test and puts them
 * back when it ends.
 */
#include "toolerror.h"
#include "unixtime/processrunner.h"
#include "unixtime/unixtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace benri;

namespace {

// Records the command lines it is given instead of running them.
class RecordingRunner : public ProcessRunner
{
public:
    // Execute is const, so it records into the mutable list. The fixed "result\n" it returns is
    // what commandLines compares the result against.
    QString Execute(const QString &commandLine) const override
    {
        lines << commandLine;
        return QStringLiteral("result\n");
    }
    mutable QStringList lines;
};

// Sets environment variables for one scope.
class ScopedEnv
{
public:
    // The old value and whether the variable was set are saved before each overwrite. qgetenv
    // gives an empty value for an unset variable, so wasSet is what lets the destructor tell unset
    // apart from set to empty.
    ScopedEnv(std::initializer_list<std::pair<const char *, const char *>> vars)
    {
        for (auto [name, value] : vars) {
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~ScopedEnv()
    {
        // A variable that was unset before the scope is unset again, not left set to an empty
        // value.
        for (const auto &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        // The caller's pointer is kept, not a copy, so the name's storage must outlive this
        // ScopedEnv.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

} // namespace

class TestUnixTime : public QObject
{
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        QTest::addColumn<QString>("input");
        // An empty input still uses a null QString here, because commandLines tests isNull, not
        // isEmpty.
        QTest::addColumn<QString>("commandLine"); // null: no command runs
        QTest::newRow("ten digits") << "1700000000" << "date -r 1700000000";
        QTest::newRow("letters around") << "abc1700000000xyz" << "date -r 1700000000";
        // These rows show the rule: the first run of ten ASCII digits is taken and cut to ten. So
        // "1700000000123" gives 1700000000, and a sign is dropped. Nine digits, digits split by a
        // blank, and full-width digits give no command.
        QTest::newRow("milliseconds") << "1700000000123" << "date -r 1700000000";
        QTest::newRow("minus sign") << "-1700000000" << "date -r 1700000000";
        QTest::newRow("two numbers") << "1700000000 1800000000" << "date -r 1700000000";
        QTest::newRow("leading zeros") << "0000000001" << "date -r 0000000001";
        // Only the digits reach the command line, so the shell text around them never does.
        QTest::newRow("shell characters around") << "$(rm -rf ~);1700000000`x`" << "date -r 1700000000";
        QTest::newRow("nine digits") << "170000000" << QString();
        QTest::newRow("split by blanks") << "17000 00000" << QString();
        QTest::newRow("full-width digits") << "１７００００００００" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("decimal point") << "17000.00000" << QString();
    }
    void commandLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, commandLine);
        RecordingRunner runner;
        const std::optional<QString> result = ConvertUnixTime(input, &runner);
        // With no command expected, the result is empty and the runner is never called.
        if (commandLine.isNull()) {
            QVERIFY(!result);
            QVERIFY(runner.lines.isEmpty());
        } else {
            QCOMPARE(result, QStringLiteral("result\n"));
            QCOMPARE(runner.lines, QStringList{commandLine});
        }
    }

    // What the system's date prints, line break included. A file named like
    // the number in the current folder changes nothing.
    void realDate_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("printed");
        QTest::newRow("UTC") << QByteArray("UTC") << "1700000000" << "Tue Nov 14 22:13:20 UTC 2023\n";
        // Asia/Tokyo is UTC+9, so 22:13:20 UTC on the 14th is printed as 07:13:20 on the 15th.
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << "1700000000" << "Wed Nov 15 07:13:20 JST 2023\n";
        QTest::newRow("UTC, second one") << QByteArray("UTC") << "0000000001" << "Thu Jan  1 00:00:01 UTC 1970\n";
        QTest::newRow("Tokyo, second one") << QByteArray("Asia/Tokyo") << "0000000001"
                                           << "Thu Jan  1 09:00:01 JST 1970\n";
    }
    void realDate()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QString, input);
        QFETCH(QString, printed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // If the number were read as a path, `date -r` would print the time of this empty file
        // rather than the Unix time.
        QFile decoy(dir.filePath(input));
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.close();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        ScopedEnv env{{"TZ", tz.constData()}, {"LC_ALL", "C"}};
        const std::optional<QString> result = ConvertUnixTime(input);
        // The folder is restored before QCOMPARE, which returns early on failure and would
        // otherwise leave the test in the temporary folder.
        QDir::setCurrent(before);
        QCOMPARE(result, printed);
    }

    void gnuDateGetsTheGnuForm()
    {
        if (!DateIsGnu())
            QSKIP("the installed date is not GNU's");
        // `-r` followed by seconds becomes GNU's `-d @seconds`. Anything else after `-r` is left
        // alone, since GNU reads `-r` as a file's time.
        QCOMPARE(ProcessRunner().Translate(QStringLiteral("date -r 1700000000")),
                 (QStringList{"date", "-d", "@1700000000"}));
        // Only the BSD time form is translated.
        QCOMPARE(ProcessRunner().Translate(QStringLiteral("date -r file.txt")),
                 (QStringList{"date", "-r", "file.txt"}));
    }

    void errorOutputIsNotTheResult()
    {
        // ls fails here and prints only to standard error, and the result is empty.
        QCOMPARE(ProcessRunner().Execute(QStringLiteral("ls /no/such/folder/anywhere")), QString());
    }

    // A `date` that takes too long or prints too much (a stand-in first on
    // the PATH) is stopped at the limits, with all it started, and named.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("said");
        QTest::newRow("sleeps") << QByteArray("sleep 30") << "date -r 1700000000 が 1 秒以内に終わらなかったため、止めました";
        // The fake script writes its background sleep's pid to $PIDS, so the test can check
        // afterwards that this grandchild was stopped too.
        QTest::newRow("sleeps in a child")
            << QByteArray("sleep 30 & echo $! > \"$PIDS\"; wait") << "date -r 1700000000 が 1 秒以内に終わらなかったため、止めました";
        QTest::newRow("floods") << QByteArray("exec yes 2023年11月15日") << "date -r 1700000000 の出力が長すぎるため、止めました（64 バイトまで）";
        // 65 bytes is one past the 64-byte limit, so even a process that ends by itself is
        // reported as too long.
        QTest::newRow("prints too much and ends") << QByteArray("head -c 65 /dev/zero")
                                                  << "date -r 1700000000 の出力が長すぎるため、止めました（64 バイトまで）";
    }
    void limits()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QFile date(dir.filePath(QStringLiteral("date")));
        QVERIFY(date.open(QIODevice::WriteOnly));
        date.write("#!/bin/sh\n" + script + "\n");
        date.close();
        QVERIFY(date.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray pids = QFile::encodeName(dir.filePath(QStringLiteral("pids")));
        // The temporary folder goes first on PATH, so its `date` is found before the system's.
        ScopedEnv env{{"PATH", (QFile::encodeName(dir.path()) + ':' + qgetenv("PATH")).constData()}, {"PIDS", pids.constData()}};
        const ProcessRunner runner(ProcessLimits{1, 64});
        try {
            runner.Execute(QStringLiteral("date -r 1700000000"));
            QFAIL("no error");
        } catch (const ToolError &e) {
            QCOMPARE(e.message(), said);
        }
        // Only the child-starting row writes this file; for other rows the open fails and the
        // check is skipped.
        QFile started(QString::fromLocal8Bit(pids));
        if (started.open(QIODevice::ReadOnly)) {
            const pid_t child = pid_t(started.readAll().trimmed().toInt());
            QVERIFY(child > 0);
            // Gone, or dead and waiting for whoever inherited it to reap it.
            auto alive = [child] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
                if (!stat.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray line = stat.readAll();
                // The state letter follows the command name in parentheses, which may itself
                // contain ')' or spaces, so the last ')' is found and ") " skipped; a 'Z' (zombie)
                // counts as gone.
                return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
            };
            // QTRY_VERIFY polls until its timeout, because the stopped child can take a moment to
            // disappear.
            QTRY_VERIFY(!alive());
        }
    }

    void programThatCannotStartIsAnError()
    {
        try {
            ProcessRunner().Execute(QStringLiteral("no-such-program-benri 1"));
            QFAIL("no error");
        } catch (const ToolError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("no-such-program-benri")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestUnixTime)
#include "tst_unixtime.moc"
