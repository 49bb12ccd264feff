// benri-cli run as a program, through files and through pipes, beside the
// outside tools and the recorded references.
#include "charset/charset.h"
#include "fixtures.h"
#include "qrreader.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result
{
    int status = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

Result runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, p.readAllStandardOutput(), p.readAllStandardError()};
}

Result cli(const QStringList &arguments, const QByteArray &input = {})
{
    return runProgram(QStringLiteral(BENRI_CLI), arguments, input);
}

QByteArray withNewline(const QByteArray &text)
{
    return text.isEmpty() ? text : text + '\n';
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString file(const QString &name, const QByteArray &contents)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The same command on a file and on standard input must print the same.
    QByteArray both(const QStringList &arguments, const QByteArray &input)
    {
        const Result piped = cli(arguments, input);
        const Result filed = cli(arguments + QStringList{file(QStringLiteral("input"), input)});
        if (piped.status != 0 || filed.status != 0 || piped.out != filed.out)
            return "<pipe and file differ or fail: " + piped.err + filed.err + ">";
        return piped.out;
    }

private slots:
    void codecs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("percent");
        const QList<CodecReference> rows = CodecReferences();
        for (qsizetype i = 0; i < rows.size(); ++i)
            QTest::addRow("%lld: %lld bytes", qlonglong(i), qlonglong(rows[i].data.size())) << rows[i].data << rows[i].percent.toLatin1();
    }

    // Base64 as the command-line base64 writes it, Base32 as basenc does
    // (without padding), percent-encoding as Python's quote, and back.
    void codecs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, percent);
        const QByteArray base64 = runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, bytes).out;
        QCOMPARE(both({QStringLiteral("base64")}, bytes), base64);
        QCOMPARE(both({QStringLiteral("base64"), QStringLiteral("-d")}, base64), bytes);
        QByteArray base32 = runProgram(QStringLiteral("basenc"), {QStringLiteral("--base32"), QStringLiteral("-w"), QStringLiteral("0")}, bytes).out;
        base32.replace('=', "");
        QCOMPARE(both({QStringLiteral("base32")}, bytes), withNewline(base32));
        QCOMPARE(both({QStringLiteral("uri")}, bytes), withNewline(percent));
        QCOMPARE(both({QStringLiteral("uri"), QStringLiteral("-d")}, percent), bytes);
    }

    // Every two-byte code of the browser-recorded Shift_JIS table, decoded
    // through the program, and the text encoded and decoded again.
    void shiftJisAsTheBrowserReadsIt()
    {
        QByteArray sjis;
        QString expected;
        QString encodable; // the characters found, each once or more
        for (const ShiftJisRow &row : ShiftJisTable()) {
            sjis += row.bytes;
            // Where the recorded decoder found no character it gave U+FFFD;
            // a browser then reads an ASCII second byte again on its own.
            const char32_t cp = row.expected.section(u' ', 0, 0).mid(2).toUInt(nullptr, 16);
            expected += QString::fromUcs4(&cp, 1);
            if (cp == 0xFFFD && static_cast<unsigned char>(row.bytes[1]) < 0x80)
                expected += QChar(row.bytes[1]);
            if (cp != 0xFFFD)
                encodable += QString::fromUcs4(&cp, 1);
            sjis += '\n';
            expected += u'\n';
        }
        const QByteArray base64 = runProgram(QStringLiteral("base64"), {}, sjis).out;
        QCOMPARE(QString::fromUtf8(both({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("sjis")}, base64)),
                 expected);
        const QByteArray encoded = both({QStringLiteral("base64"), QStringLiteral("--charset"), QStringLiteral("sjis")}, encodable.toUtf8());
        QCOMPARE(QString::fromUtf8(both({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("sjis")}, encoded)),
                 encodable);
        QCOMPARE(both({QStringLiteral("uri"), QStringLiteral("--charset"), QStringLiteral("sjis")}, QStringLiteral("テスト").toUtf8()),
                 QByteArray("%83e%83X%83g\n"));
    }

    // Large inputs through pipes, arriving in pieces of whatever size the
    // pipe gives, come out as the one-shot result.
    void streamsAsOneShot()
    {
        QByteArray text;
        for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
            text += QStringLiteral("%1: 日本語のテキスト、ｶﾅ、①〜 %E3%81\n").arg(i).toUtf8();
        QCOMPARE(cli({QStringLiteral("base64")}, text).out,
                 runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, text).out);
        const QByteArray sjis = benri::TextToCharset(QString::fromUtf8(text), benri::CharsetChoice::ShiftJIS);
        const Result encoded = cli({QStringLiteral("uri"), QStringLiteral("--charset"), QStringLiteral("sjis")}, text);
        QCOMPARE(encoded.status, 0);
        const Result decoded = cli({QStringLiteral("uri"), QStringLiteral("-d")}, encoded.out.chopped(1));
        QCOMPARE(decoded.out, sjis);
        const Result back = cli({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("sjis")},
                                runProgram(QStringLiteral("base64"), {}, sjis).out);
        QCOMPARE(back.out, benri::CharsetToText(sjis, benri::CharsetChoice::ShiftJIS).toUtf8());
    }

    void regexAsGrep_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("subject");
        QTest::newRow("digits") << "[0-9]+" << QByteArray("order 12345 shipped 678");
        QTest::newRow("Japanese word") << "\\p{Han}+" << QStringLiteral("ひらがなと漢字の混じった文").toUtf8();
        QTest::newRow("lookbehind") << "(?<=id=)\\w+" << QByteArray("x=1 id=abc_9 y=2");
        QTest::newRow("alternation") << "cat|dog" << QByteArray("hotdog catalog");
        QTest::newRow("emoji") << "\\x{1F600}." << QStringLiteral("a😀b😀c").toUtf8();
        QTest::newRow("case-insensitive") << "(?i)HELLO" << QByteArray("say hello");
    }

    // The first match as grep -P -o -m1 finds it, and every match as grep -P -o.
    void regexAsGrep()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, subject);
        const QByteArray line = subject + '\n';
        const QByteArray all = runProgram(QStringLiteral("grep"), {QStringLiteral("-P"), QStringLiteral("-o"), pattern}, line).out;
        QVERIFY(!all.isEmpty());
        const QByteArray first = runProgram(QStringLiteral("grep"), {QStringLiteral("-P"), QStringLiteral("-o"), QStringLiteral("-m1"), pattern}, line).out;
        const Result ours = cli({QStringLiteral("regex"), pattern}, line);
        QCOMPARE(ours.status, 0);
        QCOMPARE(ours.out, first.left(first.indexOf('\n') + 1));
        QCOMPARE(cli({QStringLiteral("regex"), QStringLiteral("-a"), pattern}, subject).out, all);
    }

    void regexStatus()
    {
        const Result none = cli({QStringLiteral("regex"), QStringLiteral("z")}, "abc");
        QCOMPARE(none.status, 1);
        QCOMPARE(none.out, QByteArray("NOT MATCH\n"));
        const Result bad = cli({QStringLiteral("regex"), QStringLiteral("a(")}, "abc");
        QCOMPARE(bad.status, 2);
        QVERIFY2(bad.err.contains("2文字目の後"), bad.err.constData());
        const Result limit = cli({QStringLiteral("regex"), QStringLiteral("(a+)+$")}, QByteArray(40, 'a') + '!');
        QCOMPARE(limit.status, 2);
        QVERIFY(!limit.err.isEmpty());
        const Result groups = cli({QStringLiteral("regex"), QStringLiteral("-g"), QStringLiteral("(\\d+)-(x)?(\\d+)")}, "tel 03-1234");
        QCOMPARE(groups.out, QByteArray("03-1234\n1\t03\n2\n3\t1234\n"));
    }

    void unixTimeAsDate()
    {
        QProcessEnvironment utc = QProcessEnvironment::systemEnvironment();
        utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        utc.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        for (const char *seconds : {"1700000000", "0000000001", "2147483648"}) {
            const QByteArray date = runProgram(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@") + QLatin1String(seconds)}, {}, utc).out;
            QCOMPARE(runProgram(QStringLiteral(BENRI_CLI), {QStringLiteral("unixtime"), QStringLiteral("at %1 or so").arg(QLatin1String(seconds))}, {}, utc).out, date);
            QCOMPARE(runProgram(QStringLiteral(BENRI_CLI), {QStringLiteral("unixtime")}, QByteArray("ts=") + seconds, utc).out, date);
        }
        QCOMPARE(cli({QStringLiteral("unixtime"), QStringLiteral("no number")}).status, 2);
    }

    // What real readers decode from the files the program writes.
    void qrCodesRead()
    {
        for (const QString &text : {QStringLiteral("https://example.com/?q=1"), QStringLiteral("日本語のQRコード")}) {
            const QString png = dir.filePath(QStringLiteral("code.png"));
            QCOMPARE(cli({QStringLiteral("qr"), QStringLiteral("-o"), png, text}).status, 0);
            QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), png), text);
            QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("ZXingReader"), png), text);
            QVERIFY(QImage(png).width() >= 1024);

            const QString svg = dir.filePath(QStringLiteral("code.svg"));
            QCOMPARE(cli({QStringLiteral("qr"), QStringLiteral("-o"), svg, text}).status, 0);
            const QString drawn = dir.filePath(QStringLiteral("drawn.png"));
            QCOMPARE(QProcess::execute(QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QStringLiteral("600"), QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), drawn, svg}), 0);
            QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), drawn), text);

            // Down a pipe: a PNG, at the scale asked for.
            const Result piped = cli({QStringLiteral("qr"), QStringLiteral("--scale"), QStringLiteral("4"), text});
            QCOMPARE(piped.status, 0);
            const QImage image = QImage::fromData(piped.out, "PNG");
            QVERIFY(!image.isNull());
            QCOMPARE(ReadQRCodes(image), QStringList{text});
        }
    }

    // In a terminal the symbol is drawn with blocks, two rows of modules to
    // a line; drawn back into a picture, a real reader decodes it.
    void qrCodeInATerminal()
    {
        const QString text = QStringLiteral("端末のQRコード https://example.com/");
        // script(1) gives the program a terminal for its output.
        const Result r = runProgram(QStringLiteral("script"),
                                    {QStringLiteral("-qec"),
                                     QStringLiteral("'%1' qr '%2'").arg(QStringLiteral(BENRI_CLI), text),
                                     QStringLiteral("/dev/null")});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 10);
        constexpr int kPixels = 8;
        QImage picture(int(lines.first().size()) * kPixels, int(lines.size()) * 2 * kPixels, QImage::Format_RGB32);
        for (int row = 0; row < lines.size(); ++row) {
            for (int column = 0; column < lines[row].size(); ++column) {
                const QChar c = lines[row][column];
                // Light modules are drawn, for a dark terminal: invert them
                // into dark on white for the reader.
                const bool upperLight = c == QChar(0x2588) || c == QChar(0x2580);
                const bool lowerLight = c == QChar(0x2588) || c == QChar(0x2584);
                for (int half = 0; half < 2; ++half) {
                    const QRect cell(column * kPixels, (row * 2 + half) * kPixels, kPixels, kPixels);
                    const bool light = half == 0 ? upperLight : lowerLight;
                    for (int y = cell.top(); y <= cell.bottom(); ++y)
                        for (int x = cell.left(); x <= cell.right(); ++x)
                            picture.setPixel(x, y, light ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                }
            }
        }
        QCOMPARE(ReadQRCodes(picture), QStringList{text});
    }

    void faultsAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("no such file") << QStringList{"base64", "/nonexistent/file"} << QByteArray() << QByteArray("/nonexistent/file: No such file");
        QTest::newRow("a directory") << QStringList{"uri", "/tmp"} << QByteArray() << QByteArray("/tmp: Is a directory");
        QTest::newRow("unreadable") << QStringList{"base32", "/proc/self/mem"} << QByteArray() << QByteArray("/proc/self/mem: Input/output error");
        QTest::newRow("unknown option") << QStringList{"base64", "--frobnicate"} << QByteArray() << QByteArray("frobnicate");
        QTest::newRow("unknown command") << QStringList{"base65"} << QByteArray() << QByteArray("\"base65\" is not a command");
        QTest::newRow("no command") << QStringList{} << QByteArray() << QByteArray("Usage: benri-cli COMMAND");
        QTest::newRow("bad charset") << QStringList{"base64", "--charset", "latin1"} << QByteArray() << QByteArray("latin1");
        QTest::newRow("short password") << QStringList{"password", "-l", "7"} << QByteArray() << QByteArray("8 to 256");
        QTest::newRow("not in Shift_JIS") << QStringList{"base64", "--charset", "sjis"} << QStringLiteral("一行目\n二行目の😀").toUtf8()
                                          << QStringLiteral("2行目 5文字目: Shift_JIS で表せない文字があります: 「😀」(U+1F600)").toUtf8();
        QTest::newRow("QR file type") << QStringList{"qr", "-o", "code.gif", "x"} << QByteArray() << QByteArray(".png or .svg");
    }

    void faultsAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, said);
        const Result r = cli(arguments, input);
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said), r.err.constData());
    }

    // A reader that stops early: the program ends quietly, not by a crash.
    void closedPipeEndsQuietly()
    {
        const QString big = file(QStringLiteral("big"), QByteArray(16 * 1024 * 1024, 'x'));
        QProcess p;
        p.start(QStringLiteral(BENRI_CLI), {QStringLiteral("base64"), big});
        QVERIFY(p.waitForReadyRead(10000));
        p.read(100);
        p.closeReadChannel(QProcess::StandardOutput);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    void passwords()
    {
        const Result r = cli({QStringLiteral("password"), QStringLiteral("-n"), QStringLiteral("5"), QStringLiteral("-l"), QStringLiteral("20"), QStringLiteral("--digits")});
        QCOMPARE(r.status, 0);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        for (const QByteArray &line : lines) {
            QCOMPARE(line.size(), 20);
            for (const char c : line)
                QVERIFY2(QByteArray("2345689710").contains(c), line.constData());
        }
        const QByteArray plain = cli({QStringLiteral("password")}).out.trimmed();
        QCOMPARE(plain.size(), 63); // the window's length as it starts
        const QByteArray similar = cli({QStringLiteral("password"), QStringLiteral("-l"), QStringLiteral("256"), QStringLiteral("--exclude-similar")}).out;
        for (const char c : QByteArray("IVWXOZPKSbcilkjvwxozpqs710"))
            QVERIFY(!similar.contains(c));
    }

    void helpAndVersion()
    {
        QCOMPARE(cli({QStringLiteral("--version")}).out, QByteArray("benri-cli 2.0.0\n"));
        const Result help = cli({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        for (const char *command : {"password", "base64", "uri", "base32", "regex", "unixtime", "qr"}) {
            QVERIFY(help.out.contains(command));
            const Result own = cli({QString::fromLatin1(command), QStringLiteral("--help")});
            QCOMPARE(own.status, 0);
            QVERIFY2(own.out.startsWith("Usage: benri-cli " + QByteArray(command)), own.out.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
