// Mail header values: read as Python's email.header reads them
// (fixtures/mime-headers.json), written so that Python reads them back, and
// the edges around that.
#include "mime/mime.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace benri::mime;

namespace {

// Reads the fixture again on every call; qFatal stops the whole run, since no row could be built
// without it.
QJsonObject references()
{
    QFile file(QStringLiteral(BENRI_FIXTURES "/mime-headers.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// toStdString encodes as UTF-8, the byte form DecodeHeader and EncodeHeader take and return.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString decode(const QString &value)
{
    return QString::fromStdString(DecodeHeader(utf8(value)));
}

// The message of the error decoding raises, or an empty text.
QString decodeError(const QString &value)
{
    // Only HeaderError is caught; any other exception leaves the slot and fails the test.
    try {
        DecodeHeader(utf8(value));
    } catch (const HeaderError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// As the callers use it, the layout gives the column the value starts at and the line break used
// for folding.
QString encode(const QString &text, HeaderCharset charset, HeaderLayout layout = {})
{
    return QString::fromStdString(EncodeHeader(utf8(text), charset, layout));
}

// Every other name, "UTF-8" included, falls to Utf8, so a fixture charset spelt differently would
// quietly be written as UTF-8.
HeaderCharset charsetNamed(const QString &name)
{
    if (name == QLatin1String("ISO-2022-JP"))
        return HeaderCharset::Iso2022Jp;
    if (name == QLatin1String("Shift_JIS"))
        return HeaderCharset::ShiftJis;
    if (name == QLatin1String("EUC-JP"))
        return HeaderCharset::EucJp;
    return HeaderCharset::Utf8;
}

} // namespace

// Lets HeaderCharset serve as a QTest column type in writtenInWholeWords_data.
Q_DECLARE_METATYPE(HeaderCharset)

class TestMime : public QObject
{
    Q_OBJECT
private slots:
    // Real-world shapes, as Python reads them; where Python fails, the
    // error names the word.
    void readAsPythonReads_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("fails");
        // Only the presence of an "error" key marks a row Python fails on; its value is never
        // read.
        const QJsonArray rows = references().value(QLatin1String("decode")).toArray();
        // A fixture without "decode" would give no rows, and the test would then pass without
        // checking anything.
        QVERIFY(!rows.isEmpty());
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            QTest::addRow("%s", qPrintable(o.value(QLatin1String("name")).toString()))
                << o.value(QLatin1String("input")).toString() << o.value(QLatin1String("output")).toString()
                << o.contains(QLatin1String("error"));
        }
    }
    void readAsPythonReads()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(bool, fails);
        // Each fixture input must hold at least one encoded-word, so every row exercises decoding
        // rather than plain pass-through.
        QVERIFY(HasEncodedWord(utf8(input)));
        if (!fails) {
            QCOMPARE(decode(input), output);
            return;
        }
        const QString message = decodeError(input);
        // The whole input must appear between 「 and 」, so a failing fixture row is expected to
        // consist of the faulty word alone.
        QVERIFY2(message.contains(QStringLiteral("「") + input + QStringLiteral("」")), qPrintable(message));
    }

    // ISO-8859-1 and US-ASCII words read as windows-1252, as the WHATWG
    // Encoding Standard reads those labels.
    void latinLabelsAsWindows1252()
    {
        // The fixture holds the 128 characters windows-1252 gives for bytes 0x80 to 0xFF, in byte
        // order.
        const QString expected = references().value(QLatin1String("windows-1252")).toString();
        QCOMPARE(expected.size(), 128);
        QString q;
        // arg with base 16 writes lower-case hex, so toUpper follows: 0xab becomes "=ab", then
        // "=AB".
        for (int b = 0x80; b < 0x100; ++b)
            q += QStringLiteral("=%1").arg(b, 2, 16).toUpper();
        // An alias and different letter cases must all give the same windows-1252 text.
        for (const char *label : {"ISO-8859-1", "us-ascii", "latin1"})
            QCOMPARE(decode(QStringLiteral("=?%1?Q?%2?=").arg(QLatin1String(label), q)), expected);
    }

    // Python's own B words in each charset read back to their text.
    void pythonWordsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        const QJsonArray rows = references().value(QLatin1String("encode")).toArray();
        // Guards against a missing or truncated "encode" list.
        QVERIFY(rows.size() >= 8);
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            const QString text = o.value(QLatin1String("text")).toString();
            // Only the first 12 characters of the text go into the row name, keeping names short.
            QTest::addRow("%s %s", qPrintable(o.value(QLatin1String("charset")).toString()), qPrintable(text.left(12)))
                << text << o.value(QLatin1String("output")).toString();
        }
    }
    void pythonWordsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(decode(value), text);
    }

    // Ours, read by Python's email.header: the same texts in every charset.
    void pythonReadsOurWords()
    {
        const QJsonArray rows = references().value(QLatin1String("encode")).toArray();
        QJsonArray values;
        QStringList texts;
        for (const QJsonValue &row : rows) {
            const QJsonObject o = row.toObject();
            texts << o.value(QLatin1String("text")).toString();
            // Writing as if after nine columns and folding with CRLF makes Python's reader unfold
            // lines as well as decode words.
            values << encode(texts.last(), charsetNamed(o.value(QLatin1String("charset")).toString()), {9, "\r\n"});
        }
        QProcess python;
        // decode_header splits each value into parts and make_header joins them as Python shows
        // the header; the values arrive on stdin and leave on stdout, both as JSON.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import json, sys\n"
                                     "from email.header import decode_header, make_header\n"
                                     "values = json.load(sys.stdin)\n"
                                     "json.dump([str(make_header(decode_header(v))) for v in values], sys.stdout)\n")});
        python.write(QJsonDocument(values).toJson());
        // Closing the write channel gives Python end of input, without which json.load would wait
        // until the timeout.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // The sizes are compared first so the index loop below cannot run past the end of read.
        QCOMPARE(read.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(read[i].toString(), texts[i]);
    }

    void readEdges_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // No encoded-word: only the folding goes.
        QTest::newRow("plain, folded") << "plain\r\n text\n\tand more" << "plain text\tand more";
        QTest::newRow("line break not before a blank") << "one\ntwo" << "one\ntwo";
        // Malformed words raise no error and are kept as plain text.
        QTest::newRow("not a word: unknown encoding") << "=?UTF-8?X?YWJj?=" << "=?UTF-8?X?YWJj?=";
        QTest::newRow("not a word: no charset") << "=??B?YWJj?=" << "=??B?YWJj?=";
        QTest::newRow("not a word: no text") << "=?UTF-8?B?\?=" << "=?UTF-8?B?\?=";
        QTest::newRow("not a word: space inside") << "=?UTF-8?B?YW Jj?=" << "=?UTF-8?B?YW Jj?=";
        // Words glued to text, and to each other.
        QTest::newRow("glued to text") << "a=?UTF-8?Q?x?=b" << "axb";
        QTest::newRow("glued words") << "=?UTF-8?Q?x?==?UTF-8?Q?y?=" << "xy";
        // Only blanks and folds between two words are dropped; other text, and blanks outside a
        // run of words, are kept.
        QTest::newRow("blanks and folds between words")
            << "=?UTF-8?B?5pel?= \t\r\n\t =?UTF-8?B?5pys?=" << "日本";
        QTest::newRow("text between words stays") << "=?UTF-8?B?5pel?= - =?UTF-8?B?5pys?=" << "日 - 本";
        QTest::newRow("blanks before and after stay") << "  =?UTF-8?B?5pel?=  " << "  日  ";
        // The language after "*" in the charset is dropped before the charset is looked up.
        QTest::newRow("RFC 2231 language") << "=?ISO-2022-JP*ja?B?GyRCRnxLXDhsGyhC?=" << "日本語";
        // Base64 without trailing "=" padding is accepted in each word.
        QTest::newRow("padding left out") << "=?UTF-8?B?YQ?= =?UTF-8?B?YWI?=" << "aab";
        QTest::newRow("Q: lower-case hex, underscore, equals sign")
            << "=?utf-8?q?=e6=97=a5_=3D?=" << "日 =";
        // Each word is read on its own, with its escape sequences opening and closing inside it.
        QTest::newRow("ISO-2022-JP words of one character each, ending in ASCII")
            << "=?ISO-2022-JP?B?GyRCRnwbKEI=?= =?ISO-2022-JP?B?GyRCS1wbKEI=?=" << "日本";
        // The expected text shows the JIS Roman set read with yen sign and overline, and the
        // katakana set as half-width katakana.
        QTest::newRow("ISO-2022-JP in Roman, then katakana")
            << "=?ISO-2022-JP?B?GyhKXH4bKEI=?= =?ISO-2022-JP?B?GyhJMRsoQg==?=" << "¥‾ｱ";
        // With windows-1252, =80 reads as the euro sign rather than a control character.
        QTest::newRow("ISO-8859-1") << "=?ISO-8859-1?Q?=80_caf=E9?=" << "€ café";
        // Neighbouring words in different charsets still join when only blanks lie between them.
        QTest::newRow("charsets alternate") << "=?UTF-8?B?5pel?= =?EUC-JP?B?y9w=?= =?UTF-8?B?6Kqe?="
                                            << "日本語";
    }
    void readEdges()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(decode(input), output);
    }

    // The error names the word at fault: the first, in the text's order.
    void errorsNameTheWord_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("why");
        // The plain text before the word is valid; the error quotes only the word.
        QTest::newRow("unknown charset") << "ok =?KOI8-R?B?YWJj?=" << "=?KOI8-R?B?YWJj?=" << "KOI8-R";
        QTest::newRow("not Base64") << "=?UTF-8?B?YW!j?=" << "=?UTF-8?B?YW!j?=" << "BASE64";
        // Five Base64 characters leave one over a multiple of four, a length no Base64 input can
        // have.
        QTest::newRow("Base64 one character over") << "=?UTF-8?B?YWJjZ?=" << "=?UTF-8?B?YWJjZ?=" << "BASE64";
        QTest::newRow("bad Q escape") << "=?UTF-8?Q?a=ZZ?=" << "=?UTF-8?Q?a=ZZ?=" << "Q";
        // A Q escape needs two hex digits, and this one ends after one.
        QTest::newRow("Q escape cut at the end") << "=?UTF-8?Q?a=4?=" << "=?UTF-8?Q?a=4?=" << "Q";
        QTest::newRow("not UTF-8") << "=?UTF-8?B?gA==?=" << "=?UTF-8?B?gA==?=" << "UTF-8";
        // A sequence left incomplete at the end of a run is reported even though plain text
        // follows the run.
        QTest::newRow("UTF-8 cut short at the run's end")
            << "=?UTF-8?B?5pel5g==?= and" << "=?UTF-8?B?5pel5g==?=" << "UTF-8";
        // The first word is valid, so the error must name the second.
        QTest::newRow("the second word of a run") << "=?UTF-8?B?5pel?= =?UTF-8?B?/w==?="
                                                  << "=?UTF-8?B?/w==?=" << "UTF-8";
        QTest::newRow("eight-bit bytes in ISO-2022-JP") << "=?ISO-2022-JP?B?gqA=?=" << "=?ISO-2022-JP?B?gqA=?="
                                                        << "ISO-2022-JP";
        QTest::newRow("a JIS character cut at the end") << "=?ISO-2022-JP?B?GyRCRg==?="
                                                        << "=?ISO-2022-JP?B?GyRCRg==?=" << "ISO-2022-JP";
        QTest::newRow("a lone EUC-JP lead byte") << "=?EUC-JP?B?pA==?=" << "=?EUC-JP?B?pA==?=" << "EUC-JP";
        QTest::newRow("Shift_JIS with no character") << "=?Shift_JIS?B?hUA=?=" << "=?Shift_JIS?B?hUA=?="
                                                     << "Shift_JIS";
        const QString longWord = QStringLiteral("=?x-unknown?B?") + QString(200, u'A') + QStringLiteral("?=");
        // The word is 216 characters (14 + 200 + 2); the error quotes its first 80 followed by
        // "…".
        QTest::newRow("a long word, cut") << longWord << longWord.left(80) + QStringLiteral("…") << "x-unknown";
    }
    void errorsNameTheWord()
    {
        QFETCH(QString, input);
        QFETCH(QString, word);
        QFETCH(QString, why);
        const QString message = decodeError(input);
        QVERIFY2(message.contains(QStringLiteral("「") + word + QStringLiteral("」")), qPrintable(message));
        // The reason is checked apart from the quoted word: a charset name or the failing step, as
        // the rows give it.
        QVERIFY2(message.contains(why), qPrintable(message));
    }

    // Every word holds whole characters and reads on its own; lines of at
    // most 76, words of at most 75, and the first line after the columns
    // given.
    void writtenInWholeWords_data()
    {
        QTest::addColumn<HeaderCharset>("charset");
        QTest::addColumn<int>("firstColumn");
        // Four charsets times four columns make 16 rows; column 76 leaves no room for a word on
        // the first line.
        for (const auto &[name, charset] :
             {std::pair{"UTF-8", HeaderCharset::Utf8}, std::pair{"Shift_JIS", HeaderCharset::ShiftJis},
              std::pair{"EUC-JP", HeaderCharset::EucJp}, std::pair{"ISO-2022-JP", HeaderCharset::Iso2022Jp}})
            for (const int column : {0, 9, 60, 76})
                QTest::addRow("%s after %d", name, column) << charset << column;
    }
    void writtenInWholeWords()
    {
        QFETCH(HeaderCharset, charset);
        QFETCH(int, firstColumn);
        QString text;
        for (int i = 0; i < 8; ++i)
            text += QStringLiteral("混在: ASCII と日本語、半角ｶﾀｶﾅ、記号①㈱ ");
        const QString value = encode(text, charset, {firstColumn, "\r\n"});
        const QStringList lines = value.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 4);
        // When not one word fits after the columns given, the first line is empty.
        if (firstColumn == 76)
            QVERIFY(lines[0].isEmpty());
        // After 0 or 9 columns a word must fit on the first line; no claim is made for 60.
        if (firstColumn <= 9)
            QVERIFY(!lines[0].isEmpty());
        QString joined;
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            // The start column counts on the first line only; later lines begin with a fold space
            // that line.size() already includes.
            QVERIFY2((i == 0 ? firstColumn : 0) + line.size() <= 76, qPrintable(line));
            const QString word = i == 0 ? line : line.mid(1);
            QVERIFY(i == 0 || line.startsWith(u' '));
            if (word.isEmpty())
                continue;
            QVERIFY2(word.size() <= 75, qPrintable(word));
            // Every word is B-encoded: a charset token of letters, digits, "-" or "_", then a
            // Base64 body.
            QVERIFY(QRegularExpression(QStringLiteral("^=\\?[-_A-Za-z0-9]+\\?B\\?[A-Za-z0-9+/=]+\\?=$")).match(word).hasMatch());
            const QString part = decode(word);
            // Decoding one word alone must give no U+FFFD, which shows no character was split
            // between two words.
            QVERIFY2(!part.contains(QChar(0xFFFD)), qPrintable(word));
            joined += part;
        }
        // ISO-2022-JP has no half-width katakana: it writes them full-width.
        if (charset == HeaderCharset::Iso2022Jp)
            text.replace(QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("カタカナ"));
        QCOMPARE(joined, text);
    }

    void writeEdges()
    {
        // Empty text gives an empty value, not an empty word.
        QCOMPARE(encode(QString(), HeaderCharset::Iso2022Jp), QString());
        QCOMPARE(encode(QStringLiteral("日本語"), HeaderCharset::Iso2022Jp),
                 QStringLiteral("=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?="));
        // A start column of 90 is already past 76, so the value opens with the line break and the
        // word goes on the next line.
        QCOMPARE(encode(QStringLiteral("a"), HeaderCharset::Utf8, {90, "\n"}), QStringLiteral("\n =?UTF-8?B?YQ==?="));
        try {
            // A 0xFF byte cannot occur in UTF-8 input; the error names it in hex.
            EncodeHeader("ok \xff", HeaderCharset::Utf8);
            QFAIL("no error");
        } catch (const HeaderError &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("0xFF")), error.what());
        }
        // None of these three charsets has the emoji, and the error quotes the character with its
        // code point.
        for (const HeaderCharset charset : {HeaderCharset::ShiftJis, HeaderCharset::EucJp, HeaderCharset::Iso2022Jp}) {
            try {
                encode(QStringLiteral("件名😀"), charset);
                QFAIL("no error");
            } catch (const HeaderError &error) {
                QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("「😀」(U+1F600)")), error.what());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMime)
#include "tst_mime.moc"
