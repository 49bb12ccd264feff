// benri-cli run as a program, through files and through pipes, beside the
// outside tools and the recorded references.
#include "charset/charset.h"
#include "codecs.h"
#include "fixtures.h"
#include "options.h"
#include "qrreader.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one child process. The defaults (status -1, no crash, empty outputs) are what the
// caller gets when the program cannot be started, so a check for status 0 or 2 fails instead of
// passing on a tool that never ran.
struct Result
{
    int status = -1;
    // Set when the child ended by a signal rather than by exiting; the error tests check it before
    // the status, so a crash is reported as such and not as a wrong exit code.
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Starts the program, hands it all of `input` on standard input, waits up to 120 seconds and
// collects both outputs at the end. Callers pass an environment to set the locale, the time zone
// or PATH; otherwise the test's own environment is inherited.
Result runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    // A program that cannot start (not installed, not executable) gives the default Result, whose
    // status of -1 matches no expected status.
    if (!p.waitForStarted())
        return {};
    // The whole input is written before anything is read; QProcess buffers both directions, so
    // multi-megabyte inputs and outputs still arrive in full.
    p.write(input);
    // Closing standard input is what lets filters reach end of input; without it a command reading
    // standard input would wait until the 120-second limit. With empty `input` the child sees end
    // of input at once.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    // The fields are built in declaration order: exit code, crash flag, standard output, standard
    // error.
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, p.readAllStandardOutput(), p.readAllStandardError()};
}

// benri-cli speaks the language of its locale: it runs in English
// (C.UTF-8) unless a test asks for Japanese, whatever the locale the tests
// were started in.
constexpr const char *kEnglish = "C.UTF-8";
// localeOf picks this for any expected message that is not pure ASCII, so these rows need the
// ja_JP.UTF-8 locale generated on the machine.
constexpr const char *kJapanese = "ja_JP.UTF-8";

// The environment with `locale` alone choosing the language.
QProcessEnvironment inLocale(const char *locale)
{
    // Every LC_ variable and LANGUAGE is removed because each of them outranks LANG in choosing
    // the message language. Example: run with LC_ALL=ja_JP.UTF-8 in the test's environment,
    // inLocale(kEnglish) drops LC_ALL and sets LANG=C.UTF-8, so the program answers in English.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    return environment;
}

// The locale of a row that expects benri-cli to say `said`: Japanese where
// its words are, English otherwise.
const char *localeOf(const QByteArray &said)
{
    // Any byte of 0x80 or above means the expected text holds Japanese, since the English messages
    // in these rows are all ASCII. Example: "standard input: ISO-2022-JP cannot hold the character
    // \"\x0e\"" stays below 0x80 and runs in English, while "0xED があります" runs in Japanese.
    for (const char c : said)
        if (static_cast<unsigned char>(c) >= 0x80)
            return kJapanese;
    return kEnglish;
}

// Runs the program under test directly, without a shell, in English unless a locale is given.
Result cli(const QStringList &arguments, const QByteArray &input = {}, const char *locale = kEnglish)
{
    return runProgram(QStringLiteral(BENRI_CLI), arguments, input, inLocale(locale));
}

// A bash command line, with the program as "$CLI": for closed or full
// outputs and for arguments that are not UTF-8.
Result shell(const QString &line, const QByteArray &input = {}, const QString &path = {}, const char *locale = kEnglish)
{
    // The shell inherits the same locale settings; the program's path is exported as CLI so the
    // command line can quote it as "$CLI".
    QProcessEnvironment environment = inLocale(locale);
    environment.insert(QStringLiteral("CLI"), QStringLiteral(BENRI_CLI));
    // A given directory goes in front of PATH, so an executable placed there is found before the
    // system's one of the same name.
    if (!path.isEmpty())
        environment.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // The status is bash's: that of the last command of a pipeline unless the line sets pipefail.
    return runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), line}, input, environment);
}

// Appends a newline only to non-empty text, so an empty expected output stays empty. Example:
// "MZXW6" becomes "MZXW6\n", while "" stays "".
QByteArray withNewline(const QByteArray &text)
{
    return text.isEmpty() ? text : text + '\n';
}

// The characters of JIS X 0208 as the browser-recorded table has them, on
// one line, but those the C library's converters write otherwise (the
// fixture's "encode" lines): what iconv and the program must agree on.
QString jisX0208Text()
{
    // Reads the JIS X 0208 fixture; a missing fixture aborts the whole run with qFatal, because
    // every row built from it would be meaningless.
    QFile file(QStringLiteral(BENRI_FIXTURES "/jis-x-0208.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QString characters;
    QSet<char32_t> apart;
    while (!file.atEnd()) {
        // chopped(1) drops the line's final character, its newline.
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        // On "row " lines the characters start at column 7. On "encode iconv-" lines the code
        // point to leave out is the third space-separated field without its first two characters,
        // read as hexadecimal.
        if (line.startsWith(QLatin1String("row ")))
            characters += line.mid(7);
        else if (line.startsWith(QLatin1String("encode iconv-")))
            apart.insert(line.section(u' ', 2, 2).mid(2).toUInt(nullptr, 16));
    }
    QString text;
    // Empty table slots (U+FFFD), U+3000 and the code points listed apart are left out; the rest
    // are appended as one string.
    for (const char32_t c : characters.toUcs4())
        if (c != 0xFFFD && c != 0x3000 && !apart.contains(c))
            text += QString::fromUcs4(&c, 1);
    return text;
}

// Header values and what Python's email.header made of them; see
// fixtures/make-mime-table.py.
QJsonObject mimeReferences()
{
    // Loads the recorded header table. A file that is not valid JSON gives an empty object, and
    // the data functions then add no rows.
    QFile file(QStringLiteral(BENRI_FIXTURES "/mime-headers.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What an outside encoder makes of `bytes` as `command` encodes: base64,
// basenc without padding, Python's quote.
QByteArray encodedOutside(const QString &command, const QByteArray &bytes);

// Reference encoders for the three codecs. Base64 is wrapped at 76 columns. Base32 comes from
// basenc with no wrapping; its '=' padding is stripped and a newline is appended when the result
// is not empty. Any other command goes to Python's quote with safe='', so even '/' is escaped, and
// print ends the output with a newline.
QByteArray encodedOutside(const QString &command, const QByteArray &bytes)
{
    if (command == QLatin1String("base64"))
        return runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, bytes).out;
    if (command == QLatin1String("base32"))
        return withNewline(runProgram(QStringLiteral("basenc"), {QStringLiteral("--base32"), QStringLiteral("-w"), QStringLiteral("0")}, bytes)
                               .out.replace('=', ""));
    return runProgram(QStringLiteral("python3"),
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, urllib.parse\n"
                                      "print(urllib.parse.quote(sys.stdin.buffer.read(), safe=''))")},
                      bytes)
        .out;
}

} // namespace

// Every test function shares one temporary directory for input files and scripts. It lives as long
// as the test object, and file() overwrites names within it.
class TestCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes `contents` under `name` in the shared directory, replacing any earlier file of that
    // name, and returns the full path. A short write aborts the run, since the test would
    // otherwise read a truncated input.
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
        // Input is first given through a pipe, then as a file operand appended to the same
        // arguments. The file is always named "input", so each call overwrites the last one's.
        const Result piped = cli(arguments, input);
        const Result filed = cli(arguments + QStringList{file(QStringLiteral("input"), input)});
        // On any difference or non-zero status, a marker string holding both error outputs is
        // returned instead. The QCOMPARE that follows then fails and shows the program's own
        // messages.
        if (piped.status != 0 || filed.status != 0 || piped.out != filed.out)
            return "<pipe and file differ or fail: " + piped.err + filed.err + ">";
        return piped.out;
    }

private slots:
    // One row per recorded codec reference: the raw bytes and their expected percent-encoding,
    // named by index and byte count.
    void codecs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("percent");
        const QList<CodecReference> rows = CodecReferences();
        for (qsizetype i = 0; i < rows.size(); ++i)
            QTest::addRow("%lld: %lld bytes", qlonglong(i), qlonglong(rows[i].data.size())) << rows[i].data << rows[i].percent.toLatin1();
    }

    // Base64 as the command-line base64 writes it, Base32 as basenc does
    // (without padding), percent-encoding as Python's quote, and back: what
    // basenc and base64 write, and what the program writes, through files
    // and through a pipe from one run to the next.
    void codecs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, percent);
        // The reference is coreutils base64 at 76 columns. The program's default output, from file
        // and from pipe, must match it byte for byte, and decoding that reference must give back
        // the original bytes.
        const QByteArray base64 = runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, bytes).out;
        QCOMPARE(both({QStringLiteral("base64")}, bytes), base64);
        QCOMPARE(both({QStringLiteral("base64"), QStringLiteral("-d")}, base64), bytes);
        // -w 0 puts the whole encoding on one line; the program must take the same option and
        // match.
        const QByteArray oneLine = runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("0")}, bytes).out;
        QCOMPARE(both({QStringLiteral("base64"), QStringLiteral("-w"), QStringLiteral("0")}, bytes), oneLine);

        const QByteArray padded = runProgram(QStringLiteral("basenc"), {QStringLiteral("--base32")}, bytes).out;
        QCOMPARE(runProgram(QStringLiteral("basenc"), {QStringLiteral("--base32"), QStringLiteral("-d")}, padded).out, bytes);
        QCOMPARE(both({QStringLiteral("base32"), QStringLiteral("-d")}, padded), bytes);
        // The program writes Base32 unpadded, on one line and with a final newline, so the
        // expectation is basenc's one-line output with every '=' removed, plus withNewline.
        // Decoding must take the unpadded form back.
        QByteArray base32 = runProgram(QStringLiteral("basenc"), {QStringLiteral("--base32"), QStringLiteral("-w"), QStringLiteral("0")}, bytes).out;
        base32.replace('=', "");
        QCOMPARE(both({QStringLiteral("base32")}, bytes), withNewline(base32));
        QCOMPARE(both({QStringLiteral("base32"), QStringLiteral("-d")}, withNewline(base32)), bytes);
        // Through bash the encoder and decoder run at once, joined by a pipe, so the decoder reads
        // the encoder's output in whatever pieces arrive.
        QCOMPARE(shell(QStringLiteral(R"sh("$CLI" base32 | "$CLI" base32 -d)sh"), bytes).out, bytes);

        // The recorded percent string plus a newline is the expected encoding. Decoding must give
        // the same bytes with or without that trailing newline, so a final newline is not decoded
        // into a byte.
        QCOMPARE(both({QStringLiteral("uri")}, bytes), withNewline(percent));
        QCOMPARE(both({QStringLiteral("uri"), QStringLiteral("-d")}, percent), bytes);
        QCOMPARE(both({QStringLiteral("uri"), QStringLiteral("-d")}, withNewline(percent)), bytes);
        QCOMPARE(shell(QStringLiteral(R"sh("$CLI" uri | "$CLI" uri -d)sh"), bytes).out, bytes);
    }

    // Every two-byte code of the browser-recorded Shift_JIS table, decoded
    // through the program, and the text encoded and decoded again.
    void shiftJisAsTheBrowserReadsIt()
    {
        // Two parallel texts are built: the Shift_JIS bytes of every recorded row, each followed
        // by a newline, and the UTF-8 text the program must print for them.
        QByteArray sjis;
        QString expected;
        QString encodable; // the characters found, each once or more
        for (const ShiftJisRow &row : ShiftJisTable()) {
            sjis += row.bytes;
            // Where the recorded decoder found no character it gave U+FFFD;
            // a browser then reads an ASCII second byte again on its own.
            const char32_t cp = row.expected.section(u' ', 0, 0).mid(2).toUInt(nullptr, 16);
            expected += QString::fromUcs4(&cp, 1);
            // When the recorded result is U+FFFD and the second byte is ASCII, the expectation
            // holds that byte again as its own character. Example: a lead byte the decoder rejects
            // followed by 0x41 is expected as U+FFFD then "A".
            if (cp == 0xFFFD && static_cast<unsigned char>(row.bytes[1]) < 0x80)
                expected += QChar(row.bytes[1]);
            // Only code points the decoder actually produced go into the text that is encoded
            // back, so U+FFFD slots are kept out of the round trip.
            if (cp != 0xFFFD)
                encodable += QString::fromUcs4(&cp, 1);
            sjis += '\n';
            expected += u'\n';
        }
        // The bytes go in as base64 with coreutils' default wrapping, so the program's decoder
        // also meets wrapped input.
        const QByteArray base64 = runProgram(QStringLiteral("base64"), {}, sjis).out;
        QCOMPARE(QString::fromUtf8(both({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("sjis")}, base64)),
                 expected);
        // The encode-then-decode round trip must return the same characters; repeats in
        // `encodable` are harmless.
        const QByteArray encoded = both({QStringLiteral("base64"), QStringLiteral("--charset"), QStringLiteral("sjis")}, encodable.toUtf8());
        QCOMPARE(QString::fromUtf8(both({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("sjis")}, encoded)),
                 encodable);
        // A fixed check: the lead bytes are escaped, while trail bytes that are unreserved ASCII
        // letters are written as themselves, as in "%83e".
        QCOMPARE(both({QStringLiteral("uri"), QStringLiteral("--charset"), QStringLiteral("sjis")}, QStringLiteral("テスト").toUtf8()),
                 QByteArray("%83e%83X%83g\n"));
    }

    // EUC-JP and ISO-2022-JP both ways, on every codec, against the C
    // library's iconv and nkf: every JIS X 0208 character they agree on
    // (iconv), and half-width katakana, which EUC-JP keeps (iconv) and
    // ISO-2022-JP writes full-width (nkf). The program's output is the
    // outside encoding of the outside converter's bytes, and decodes to
    // what iconv reads in them.
    void japaneseCharsetsAsIconvAndNkf_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");
        // The argument list of the outside converter: it reads UTF-8 and writes the named
        // character set.
        QTest::addColumn<QStringList>("reference"); // UTF-8 in, the set out
        const QString jis = jisX0208Text();
        QString katakana;
        // The whole half-width katakana block, U+FF61 to U+FF9F inclusive: 0xFF9F - 0xFF61 + 1 =
        // 63 characters.
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c)
            katakana += QChar(c);
        // Each row pairs a text with the converter whose bytes are the reference for that
        // character set. nkf gets only the first 1000 characters, followed by ASCII, so the switch
        // back out of the double-byte mode is also covered.
        const struct
        {
            const char *name;
            const char *charset;
            QString text;
            QStringList reference;
        } rows[] = {
            {"JIS X 0208", "euc-jp", jis, {"iconv", "-f", "UTF-8", "-t", "EUC-JP"}},
            {"JIS X 0208", "iso-2022-jp", jis, {"iconv", "-f", "UTF-8", "-t", "ISO-2022-JP"}},
            {"JIS X 0208 by nkf", "iso-2022-jp", jis.left(1000) + QStringLiteral(" ASCII between "), {"nkf", "-W", "-j"}},
            {"half-width katakana", "euc-jp", QStringLiteral("ｱｲｳ ") + katakana, {"iconv", "-f", "UTF-8", "-t", "EUC-JP"}},
            {"half-width katakana", "iso-2022-jp", QStringLiteral("ｱｲｳ ") + katakana, {"nkf", "-W", "-j"}},
            {"lines of text", "iso-2022-jp", QStringLiteral("一行目\nsecond line\n三行目ｶﾅ"), {"nkf", "-W", "-j"}},
        };
        // Each of the six rows is crossed with the three codecs, giving 18 rows.
        for (const auto &row : rows)
            for (const char *command : {"base64", "uri", "base32"})
                QTest::addRow("%s, %s, %s", command, row.charset, row.name)
                    << QString::fromLatin1(command) << QString::fromLatin1(row.charset) << row.text << row.reference;
    }
    void japaneseCharsetsAsIconvAndNkf()
    {
        QFETCH(QString, command);
        QFETCH(QString, charset);
        QFETCH(QString, text);
        QFETCH(QStringList, reference);
        // The reference bytes come from the outside converter. A non-zero status or empty output
        // fails here, so a converter that is not installed cannot pass with an empty expectation.
        const Result converted = runProgram(reference.first(), reference.mid(1), text.toUtf8());
        QCOMPARE(converted.status, 0);
        QVERIFY(!converted.out.isEmpty());
        // The expected program output is the outside encoder applied to the converter's bytes, so
        // both the character conversion and the encoding are checked at once.
        const QByteArray encoded = encodedOutside(command, converted.out);
        QCOMPARE(both({command, QStringLiteral("--charset"), charset}, text.toUtf8()), encoded);
        // The expected decode is what iconv reads from the converter's bytes, not the original
        // text. For nkf's half-width katakana rows those bytes hold full-width forms, so the
        // decoded text differs from the input.
        const Result read = runProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), charset, QStringLiteral("-t"), QStringLiteral("UTF-8")},
                                       converted.out);
        QCOMPARE(read.status, 0);
        QCOMPARE(QString::fromUtf8(both({command, QStringLiteral("-d"), QStringLiteral("--charset"), charset}, encoded)),
                 QString::fromUtf8(read.out));
    }

    // Characters a set cannot hold are named, as Shift_JIS names them, with
    // where they stand; nothing of them is written.
    void unencodableInJapaneseCharsets_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("said");
        QTest::newRow("euc-jp, base64") << QStringList{"base64", "--charset", "euc-jp"} << QStringLiteral("一行目\n二行目の😀")
                                        << QStringLiteral("2行目 5文字目: EUC-JP で表せない文字があります: 「😀」(U+1F600)");
        QTest::newRow("iso-2022-jp, base32") << QStringList{"base32", "--charset", "iso-2022-jp"} << QStringLiteral("価格 €5")
                                             << QStringLiteral("1行目 4文字目: ISO-2022-JP で表せない文字があります: 「€」(U+20AC)");
        // The escape character, second in the line, cannot be written into ISO-2022-JP text. The
        // expected message ends before any quoted character.
        QTest::newRow("iso-2022-jp, an escape character") << QStringList{"uri", "--charset", "iso-2022-jp"} << QStringLiteral("a\x1b$B")
                                                          << QStringLiteral("1行目 2文字目: ISO-2022-JP で表せない文字があります");
        // When decoding, a literal character outside the escapes must first be encoded in the
        // chosen set. "%A4%A2" takes 6 bytes, so the emoji starts at byte offset 6.
        QTest::newRow("euc-jp, between escapes") << QStringList{"uri", "-d", "--charset", "euc-jp"} << QStringLiteral("%A4%A2🍣")
                                                 << QStringLiteral("標準入力: EUC-JP で表せない文字があります: 「🍣」(U+1F363)（オフセット 6）");
        // "jis" is accepted as a name for ISO-2022-JP. Offsets count input bytes: x is 0, "%41" is
        // 1 to 3, and the control character is at 4. The message is ASCII, so this row runs in
        // English.
        QTest::newRow("iso-2022-jp, between escapes, in English") << QStringList{"uri", "-d", "--charset", "jis"} << QStringLiteral("x%41\x0e")
                                                                  << QStringLiteral("standard input: ISO-2022-JP cannot hold the character \"\x0e\" (U+000E) (offset 4)");
    }
    void unencodableInJapaneseCharsets()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, input);
        QFETCH(QString, said);
        // The locale is chosen from the expected message itself. An unencodable character must
        // give status 2, with the message somewhere on standard error.
        const Result r = cli(arguments, input.toUtf8(), localeOf(said.toUtf8()));
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said.toUtf8()), r.err.constData());
    }

    // Percent-encoded EUC-JP and ISO-2022-JP as Python's unquote reads
    // them, characters between escapes encoded in the set first.
    void percentInJapaneseCharsetsAsPython_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("python");
        QTest::addColumn<QString>("input");
        QTest::newRow("EUC-JP, あ between escapes") << "euc-jp" << "euc_jp" << QStringLiteral("あ%A4%A2い");
        QTest::newRow("EUC-JP, a lone lead byte") << "euc-jp" << "euc_jp" << QStringLiteral("%A4x");
        QTest::newRow("ISO-2022-JP, escapes spelt out") << "iso-2022-jp" << "iso2022_jp" << QStringLiteral("%1B%24B%24%22%1B%28B");
        QTest::newRow("ISO-2022-JP, text around escapes") << "iso-2022-jp" << "iso2022_jp" << QStringLiteral("件名:%1B%24B8l%1B%28B!");
    }
    void percentInJapaneseCharsetsAsPython()
    {
        QFETCH(QString, charset);
        QFETCH(QString, python);
        QFETCH(QString, input);
        // The input and Python's name for the set are passed as arguments, not inside the script,
        // so no quoting in the script is needed. errors='replace' turns undecodable bytes into
        // U+FFFD, and the result goes out as UTF-8.
        const Result reference = runProgram(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, urllib.parse\n"
                            "sys.stdout.buffer.write(urllib.parse.unquote(sys.argv[1], encoding=sys.argv[2], errors='replace').encode())"),
             input, python});
        QCOMPARE(reference.status, 0);
        // The same input goes to the program on standard input with the project's name for the
        // set; the two outputs must match exactly.
        const Result r = cli({QStringLiteral("uri"), QStringLiteral("-d"), QStringLiteral("--charset"), charset}, input.toUtf8());
        QCOMPARE(r.status, 0);
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(reference.out));
    }

    // Header values as Python's email.header reads them (the recorded
    // fixture): real shapes decoded, unknown charsets and bytes a charset
    // does not read named by their word, with nothing written.
    void mimeDecodesAsPython_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("fails");
        // A row fails when its recorded object has an "error" key, whatever that key's value.
        for (const QJsonValue &row : mimeReferences().value(QLatin1String("decode")).toArray()) {
            const QJsonObject o = row.toObject();
            QTest::addRow("%s", qPrintable(o.value(QLatin1String("name")).toString()))
                << o.value(QLatin1String("input")).toString() << o.value(QLatin1String("output")).toString()
                << o.contains(QLatin1String("error"));
        }
    }
    void mimeDecodesAsPython()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(bool, fails);
        if (fails) {
            // Each header value is given as one line. A value that cannot be decoded must end with
            // status 2 and nothing at all on standard output, not a partial decode.
            const Result r = cli({QStringLiteral("mime"), QStringLiteral("-d")}, input.toUtf8() + '\n');
            QCOMPARE(r.status, 2);
            QCOMPARE(r.out, QByteArray());
            // The word at fault is named.
            QVERIFY2(r.err.contains(input.section(u'?', 0, 3).toUtf8()), r.err.constData());
            return;
        }
        // Decoded values must agree between file and pipe, and end with the input's newline.
        QCOMPARE(QString::fromUtf8(both({QStringLiteral("mime"), QStringLiteral("-d")}, input.toUtf8() + '\n')), output + u'\n');
    }

    // The program's values, read by Python's email.header: the recorded
    // texts in each charset, in lines of at most 76 characters.
    void mimeEncodesForPython_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");
        for (const QJsonValue &row : mimeReferences().value(QLatin1String("encode")).toArray()) {
            const QJsonObject o = row.toObject();
            const QString text = o.value(QLatin1String("text")).toString();
            // Rows are named by charset and the first 12 characters of the text, which keeps names
            // short for long texts.
            QTest::addRow("%s %s", qPrintable(o.value(QLatin1String("charset")).toString()), qPrintable(text.left(12)))
                << o.value(QLatin1String("charset")).toString() << text;
        }
    }
    void mimeEncodesForPython()
    {
        QFETCH(QString, charset);
        QFETCH(QString, text);
        // The program's output must end in a newline, and every line before it must be at most 76
        // bytes (QByteArray sizes count bytes).
        const QByteArray value = both({QStringLiteral("mime"), QStringLiteral("--charset"), charset}, text.toUtf8() + '\n');
        QVERIFY(value.endsWith('\n'));
        for (const QByteArray &line : value.chopped(1).split('\n'))
            QVERIFY2(line.size() <= 76, line.constData());
        // Python's decode_header and make_header join the encoded words back into a string, which
        // must equal the recorded text exactly.
        const Result read = runProgram(QStringLiteral("python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys\n"
                                                       "from email.header import decode_header, make_header\n"
                                                       "sys.stdout.buffer.write(str(make_header(decode_header(sys.stdin.read()))).encode())")},
                                       value);
        QCOMPARE(read.status, 0);
        QCOMPARE(QString::fromUtf8(read.out), text);
        // The program must also read its own output back, plus the trailing newline.
        QCOMPARE(QString::fromUtf8(cli({QStringLiteral("mime"), QStringLiteral("-d")}, value).out), text + u'\n');
    }

    // --charset auto: the set nkf -g names for each text of the recorded
    // corpus (but well-formed UTF-8 that is not ASCII, which is always
    // UTF-8), said on standard error, and the text as iconv reads it in the
    // set it was written in ("bytes": short samples with no such set).
    void guessesAsNkf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("nkf");
        QTest::addColumn<QString>("madeAs");
        QFile file(QStringLiteral(BENRI_FIXTURES "/guess-corpus.txt"));
        // Each useful corpus line has three space-separated fields: nkf's guess, the set the
        // sample was made in, and the sample's bytes in hex. Lines with any other field count are
        // skipped, and i counts only the rows added.
        QVERIFY(file.open(QIODevice::ReadOnly));
        int i = 0;
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().trimmed().split(' ');
            if (f.size() == 3)
                QTest::addRow("%d: %s", i++, f[0].constData()) << QByteArray::fromHex(f[2]) << QString::fromLatin1(f[0]) << QString::fromLatin1(f[1]);
        }
    }
    void guessesAsNkf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, nkf);
        QFETCH(QString, madeAs);
        // nkf's names CP932 and CP51932 are mapped to the names the program prints; any other name
        // is expected unchanged.
        const QHash<QString, QString> said = {{"CP932", "Shift_JIS"}, {"CP51932", "EUC-JP"}};
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
        // Well-formed UTF-8 survives a decode and re-encode unchanged, while malformed sequences
        // become U+FFFD and differ. Example: a lone 0xA4 becomes EF BF BD, so nkf's answer is
        // expected instead of UTF-8.
        const QString expected = !ascii && QString::fromUtf8(bytes).toUtf8() == bytes ? QStringLiteral("UTF-8") : said.value(nkf, nkf);
        // The sample reaches the program base64-encoded, so arbitrary bytes pass through the
        // command line's text input unharmed.
        const Result r = cli({QStringLiteral("base64"), QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("auto")},
                             runProgram(QStringLiteral("base64"), {}, bytes).out);
        QCOMPARE(r.status, 0);
        // The guess line is compared in full, in English, since cli defaults to C.UTF-8.
        QCOMPARE(QString::fromUtf8(r.err), QStringLiteral("benri-cli: standard input: read as %1 (the character set guessed)\n").arg(expected));
        // Samples made as plain "bytes" have no set for iconv to read them in, so only the guess
        // is checked for them.
        if (madeAs == QLatin1String("bytes"))
            return;
        const Result reference = runProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), madeAs, QStringLiteral("-t"), QStringLiteral("UTF-8")}, bytes);
        QCOMPARE(reference.status, 0);
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(reference.out));
    }

    // The guess is one line on standard error, in the language of the
    // locale, for every codec; the text goes to standard output alone.
    void guessIsSaid_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("said");
        const QByteArray euc("\xc6\xfc\xcb\xdc\xb8\xec"); // 日本語
        QTest::newRow("base64, in English") << "base64" << euc.toBase64() << "benri-cli: standard input: read as EUC-JP (the character set guessed)\n";
        QTest::newRow("base32, in Japanese") << "base32" << QByteArray("Y36MXXFY5Q\n")
                                             << QStringLiteral("benri-cli: 標準入力: EUC-JP として読みました（推定した文字コード）\n");
        QTest::newRow("uri, in Japanese") << "uri" << QByteArray("%1B%24BF%7CK%5C8l%1B%28B")
                                          << QStringLiteral("benri-cli: 標準入力: ISO-2022-JP として読みました（推定した文字コード）\n");
    }
    void guessIsSaid()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, input);
        QFETCH(QString, said);
        // Each row uses a different codec; the locale comes from whether the expected line is
        // Japanese.
        const Result r = cli({command, QStringLiteral("-d"), QStringLiteral("--charset"), QStringLiteral("auto")}, input, localeOf(said.toUtf8()));
        QCOMPARE(r.status, 0);
        // Standard output holds only the decoded text, with no newline added, while the guess goes
        // wholly to standard error.
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("日本語"));
        QCOMPARE(QString::fromUtf8(r.err), said);
    }

    // Decoded text as Python reads it (urllib's unquote, b64decode then
    // decode with errors="replace"): characters between escapes are text in
    // the chosen set, and bytes that make no character become U+FFFD, in
    // either set, from uri -d and base64 -d alike.
    void decodedTextAsPython_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("python"); // Python's name of the set
        QTest::addColumn<QString>("input");
        // A row holds the test name, the project's name for the set, Python's name for it, and the
        // input text with its percent escapes.
        struct Row
        {
            const char *name;
            const char *charset;
            const char *python;
            const char *input;
        };
        const Row rows[] = {
            {"あ between escapes", "sjis", "shift_jis", "あ%82%A0"},
            {"あ after escapes", "sjis", "shift_jis", "%82%A0あ"},
            {"a trail byte that is a letter", "sjis", "shift_jis", "テ%83X%83g"},
            {"no escapes", "sjis", "shift_jis", "日本語 a+b"},
            {"NEC row 13", "sjis", "cp932", "%87%40①"},
            {"a lone lead byte", "sjis", "shift_jis", "%82"},
            {"0xFF", "sjis", "shift_jis", "%FF%41"},
            {"a lead byte before a blank", "sjis", "shift_jis", "%82%20"},
            {"UTF-8 read as Shift_JIS", "sjis", "shift_jis", "%E3%81%82"},
            {"UTF-8 between escapes", "utf8", "utf-8", "あ%E3%81%82"},
            {"UTF-8 cut short", "utf8", "utf-8", "%E3%81x"},
            {"overlong UTF-8", "utf8", "utf-8", "%C0%AF"},
            {"a surrogate", "utf8", "utf-8", "%ED%A0%80"},
            {"Shift_JIS read as UTF-8", "utf8", "utf-8", "%83e%83X%83g"},
        };
        // Each row runs once through uri -d and once through base64 -d; 14 rows give 28 cases.
        for (const Row &row : rows) {
            for (const char *command : {"uri", "base64"})
                QTest::addRow("%s, %s", command, row.name) << QString::fromLatin1(command) << QString::fromLatin1(row.charset)
                                                           << QString::fromLatin1(row.python) << QString::fromUtf8(row.input);
        }
    }
    void decodedTextAsPython()
    {
        QFETCH(QString, command);
        QFETCH(QString, charset);
        QFETCH(QString, python);
        QFETCH(QString, input);
        // For base64 -d, the bytes uri -d would decode, in Base64.
        const QString script = command == QLatin1String("uri")
            ? QStringLiteral("import sys, urllib.parse\n"
                             "sys.stdout.buffer.write(urllib.parse.unquote(sys.argv[1], encoding=sys.argv[2]).encode())")
            : QStringLiteral("import sys, base64, urllib.parse\n"
                             "b = urllib.parse.unquote_to_bytes(sys.argv[1].encode(sys.argv[2]))\n"
                             "print(base64.b64encode(b).decode())\n"
                             "sys.stderr.buffer.write(b.decode(sys.argv[2], 'replace').encode())");
        const Result reference = runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, input, python});
        QCOMPARE(reference.status, 0);
        // For base64 the program's input is Python's Base64 line and its expected output is
        // Python's standard error. For uri the input is the raw text and the expectation is
        // Python's standard output.
        const QByteArray cliInput = command == QLatin1String("uri") ? input.toUtf8() : reference.out;
        const QByteArray expected = command == QLatin1String("uri") ? reference.out : reference.err;
        const Result r = cli({command, QStringLiteral("-d"), QStringLiteral("--charset"), charset}, cliInput);
        QCOMPARE(r.status, 0);
        QCOMPARE(QString::fromUtf8(r.out), QString::fromUtf8(expected));
    }

    // Large inputs through pipes, arriving in pieces of whatever size the
    // pipe gives, come out as the one-shot result.
    void streamsAsOneShot()
    {
        QByteArray text;
        // Lines are added until the text reaches 3 MiB (3145728 bytes). Each line ends with a
        // literal "%E3%81", which uri encoding must escape as text and decoding must restore.
        for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
            text += QStringLiteral("%1: 日本語のテキスト、ｶﾅ、①〜 %E3%81\n").arg(i).toUtf8();
        // Encoding a piped 3 MiB input must give exactly what coreutils gives for the same bytes
        // in one run.
        QCOMPARE(cli({QStringLiteral("base64")}, text).out,
                 runProgram(QStringLiteral("base64"), {QStringLiteral("-w"), QStringLiteral("76")}, text).out);
        // The library's in-process conversion is the expected Shift_JIS. The program's uri output,
        // decoded without a character set, must give those bytes unchanged.
        const QByteArray sjis = benri::TextToCharset(QString::fromUtf8(text), benri::CharsetChoice::ShiftJIS);
        const Result encoded = cli({QStringLiteral("uri"), QStringLiteral("--charset"), QStringLiteral("sjis")}, text);
        QCOMPARE(encoded.status, 0);
        const Result decoded = cli({QStringLiteral("uri"), QStringLiteral("-d")}, encoded.out);
        QCOMPARE(decoded.out, sjis);
        // Decoding the Shift_JIS bytes back through base64 -d --charset sjis must match the
        // library's own reading of them.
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
        // grep reads lines, so the subject is given a newline. grep must find at least one match,
        // or the expected output would be empty.
        const QByteArray line = subject + '\n';
        const QByteArray all = runProgram(QStringLiteral("grep"), {QStringLiteral("-P"), QStringLiteral("-o"), pattern}, line).out;
        QVERIFY(!all.isEmpty());
        const QByteArray first = runProgram(QStringLiteral("grep"), {QStringLiteral("-P"), QStringLiteral("-o"), QStringLiteral("-m1"), pattern}, line).out;
        const Result ours = cli({QStringLiteral("regex"), pattern}, line);
        QCOMPARE(ours.status, 0);
        // With -m1, grep -o still prints every match of the first matching line, so only its first
        // output line is kept. Example: "order 12345 shipped 678" gives "12345\n678\n" from grep,
        // and "12345\n" is expected.
        QCOMPARE(ours.out, first.left(first.indexOf('\n') + 1));
        // -a prints every match, one per line, even though the subject has no final newline.
        QCOMPARE(cli({QStringLiteral("regex"), QStringLiteral("-a"), pattern}, subject).out, all);
    }

    void regexStatus()
    {
        // No match means status 1 and the line "NOT MATCH" on standard output.
        const Result none = cli({QStringLiteral("regex"), QStringLiteral("z")}, "abc");
        QCOMPARE(none.status, 1);
        QCOMPARE(none.out, QByteArray("NOT MATCH\n"));
        // An unbalanced pattern is a usage error, status 2, and the Japanese message places it
        // after the second character.
        const Result bad = cli({QStringLiteral("regex"), QStringLiteral("a(")}, "abc", kJapanese);
        QCOMPARE(bad.status, 2);
        QVERIFY2(bad.err.contains("2文字目の後"), bad.err.constData());
        // Nested repetition against 40 'a's followed by '!' backtracks without end in a naive
        // matcher. The program must stop with status 2 and a message, well within runProgram's
        // 120-second wait.
        const Result limit = cli({QStringLiteral("regex"), QStringLiteral("(a+)+$")}, QByteArray(40, 'a') + '!');
        QCOMPARE(limit.status, 2);
        QVERIFY(!limit.err.isEmpty());
        // -g prints the whole match, then one line per group: its number, a tab and its text. A
        // group that did not take part is printed as its number alone. Here (x)? does not match,
        // so group 2 is the bare line "2".
        const Result groups = cli({QStringLiteral("regex"), QStringLiteral("-g"), QStringLiteral("(\\d+)-(x)?(\\d+)")}, "tel 03-1234");
        QCOMPARE(groups.out, QByteArray("03-1234\n1\t03\n2\n3\t1234\n"));
    }

    void unixTimeAsDate()
    {
        // The same TZ and LC_ALL are given to date and to the program, so their outputs can be
        // compared byte for byte.
        QProcessEnvironment utc = QProcessEnvironment::systemEnvironment();
        utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        utc.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // Leading zeros must still read as 1. 2147483648 is 2^31, one past the largest signed
        // 32-bit value, so it must not wrap.
        for (const char *seconds : {"1700000000", "0000000001", "2147483648"}) {
            const QByteArray date = runProgram(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@") + QLatin1String(seconds)}, {}, utc).out;
            // The number is found inside surrounding text given as an argument, and also inside
            // standard input with a prefix and no newline; both must print date's line.
            QCOMPARE(runProgram(QStringLiteral(BENRI_CLI), {QStringLiteral("unixtime"), QStringLiteral("at %1 or so").arg(QLatin1String(seconds))}, {}, utc).out, date);
            QCOMPARE(runProgram(QStringLiteral(BENRI_CLI), {QStringLiteral("unixtime")}, QByteArray("ts=") + seconds, utc).out, date);
        }
        QCOMPARE(cli({QStringLiteral("unixtime"), QStringLiteral("no number")}).status, 2);
    }

    // What real readers decode from the files the program writes.
    void qrCodesRead()
    {
        // An ASCII URL and a Japanese text, each written as PNG and SVG; the same file names are
        // reused for both texts.
        for (const QString &text : {QStringLiteral("https://example.com/?q=1"), QStringLiteral("日本語のQRコード")}) {
            const QString png = dir.filePath(QStringLiteral("code.png"));
            QCOMPARE(cli({QStringLiteral("qr"), QStringLiteral("-o"), png, text}).status, 0);
            QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), png), text);
            QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("ZXingReader"), png), text);
            // With -o and no --scale, the PNG must be at least 1024 pixels wide.
            QVERIFY(QImage(png).width() >= 1024);

            const QString svg = dir.filePath(QStringLiteral("code.svg"));
            QCOMPARE(cli({QStringLiteral("qr"), QStringLiteral("-o"), svg, text}).status, 0);
            const QString drawn = dir.filePath(QStringLiteral("drawn.png"));
            // rsvg-convert renders the SVG at 600 pixels on white, since a transparent background
            // would give the reader no light modules.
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
        // A terminal turns each newline into CR LF, so the CRs are removed before splitting into
        // rows.
        const QStringList lines = QString::fromUtf8(r.out).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 10);
        constexpr int kPixels = 8;
        // Each character becomes an 8 by 16 pixel area: one column of modules wide, two modules
        // tall. The first line's width is used for every row.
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
        // The rebuilt picture must hold exactly one code, with the original text.
        QCOMPARE(ReadQRCodes(picture), QStringList{text});
    }

    void faultsAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("said");
        // Each row gives arguments, standard input and a piece of the expected message. localeOf
        // sets the language from that piece, so English rows quote the system's English wording.
        QTest::newRow("no such file") << QStringList{"base64", "/nonexistent/file"} << QByteArray() << QByteArray("/nonexistent/file: No such file");
        QTest::newRow("a directory") << QStringList{"uri", "/tmp"} << QByteArray() << QByteArray("/tmp: Is a directory");
        // Reading /proc/self/mem from its start fails with an input/output error, a read error
        // after the file opened.
        QTest::newRow("unreadable") << QStringList{"base32", "/proc/self/mem"} << QByteArray() << QByteArray("/proc/self/mem: Input/output error");
        QTest::newRow("unknown option") << QStringList{"base64", "--frobnicate"} << QByteArray() << QByteArray("frobnicate");
        QTest::newRow("unknown command") << QStringList{"base65"} << QByteArray() << QByteArray("\"base65\" is not a command");
        QTest::newRow("no command") << QStringList{} << QByteArray() << QByteArray("Usage: benri-cli COMMAND");
        QTest::newRow("bad charset") << QStringList{"base64", "--charset", "latin1"} << QByteArray() << QByteArray("latin1");
        // --charset auto is refused for encoding; the same error comes through the --charset=AUTO
        // form and in Japanese.
        QTest::newRow("auto to encode") << QStringList{"uri", "--charset", "auto"} << QByteArray("x")
                                        << QByteArray("--charset auto guesses the set of decoded text; to encode, name the set");
        QTest::newRow("auto to encode, in Japanese") << QStringList{"base64", "--charset=AUTO"} << QByteArray("x")
                                                     << QStringLiteral("文字コードを推定するのはデコードのときだけです").toUtf8();
        QTest::newRow("mime: auto") << QStringList{"mime", "--charset", "auto"} << QByteArray("x")
                                    << QByteArray("\"auto\" is not one of the character sets (utf8, sjis, euc-jp, iso-2022-jp)");
        QTest::newRow("mime: a charset to decode") << QStringList{"mime", "-d", "--charset", "sjis"} << QByteArray("x")
                                                   << QByteArray("--charset is for encoding");
        QTest::newRow("mime: not in ISO-2022-JP") << QStringList{"mime", "--charset", "iso-2022-jp"} << QStringLiteral("件名😀").toUtf8()
                                                  << QStringLiteral("ISO-2022-JP で表せない文字があります: 「😀」(U+1F600)").toUtf8();
        QTest::newRow("mime: not UTF-8") << QStringList{"mime"} << QByteArray("ab\xff")
                                         << QByteArray("standard input: ");
        QTest::newRow("mime: bytes Shift_JIS does not read") << QStringList{"mime", "-d"} << QByteArray("=?Shift_JIS?B?gQ==?=")
                                                             << QByteArray("=?Shift_JIS?B?gQ==?=");
        QTest::newRow("mime: extra FILE") << QStringList{"mime", "f1", "f2"} << QByteArray() << QByteArray("extra operand 'f2'");
        QTest::newRow("short password") << QStringList{"password", "-l", "7"} << QByteArray() << QByteArray("8 to 256");
        QTest::newRow("not in Shift_JIS") << QStringList{"base64", "--charset", "sjis"} << QStringLiteral("一行目\n二行目の😀").toUtf8()
                                          << QStringLiteral("2行目 5文字目: Shift_JIS で表せない文字があります: 「😀」(U+1F600)").toUtf8();
        // "%82%A0" takes 6 bytes, so the emoji that must be encoded in Shift_JIS starts at offset
        // 6.
        QTest::newRow("not in Shift_JIS, between escapes") << QStringList{"uri", "-d", "--charset", "sjis"} << QStringLiteral("%82%A0😀").toUtf8()
                                                           << QStringLiteral("標準入力: Shift_JIS で表せない文字があります: 「😀」(U+1F600)（オフセット 6）").toUtf8();
        // "%41" takes bytes 0 to 2, so the raw 0xFF is at offset 3.
        QTest::newRow("not UTF-8, between escapes") << QStringList{"uri", "-d", "--charset", "utf8"} << QByteArray("%41\xff")
                                                    << QStringLiteral("標準入力: UTF-8 として正しくないバイト 0xFF があります（オフセット 3）").toUtf8();
        QTest::newRow("QR file type") << QStringList{"qr", "-o", "code.gif", "x"} << QByteArray() << QByteArray(".png or .svg");
        QTest::newRow("extra FILE") << QStringList{"base64", "f1", "f2"} << QByteArray() << QByteArray("extra operand 'f2'");
        QTest::newRow("extra FILE for regex") << QStringList{"regex", "a", "f1", "f2"} << QByteArray() << QByteArray("extra operand 'f2'");
        QTest::newRow("count out of range") << QStringList{"password", "-n", "2147483648"} << QByteArray() << QByteArray("from 1 to 1000000000");
        QTest::newRow("scale 0") << QStringList{"qr", "--scale", "0", "x"} << QByteArray() << QByteArray("from 1 to 100");
        QTest::newRow("scale 101") << QStringList{"qr", "--scale=101", "x"} << QByteArray() << QByteArray("from 1 to 100");
        // 2900 characters make a large symbol, and at scale 100 the picture would pass the limit
        // the message names.
        QTest::newRow("scale beyond the largest picture")
            << QStringList{"qr", "--scale", "100", QString(2900, u'a')} << QByteArray() << QByteArray("8192");
        QTest::newRow("option without its value") << QStringList{"base64", "-w"} << QByteArray() << QByteArray("-w needs a value");
        // Offsets count newlines: "MZXW6YTB" fills 0 to 7, the newline is 8, and then M, Z and the
        // digit 1 are at 9, 10 and 11.
        QTest::newRow("Base32 with a digit 1") << QStringList{"base32", "-d"} << QByteArray("MZXW6YTB\nMZ1W6===\n")
                                               << QStringLiteral("標準入力: BASE32 では使えない文字「1」があります（オフセット 11）").toUtf8();
        // "Zm9vYmFy" is Base64; its '9' at offset 2 is the first character outside the Base32
        // alphabet.
        QTest::newRow("Base32 as Base64") << QStringList{"base32", "-d"} << QByteArray("Zm9vYmFy\n")
                                          << QStringLiteral("BASE32 では使えない文字「9」があります（オフセット 2）").toUtf8();
        // The first eight characters make one whole group, so the lone M at offset 8 starts a
        // group that never completes.
        QTest::newRow("Base32 cut short") << QStringList{"base32", "-d"} << QByteArray("MZXW6YTBM\n")
                                          << QStringLiteral("BASE32 の組が途中で切れていて、バイトになりません（オフセット 8）").toUtf8();
    }

    void faultsAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, said);
        const Result r = cli(arguments, input, localeOf(said));
        // Every error row must end with an exit, not a crash, and with status 2 and the expected
        // text on standard error.
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said), r.err.constData());
    }

    // Outputs that cannot take what is written, and inputs that are closed:
    // the fault is named, never reported as success, and nothing the
    // program opened for itself stands in for a closed descriptor.
    void closedAndFullOutputs_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("said");
        // Writes to /dev/full fail with ENOSPC; >&- starts the program with standard output
        // closed, and <&- with standard input closed.
        QTest::newRow("version to a full disk") << R"sh("$CLI" --version >/dev/full)sh" << QByteArray() << QByteArray("standard output: No space left on device");
        QTest::newRow("help to a full disk") << R"sh("$CLI" base64 --help >/dev/full)sh" << QByteArray() << QByteArray("No space left on device");
        QTest::newRow("codec to a full disk") << R"sh("$CLI" base64 >/dev/full)sh" << QByteArray("abc") << QByteArray("No space left on device");
        QTest::newRow("PNG to a full disk") << R"sh("$CLI" qr x >/dev/full)sh" << QByteArray() << QByteArray("No space left on device");
        // "abcdefg\n" is eight bytes of output to a closed descriptor, so a write error must be
        // reported even for a small output.
        QTest::newRow("eight bytes to a closed output") << R"sh("$CLI" regex abcdefg >&-)sh" << QByteArray("abcdefg\n") << QByteArray("standard output: Bad file descriptor");
        QTest::newRow("passwords to a closed output") << R"sh("$CLI" password >&-)sh" << QByteArray() << QByteArray("standard output: Bad file descriptor");
        QTest::newRow("version to a closed output") << R"sh("$CLI" --version >&-)sh" << QByteArray() << QByteArray("standard output: Bad file descriptor");
        QTest::newRow("closed input") << R"sh("$CLI" base64 <&-)sh" << QByteArray() << QByteArray("standard input: Bad file descriptor");
        QTest::newRow("closed input, whole") << R"sh("$CLI" regex x <&-)sh" << QByteArray() << QByteArray("standard input: Bad file descriptor");
    }
    void closedAndFullOutputs()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, said);
        // Run through bash, so the redirections in each line apply to the program itself.
        const Result r = shell(line, input, {}, localeOf(said));
        QVERIFY(!r.crashed);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said), r.err.constData());
    }

    // The command line takes UTF-8 text: bytes that are not UTF-8 are named
    // by their offset, never turned into characters the input did not have.
    void invalidUtf8IsNamed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("regex subject") << R"sh(printf 'ab\xffc' | "$CLI" regex .)sh" << QStringLiteral("標準入力: UTF-8 として正しくないバイト 0xFF があります（オフセット 2）").toUtf8();
        QTest::newRow("regex subject, a surrogate") << R"sh(printf 'x\xed\xa0\x80' | "$CLI" regex -a .)sh" << QByteArray("0xED があります（オフセット 1）");
        // Bytes that are not UTF-8 can only reach an argument through bash's $(printf ...), since
        // QProcess arguments are QStrings.
        QTest::newRow("regex pattern") << R"sh("$CLI" regex "$(printf 'a\xc3')" </dev/null)sh" << QByteArray("PATTERN: UTF-8 として正しくないバイト 0xC3 があります（オフセット 1）");
        QTest::newRow("QR text") << R"sh("$CLI" qr -o x.png "$(printf '\xef\xbf')")sh" << QByteArray("TEXT: UTF-8 として正しくないバイト 0xEF があります（オフセット 0）");
        // Ten digits and a space come before the 0x80 byte, which puts it at offset 11.
        QTest::newRow("unixtime text") << R"sh("$CLI" unixtime "$(printf '1700000000 \x80')")sh" << QByteArray("オフセット 11");
        QTest::newRow("unixtime input") << R"sh(printf '\xc0\xaf 1700000000' | "$CLI" unixtime)sh" << QStringLiteral("標準入力: UTF-8 として正しくないバイト 0xC0 があります（オフセット 0）").toUtf8();
        QTest::newRow("Shift_JIS encoding") << R"sh(printf 'abc\xfe' | "$CLI" base64 --charset sjis)sh" << QStringLiteral("標準入力: UTF-8 として正しくないバイト 0xFE があります（オフセット 3）").toUtf8();
        // "あ" is three bytes in UTF-8, so the truncated sequence begins at offset 3.
        QTest::newRow("Shift_JIS encoding, cut at the end") << R"sh(printf 'あ\xe3\x81' | "$CLI" uri --charset sjis)sh" << QByteArray("0xE3 があります（オフセット 3）");
    }
    void invalidUtf8IsNamed()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, said);
        const Result r = shell(line, {}, {}, localeOf(said));
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(said), r.err.constData());
        // Standard output must not hold EF BF BD, the UTF-8 of U+FFFD, so nothing was replaced and
        // printed before the error.
        QVERIFY2(!r.out.contains("\xef\xbf\xbd"), r.out.constData());
    }

    // Without a character set the codecs carry bytes, whatever they are.
    void utf8CodecsPassAnyBytes()
    {
        // Bytes that are not UTF-8, including an encoded surrogate and a cut-off lead byte.
        // Without --charset, base64 must match coreutils and uri must round-trip them exactly.
        const QByteArray bytes("\xff\xfe a \xed\xa0\x80 \xc3");
        QCOMPARE(cli({QStringLiteral("base64")}, bytes).out, runProgram(QStringLiteral("base64"), {}, bytes).out);
        QCOMPARE(cli({QStringLiteral("uri"), QStringLiteral("-d")}, cli({QStringLiteral("uri")}, bytes).out).out, bytes);
    }

    // A `date` that fails or prints nothing (a stand-in first on the PATH)
    // is an error with date's own words, not an empty success.
    void failingDateIsAnError_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("said");
        // The script prints its own error and exits with 3; the program must pass on that text.
        QTest::newRow("fails") << QByteArray("echo 'date: the clock is gone' >&2; exit 3") << QByteArray("date: the clock is gone");
        QTest::newRow("prints nothing") << QByteArray("exit 0") << QByteArray("何も出力しませんでした");
        // kill -9 $$ kills the script's shell itself, so the child ends by a signal and not by an
        // exit status.
        QTest::newRow("killed") << QByteArray("kill -9 $$") << QByteArray("異常終了しました");
    }
    void failingDateIsAnError()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, said);
        // The script is made executable for its owner only. Because shell() puts the shared
        // directory first on PATH, a date looked up through PATH runs it.
        file(QStringLiteral("date"), "#!/bin/sh\n" + script + "\n");
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("date")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The time is given both as an argument and on standard input; both must fail with status
        // 2 and print nothing on standard output.
        for (const QString &line : {QStringLiteral(R"sh("$CLI" unixtime 1700000000)sh"), QStringLiteral(R"sh(echo 1700000000 | "$CLI" unixtime)sh")}) {
            const Result r = shell(line, {}, dir.path(), localeOf(said));
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains(said), r.err.constData());
            QCOMPARE(r.out, QByteArray());
        }
    }

    // A `date` that never ends or never stops printing is stopped: after
    // 10 seconds, or once it has printed more than a date could be.
    void endlessDateIsStopped_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("said");
        // sleep 60 runs past the 10-second limit, and yes repeats one date-like line without end;
        // each must stop with the exact message, not hang or buffer without bound.
        QTest::newRow("sleeps") << QByteArray("sleep 60")
                                << QStringLiteral("benri-cli: date -r 1700000000 が 10 秒以内に終わらなかったため、止めました\n").toUtf8();
        QTest::newRow("floods") << QByteArray("exec yes 'Tue Nov 14 22:13:20 UTC 2023'")
                                << QStringLiteral("benri-cli: date -r 1700000000 の出力が長すぎるため、止めました（4096 バイトまで）\n").toUtf8();
    }
    void endlessDateIsStopped()
    {
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, said);
        file(QStringLiteral("date"), "#!/bin/sh\n" + script + "\n");
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("date")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Result r = shell(QStringLiteral(R"sh("$CLI" unixtime 1700000000)sh"), {}, dir.path(), localeOf(said));
        QCOMPARE(r.status, 2);
        // Standard error is compared in full, so the stop message is the only thing the program
        // writes there.
        QCOMPARE(r.err, said);
        QCOMPARE(r.out, QByteArray());
    }

    // A minus sign before the digits is text, as in the window.
    void negativeTimeIsText()
    {
        QProcessEnvironment utc = QProcessEnvironment::systemEnvironment();
        utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        utc.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // "-1700000000" must read as the time 1700000000, with the minus left as text, and succeed
        // with date's output for it.
        const Result r = runProgram(QStringLiteral(BENRI_CLI), {QStringLiteral("unixtime"), QStringLiteral("-1700000000")}, {}, utc);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, runProgram(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("@1700000000")}, {}, utc).out);
    }

    // Lines far wider than the input stream as base64 writes them.
    void wideLinesStream()
    {
        // 3 MiB plus 7 bytes, so the last Base64 group is partial. The bytes are filled by
        // formula, not left uninitialized.
        QByteArray bytes(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 251);
        // The output is 4194316 characters: 3145735 bytes make 1048579 groups of 4. So 2000000000
        // gives one line, 1000003 gives five, and 1 gives a line per character.
        for (const char *width : {"2000000000", "1000003", "1"}) {
            const QStringList wrap{QStringLiteral("-w"), QString::fromLatin1(width)};
            QCOMPARE(both(QStringList{QStringLiteral("base64")} + wrap, bytes), runProgram(QStringLiteral("base64"), wrap, bytes).out);
        }
    }

    // --scale N draws N pixels a module: a real reader reads every scale,
    // and the top-left finder pattern is seven modules of N pixels.
    void qrScaleIsPixelsAModule()
    {
        // Each picture is decoded, then checked for modules of exactly `scale` pixels.
        for (const int scale : {1, 3, 10}) {
            const Result r = cli({QStringLiteral("qr"), QStringLiteral("--scale"), QString::number(scale), QStringLiteral("日本語 scale")});
            QCOMPARE(r.status, 0);
            const QImage image = QImage::fromData(r.out, "PNG").convertToFormat(QImage::Format_RGB32);
            QVERIFY(!image.isNull());
            // Four modules of quiet zone, then the finder's dark run.
            const int row = 4 * scale;
            int run = 0;
            while (qGray(image.pixel(4 * scale + run, row)) < 128)
                ++run;
            QCOMPARE(run, 7 * scale);
            // Integer division gives factors 11, 4 and 2 for scales 1, 3 and 10, so the reader
            // gets modules of 11, 12 and 20 pixels.
            QCOMPARE(ReadQRCodes(image.scaled(image.size() * (10 / scale + 1))), QStringList{QStringLiteral("日本語 scale")});
        }
    }

    // On a full disk the file being replaced stays as it was, to the byte,
    // nothing is left beside it, and the failure is named.
    void fullDiskKeepsTheOldFile()
    {
        // A small file system lets the test fill the disk; where it cannot be mounted the test is
        // skipped, not failed.
        SmallDisk disk;
        if (!disk.isMounted())
            QSKIP("a small file system cannot be mounted here (not root)");
        for (const QString &name : {QStringLiteral("keep.png"), QStringLiteral("keep.svg")}) {
            const QString path = disk.path(name);
            // Both files are first written while space remains; their bytes are read back and the
            // files closed before the disk is filled.
            QCOMPARE(cli({QStringLiteral("qr"), QStringLiteral("-o"), path, QStringLiteral("old")}).status, 0);
        }
        QFile pngFile(disk.path(QStringLiteral("keep.png")));
        QFile svgFile(disk.path(QStringLiteral("keep.svg")));
        QVERIFY(pngFile.open(QIODevice::ReadOnly) && svgFile.open(QIODevice::ReadOnly));
        const QByteArray oldPng = pngFile.readAll();
        const QByteArray oldSvg = svgFile.readAll();
        pngFile.close();
        svgFile.close();
        QVERIFY(disk.fill());
        for (const QString &name : {QStringLiteral("keep.png"), QStringLiteral("keep.svg")}) {
            // Replacing each file on the full disk must fail with status 2 and the file's path,
            // followed by the system's no-space message.
            const Result r = cli({QStringLiteral("qr"), QStringLiteral("-o"), disk.path(name), QStringLiteral("new")});
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains((disk.path(name) + QStringLiteral(": No space left on device")).toUtf8()), r.err.constData());
        }
        QVERIFY(pngFile.open(QIODevice::ReadOnly) && svgFile.open(QIODevice::ReadOnly));
        // The old bytes must be unchanged and the PNG still readable as "old".
        QCOMPARE(pngFile.readAll(), oldPng);
        QCOMPARE(svgFile.readAll(), oldSvg);
        QCOMPARE(ReadQRCodeWithCommand(QStringLiteral("zbarimg"), disk.path(QStringLiteral("keep.png"))), QStringLiteral("old"));
        // Only the filler and the two files may remain, so no temporary file from the failed
        // writes is left behind.
        QCOMPARE(disk.names(), (QStringList{"filler", "keep.png", "keep.svg"}));
    }

    // As an ordinary user in a folder of their own, a write-protected PNG of
    // another owner is not replaced, as `cp` and `echo >` refuse it.
    void writeProtectedFileIsRefused()
    {
        // runuser needs root; as any other user the test is skipped.
        if (getuid() != 0)
            QSKIP("acting as another user needs root");
        QTemporaryDir folder;
        // The folder is writable by everyone, so nobody could create and rename files in it; only
        // the file's own read-only mode stands between nobody and the file.
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
        const QString target = folder.filePath(QStringLiteral("t.png"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("old") == 3);
        file.close();
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);
        // Runs a command as nobody with standard error merged into standard output, then prints
        // its status, so message and status are one string to compare.
        const QString asNobody = QStringLiteral("runuser -u nobody -- %1 '%2' 2>&1; echo \"status $?\"");
        const Result cp = shell(asNobody.arg(QStringLiteral("cp /dev/null"), target));
        // cp is the reference: as nobody it must be refused with "Permission denied" and status 1.
        QVERIFY2(cp.out.contains("Permission denied") && cp.out.endsWith("status 1\n"), cp.out.constData());
        const Result r = shell(asNobody.arg(QStringLiteral(R"sh("$CLI" qr hello -o)sh"), target));
        // The program must print only its own message for the target and exit with 2. The file
        // must keep its three bytes, and no other entry may appear in the folder.
        QCOMPARE(r.out, (QStringLiteral("benri-cli: ") + target + QStringLiteral(": Permission denied\nstatus 2\n")).toUtf8());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"t.png"});
    }

    // A reader that stops early (`head`): the program ends as coreutils'
    // base64 does in the same pipe, killed by SIGPIPE without a word
    // (status 141, which `set -o pipefail` passes on); started with SIGPIPE
    // ignored, it names the broken pipe and fails, as base64 then does.
    void closedPipeAsCoreutils_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("ignored");
        // Every command is tried twice, once with the default SIGPIPE handling and once with the
        // signal ignored.
        for (const bool ignored : {false, true}) {
            const char *how = ignored ? ", SIGPIPE ignored" : "";
            for (const char *command : {"base64", "base64 -w 0", "base32", "uri", "base64 --charset sjis", "password -n 5000000"})
                QTest::addRow("%s%s", command, how) << QString::fromLatin1(command) << ignored;
        }
    }
    void closedPipeAsCoreutils()
    {
        QFETCH(QString, command);
        QFETCH(bool, ignored);
        // A 16 MiB file gives far more output than head reads or the pipe holds, so the writer
        // surely meets the closed pipe.
        const QString big = file(QStringLiteral("big"), QByteArray(16 * 1024 * 1024, 'x'));
        // pipefail makes the pipeline's status the writer's failure instead of head's success.
        // trap '' PIPE sets SIGPIPE to ignored, which the commands started after it inherit.
        const QString setup = QStringLiteral("set -o pipefail; ") + (ignored ? QStringLiteral("trap '' PIPE; ") : QString());
        // The password command reads no file, so only the other commands get the big file as an
        // operand.
        const QString input = command.startsWith(QLatin1String("password")) ? QString() : QStringLiteral(" '%1'").arg(big);
        const Result reference = shell(setup + QStringLiteral("base64 '%1' | head -c1 >/dev/null").arg(big));
        const Result r = shell(setup + QStringLiteral(R"sh("$CLI" %1%2 | head -c1 >/dev/null)sh").arg(command, input));
        if (!ignored) {
            // Killed by SIGPIPE, the writer's status is 128 plus the signal number (141 on Linux).
            // The program must match coreutils' status and write nothing at all to standard error.
            QCOMPARE(reference.status, 128 + SIGPIPE);
            QCOMPARE(r.status, reference.status);
            QCOMPARE(r.err, reference.err);
            QCOMPARE(r.err, QByteArray());
        } else {
            // With the signal ignored, writes fail with EPIPE instead; coreutils then reports
            // "Broken pipe", and the program must print exactly its one line and exit with 2.
            QVERIFY2(reference.status != 0 && reference.err.contains("Broken pipe"), reference.err.constData());
            QCOMPARE(r.status, 2);
            QCOMPARE(r.err, QByteArray("benri-cli: standard output: Broken pipe\n"));
        }
    }

    void passwords()
    {
        // Five passwords of 20 characters with --digits; every character must come from the listed
        // set.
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
        // At 256 characters, a character the exclusion missed would almost surely show up.
        const QByteArray similar = cli({QStringLiteral("password"), QStringLiteral("-l"), QStringLiteral("256"), QStringLiteral("--exclude-similar")}).out;
        for (const char c : QByteArray("IVWXOZPKSbcilkjvwxozpqs710"))
            QVERIFY(!similar.contains(c));
    }

    // The codecs start as fast as the small tools beside them: they load no
    // library of the toolkit (the dynamic loader lists what it loads).
    void codecsLoadNoToolkit_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("toolkit");
        // Each row is a command line and whether the Qt core library must appear among the loaded
        // files.
        QTest::newRow("base64") << R"sh(printf abc | "$CLI" base64)sh" << false;
        QTest::newRow("base32 -d, Shift_JIS") << R"sh(printf QKQA==== | "$CLI" base32 -d --charset sjis)sh" << false;
        QTest::newRow("uri") << R"sh(printf abc | "$CLI" uri)sh" << false;
        QTest::newRow("password, which does") << R"sh("$CLI" password)sh" << true;
    }
    void codecsLoadNoToolkit()
    {
        QFETCH(QString, line);
        QFETCH(bool, toolkit);
        // LD_DEBUG=files makes the dynamic loader list every file it loads on standard error.
        const Result r = shell(QStringLiteral("export LD_DEBUG=files; ") + line);
        QCOMPARE(r.status, 0);
        // The listing must be present, or an absent libQt6Core would prove nothing.
        QVERIFY2(r.err.contains("file="), r.err.left(400).constData());
        QCOMPARE(r.err.contains("libQt6Core"), toolkit);
    }

    // A command runs on its typed options alone, with no command line.
    void commandsRunOnTheirOptions()
    {
        using benri::cli::CodecCommand;
        // Copies the typed options, writes the input to a file and points the command at it, then
        // runs the conversion in this process. Every piece the sink receives is appended to one
        // string.
        auto convert = [this](const CodecCommand &command, const QByteArray &input) {
            CodecCommand c = command;
            c.input.path = file(QStringLiteral("structured"), input).toStdString();
            benri::cli::Input in(c.input.path);
            std::string out;
            benri::cli::Convert(c, in, [&out](std::string_view piece) { out.append(piece); });
            return QByteArray::fromStdString(out);
        };
        CodecCommand base32;
        base32.codec = CodecCommand::Codec::Base32;
        base32.decode = true;
        // Padded Base32 with a final newline decodes to the six bytes "foobar".
        QCOMPARE(convert(base32, "MZXW6YTBOI======\n"), QByteArray("foobar"));
        CodecCommand base64;
        // wrap 0 and Shift_JIS are set, and the codec is left at its default value; the expected
        // output has no newline.
        base64.wrap = 0;
        base64.charset = benri::TextCharset::ShiftJis;
        QCOMPARE(convert(base64, QStringLiteral("テスト").toUtf8()), QByteArray("g2WDWINn"));
        CodecCommand uri;
        uri.codec = CodecCommand::Codec::Uri;
        uri.decode = true;
        uri.charset = benri::TextCharset::ShiftJis;
        QCOMPARE(convert(uri, "%83e%83X%83g\n"), QStringLiteral("テスト").toUtf8());
        // Invalid input must throw benri::cli::Failure, not return; reaching QFAIL means nothing
        // was thrown.
        try {
            convert(base32, "MZ1");
            QFAIL("no error");
        } catch (const benri::cli::Failure &failure) {
            QVERIFY2(QByteArray::fromStdString(failure.message).endsWith("（オフセット 2）"), failure.message.c_str());
        }
    }

    // benri-cli speaks the language its locale asks for, as the coreutils
    // do under the same environment (LANGUAGE before LC_ALL, LC_MESSAGES and
    // LANG; no translation in the C locale): usage errors, the tools' own
    // messages, the system's words and the help alike.
    void speaksTheLanguageOfItsLocale_data()
    {
        // Each row lists the locale variables to set, then whether Japanese is expected.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("japanese");
        // Where the C library's releases differ (glibc 2.41 takes C.UTF-8 as
        // the C locale and ignores LANGUAGE there; 2.36 does not), what the
        // coreutils say is what is expected.
        QTest::addColumn<bool>("asTheCLibrary");
        QTest::newRow("C.UTF-8") << QStringList{"LANG=C.UTF-8"} << false << false;
        QTest::newRow("ja_JP.UTF-8") << QStringList{"LANG=ja_JP.UTF-8"} << true << false;
        QTest::newRow("no locale") << QStringList{} << false << false;
        QTest::newRow("LANGUAGE=ja over C.UTF-8") << QStringList{"LANG=C.UTF-8", "LANGUAGE=ja"} << true << true;
        QTest::newRow("LANGUAGE=en over ja_JP.UTF-8") << QStringList{"LANG=ja_JP.UTF-8", "LANGUAGE=en"} << false << false;
        QTest::newRow("LANGUAGE=ja in the C locale") << QStringList{"LANG=C", "LANGUAGE=ja"} << false << false;
        QTest::newRow("LC_MESSAGES=ja_JP.UTF-8") << QStringList{"LANG=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"} << true << false;
        QTest::newRow("LC_ALL over LC_MESSAGES") << QStringList{"LC_ALL=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"} << false << false;
    }
    void speaksTheLanguageOfItsLocale()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, japanese);
        QFETCH(bool, asTheCLibrary);
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        // All locale variables, LANG included, are cleared, so only the row's settings apply; each
        // "NAME=value" splits at its first '='.
        for (const QString &name : settings.keys())
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE") || name == QLatin1String("LANG"))
                settings.remove(name);
        for (const QString &setting : environment)
            settings.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        auto run = [&settings](const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
            return runProgram(program, arguments, input, settings);
        };
        auto ascii = [](const QByteArray &text) { return std::all_of(text.begin(), text.end(), [](char c) { return c > 0; }); };

        // Two operands make coreutils base64 report an extra operand. The English phrase appears
        // only when it answers in English.
        const Result coreutils = run(QStringLiteral("base64"), {QStringLiteral("a"), QStringLiteral("b")});
        // Where the C library decides, the expectation follows what coreutils actually said.
        if (asTheCLibrary)
            japanese = !coreutils.err.contains("extra operand");
        // Every row also checks that coreutils agrees with the expectation; a disagreement points
        // to the test machine's locales, not to the program.
        QVERIFY2(coreutils.err.contains("extra operand") != japanese,
                 "base64 of the coreutils disagrees; is the ja_JP.UTF-8 locale made (scripts/install-deps.sh)? "
                     + coreutils.err);

        const Result usage = run(QStringLiteral(BENRI_CLI), {QStringLiteral("base64"), QStringLiteral("f1"), QStringLiteral("f2")});
        QCOMPARE(usage.status, 2);
        QCOMPARE(QString::fromUtf8(usage.err),
                 japanese ? QStringLiteral("benri-cli: base64: 余分な引数 'f2' があります\n詳しくは \"benri-cli base64 --help\" を実行してください。\n")
                          : QStringLiteral("benri-cli: base64: extra operand 'f2'\nTry \"benri-cli base64 --help\".\n"));
        const Result tool = run(QStringLiteral(BENRI_CLI), {QStringLiteral("base32"), QStringLiteral("-d")}, "MZ1");
        QCOMPARE(tool.status, 2);
        QCOMPARE(QString::fromUtf8(tool.err),
                 japanese ? QStringLiteral("benri-cli: 標準入力: BASE32 では使えない文字「1」があります（オフセット 2）\n")
                          : QStringLiteral("benri-cli: standard input: the character \"1\" is not Base32 (offset 2)\n"));
        // The same from the tools library, which the launcher loads.
        const Result pattern = run(QStringLiteral(BENRI_CLI), {QStringLiteral("regex"), QStringLiteral("a(")}, "a");
        QCOMPARE(pattern.status, 2);
        QVERIFY2(pattern.err.startsWith(japanese ? QStringLiteral("benri-cli: 正規表現が正しくありません（2文字目の後）").toUtf8()
                                                 : QByteArray("benri-cli: the regular expression is not valid (after character 2)")),
                 pattern.err.constData());
        // The system's words for a fault, as cat says them.
        const QByteArray missing("/nonexistent/file");
        const Result system = run(QStringLiteral(BENRI_CLI), {QStringLiteral("uri"), QString::fromLatin1(missing)});
        const Result cat = run(QStringLiteral("cat"), {QString::fromLatin1(missing)});
        // cat's message is cut to start at the file name, which drops cat's own prefix; the
        // system's words must then match word for word in either language.
        QCOMPARE(system.err, "benri-cli: " + cat.err.mid(cat.err.indexOf(missing)));
        // A message is pure ASCII exactly when English is expected, so no Japanese text reaches
        // the English output and the Japanese output holds some.
        QCOMPARE(ascii(system.err), !japanese);
        const Result help = run(QStringLiteral(BENRI_CLI), {QStringLiteral("--help")});
        QVERIFY2(help.out.startsWith(japanese ? QStringLiteral("使用法: benri-cli COMMAND").toUtf8() : QByteArray("Usage: benri-cli COMMAND")),
                 help.out.constData());
        QCOMPARE(ascii(help.out), !japanese);
    }

    // The bash completion offers what the command table holds, as bash
    // with its completion library (bash-completion) completes a line.
    void completionFollowsTheTable_data()
    {
        using benri::cli::CommandSummary;
        using benri::cli::OptionSummary;
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("offered");
        const std::vector<CommandSummary> commands = benri::cli::CommandSummaries();
        // Completing a bare command line offers --help, --version and every command in the table.
        QStringList names{QStringLiteral("--help"), QStringLiteral("--version")};
        for (const CommandSummary &command : commands)
            names << QString::fromStdString(command.name);
        QTest::newRow("commands") << QStringLiteral("benri-cli ") << names;
        QTest::newRow("command begun") << QStringLiteral("benri-cli ba") << QStringList{"base32", "base64"};
        for (const CommandSummary &command : commands) {
            const QString name = QString::fromStdString(command.name);
            QStringList options;
            // Every long option is offered after "--". Options that take a value also get their
            // own rows: after the option, its choices are offered.
            for (const OptionSummary &option : command.options) {
                const QString longName = QStringLiteral("--") + QString::fromStdString(option.longName);
                options << longName;
                if (!option.takesValue)
                    continue;
                QStringList values;
                for (const std::string &choice : option.choices)
                    values << QString::fromStdString(choice);
                // The file types are a '|'-separated list of extensions; code.png is offered when
                // "png" is in it. The folder is always offered, whatever the types.
                if (!option.files.empty()) // the files a folder of test files offers
                    for (const QString &file : {QStringLiteral("code.png"), QStringLiteral("code.svg"), QStringLiteral("folder")})
                        if (file == QLatin1String("folder") || QString::fromStdString(option.files).split(u'|').contains(file.section(u'.', 1)))
                            values << file;
                QTest::addRow("%s %s", command.name.c_str(), option.longName.c_str())
                    << QStringLiteral("benri-cli %1 %2 ").arg(name, longName) << values;
                // A short name, where there is one, must complete to the same values as the long
                // name.
                if (option.shortName)
                    QTest::addRow("%s -%c", command.name.c_str(), option.shortName)
                        << QStringLiteral("benri-cli %1 -%2 ").arg(name, QChar::fromLatin1(option.shortName)) << values;
            }
            QTest::addRow("%s options", command.name.c_str()) << QStringLiteral("benri-cli %1 --").arg(name) << options;
            const QStringList files{QStringLiteral("code.png"), QStringLiteral("code.svg"), QStringLiteral("folder"),
                                    QStringLiteral("notes.txt")};
            // After a command, the folder's files and its subfolder are offered only if the
            // command takes file operands; otherwise nothing is offered.
            QTest::addRow("%s operands", command.name.c_str())
                << QStringLiteral("benri-cli %1 ").arg(name) << (command.fileOperands ? files : QStringList());
        }
    }
    void completionFollowsTheTable()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, offered);
        QTemporaryDir files;
        // The folder holds the files the expected completions name; bash runs inside it.
        for (const char *name : {"code.png", "code.svg", "notes.txt"})
            QVERIFY(QFile(files.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly));
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("folder")));
        // Loads bash-completion and the program's completion script, then builds COMP_LINE,
        // COMP_POINT and COMP_WORDS as bash would. A line ending in a space gets an empty current
        // word. The completion function is called with the command, current word and previous
        // word, and COMPREPLY is printed one entry per line.
        const QString script = QStringLiteral(
            "source /usr/share/bash-completion/bash_completion\n"
            "source \"$COMPLETION\"\n"
            "COMP_LINE=$1; COMP_POINT=${#COMP_LINE}\n"
            "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
            "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
            "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
            "_benri_cli benri-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("COMPLETION"), QStringLiteral(BENRI_CLI_COMPLETION));
        QProcess bash;
        bash.setProcessEnvironment(environment);
        bash.setWorkingDirectory(files.path());
        // After the script, "bash" becomes $0 and the line to complete becomes $1.
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"), line});
        QVERIFY(bash.waitForFinished(60000));
        QCOMPARE(bash.exitCode(), 0);
        QStringList said = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Both lists are sorted, since completion order is not part of what is checked.
        said.sort();
        offered.sort();
        QCOMPARE(said, offered);
    }

    void helpAndVersion()
    {
        // --version must print the exact version line.
        QCOMPARE(cli({QStringLiteral("--version")}).out, QByteArray("benri-cli 2.0.0\n"));
        const Result help = cli({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        // Every command must be named in the overall help, and each command's own --help must
        // begin with its usage line.
        for (const char *command : {"password", "base64", "uri", "base32", "regex", "unixtime", "qr"}) {
            QVERIFY(help.out.contains(command));
            const Result own = cli({QString::fromLatin1(command), QStringLiteral("--help")});
            QCOMPARE(own.status, 0);
            QVERIFY2(own.out.startsWith("Usage: benri-cli " + QByteArray(command)), own.out.constData());
        }
    }
};

// Runs the tests under a core application, without a GUI application object.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
