/*
 * Checks that MakeQRCode turns text into a QR symbol image that the in-process reader and, where
 * installed, the command-line readers decode back to the same text. Failures come back as a null
 * picture with a numeric error, a name from QRErrorName and a Japanese message from
 * QRErrorMessage. longestThatFits finds the size limit by bisection. The remaining tests pin the
 * pixel layout, deterministic output, and BarcodeGenerator's rotation, size bound and rejected
 * angle.
 */
#include "qrcode/barcodegenerator.h"
#include "qrcode/qrcode.h"
#include "qrreader.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace benri;

namespace {

// The longest run of `unit` that still makes a symbol.
int longestThatFits(const QString &unit)
{
    // Bisection keeps lo fitting and hi failing, so one unit must fit and 8000 must not; 1..8000
    // tries 4000 first, and the loop stops once hi is lo + 1.
    int lo = 1, hi = 8000; // lo fits, hi does not
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        // A null picture is the failure sign here, as the failures test checks for both failing
        // inputs.
        if (MakeQRCode(unit.repeated(mid)).picture.isNull())
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

} // namespace

class TestQRCode : public QObject
{
    Q_OBJECT
private slots:
    void readersGetTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII URL") << QStringLiteral("https://example.com/path?q=1&r=%41#top");
        QTest::newRow("hiragana") << QStringLiteral("あいう");
        QTest::newRow("kanji and katakana") << QStringLiteral("正規表現のテスト");
        QTest::newRow("emoji") << QStringLiteral("😀👍🏽 emoji");
        QTest::newRow("half-width katakana and symbols") << QStringLiteral("ﾃｽﾄ ～①㈱¥\\");
        QTest::newRow("line breaks") << QStringLiteral("一行目\n二行目");
        QString mixed;
        for (int i = 0; i < 1000; ++i)
            mixed += QStringLiteral("aあ1ア漢-").at(i % 6);
        QTest::newRow("1000 characters") << mixed;
    }
    void readersGetTheTextBack()
    {
        QFETCH(QString, text);
        const QRCodeResult result = MakeQRCode(text);
        QVERIFY2(!result.picture.isNull(), qPrintable(result.errorText));
        // Codes 5 to 11 are the named errors listed in errorNames, so below 5 means none of them
        // was reported.
        QVERIFY(result.error < 5);
        QCOMPARE(ReadQRCodes(result.picture), QStringList{text});
    }

    // The command-line readers too, from a PNG file, for single-line texts.
    void commandReaders()
    {
        QTemporaryDir dir;
        for (const QString &command : {QStringLiteral("zbarimg"), QStringLiteral("ZXingReader")}) {
            if (QStandardPaths::findExecutable(command).isEmpty())
                QSKIP(qPrintable(command + QStringLiteral(" is not installed")));
            for (const QString &text : {QStringLiteral("https://example.com/"), QStringLiteral("正規表現のテスト"),
                                        QStringLiteral("😀 emoji")}) {
                // Each text overwrites the same file before its reader runs.
                const QString file = dir.filePath(QStringLiteral("symbol.png"));
                QVERIFY(MakeQRCode(text).picture.save(file));
                QCOMPARE(ReadQRCodeWithCommand(command, file), text);
            }
        }
    }

    void largestThatFits_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("kana") << QStringLiteral("あ");
        QTest::newRow("digits") << QStringLiteral("7");
        QTest::newRow("ASCII letters") << QStringLiteral("q");
    }
    void largestThatFits()
    {
        QFETCH(QString, unit);
        const int n = longestThatFits(unit);
        // The boundary itself: n repeats must encode and read back, and n + 1 must fail.
        const QRCodeResult fits = MakeQRCode(unit.repeated(n));
        const QRCodeResult tooLong = MakeQRCode(unit.repeated(n + 1));
        QVERIFY(n > 900);
        // A version 40 symbol with its quiet zone: (177 + 8) modules of 2 pixels.
        QCOMPARE(fits.picture.size(), QSize(370, 370));
        QVERIFY(fits.picture.width() <= 526 && fits.picture.height() <= 476);
        QCOMPARE(ReadQRCodes(fits.picture), QStringList{unit.repeated(n)});
        // One unit past the limit is reported as code 5, whose name is ErrorTooLong.
        QCOMPARE(tooLong.error, 5);
        QCOMPARE(QRErrorName(tooLong.error), QStringLiteral("ErrorTooLong"));
        QVERIFY(tooLong.picture.isNull());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        // A null string fails with 6, listed as ErrorInvalidData in errorNames; 8000 characters
        // exceed any symbol and give 5.
        QTest::newRow("empty") << QString() << 6;
        QTest::newRow("too long for any symbol") << QString(8000, u'x') << 5;
    }
    void failures()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        const QRCodeResult result = MakeQRCode(text);
        QVERIFY(result.picture.isNull());
        QCOMPARE(result.error, error);
        QVERIFY(!result.errorText.isEmpty());
    }

    void samePictureTwice()
    {
        // Encoding has no randomness: the same text gives equal images, and a different text gives
        // a different one.
        QCOMPARE(MakeQRCode(QStringLiteral("同じ")).picture, MakeQRCode(QStringLiteral("同じ")).picture);
        QVERIFY(MakeQRCode(QStringLiteral("同じ")).picture != MakeQRCode(QStringLiteral("違う")).picture);
    }

    // Two pixels per module, four modules of quiet zone, black on white.
    void pictureLayout()
    {
        const QImage picture = MakeQRCode(QStringLiteral("A")).picture;
        // One character gives the smallest symbol, 21 modules, so (21 + 8) × 2 = 58 pixels on a
        // side.
        QCOMPARE(picture.size(), QSize((21 + 8) * 2, (21 + 8) * 2));
        // Row 7 is the last pixel row of the quiet zone, since four modules at 2 pixels span rows
        // 0 to 7.
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(picture.pixel(x, 7), qRgb(255, 255, 255));
        // The top-left finder pattern: seven dark modules from (4, 4).
        for (int x = 8; x < 8 + 14; ++x)
            QCOMPARE(picture.pixel(x, 8), qRgb(0, 0, 0));
        // The 14 dark pixels run from x = 8 to 21, so pixel 22 must be light.
        QCOMPARE(picture.pixel(8 + 14, 8), qRgb(255, 255, 255));
    }

    // The user reads why in Japanese; libzint's name and words follow.
    void errorMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString()
                               << "QRコードを作成できません: 文字列が空か、QRコードにできない文字を含んでいます [ErrorInvalidData: Error ";
        QTest::newRow("too long") << QString(8000, u'x') << "QRコードを作成できません: 文字列が長すぎます [ErrorTooLong: Error ";
    }
    void errorMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // libzint's own words follow, as its version has them.
        const QString got = QRErrorMessage(MakeQRCode(text));
        // Only the Japanese prefix and the closing bracket are fixed; the words in between vary
        // with libzint's version.
        QVERIFY2(got.startsWith(message) && got.endsWith(u']'), qPrintable(got));
        QRCodeResult unknown;
        // A code with no known name falls back to a message that quotes the number.
        unknown.error = 42;
        QCOMPARE(QRErrorMessage(unknown), QStringLiteral("QRコードを作成できません: 原因がわかりません（コード 42）"));
    }

    void errorNames()
    {
        const char *names[] = {"ErrorTooLong", "ErrorInvalidData", "ErrorInvalidCheck", "ErrorInvalidOption",
                               "ErrorEncodingProblem", "ErrorFileAccess", "ErrorMemory"};
        // names[code - 5] maps 5 to ErrorTooLong through 11 to ErrorMemory.
        for (int code = 5; code <= 11; ++code)
            QCOMPARE(QRErrorName(code), QString::fromLatin1(names[code - 5]));
        // Codes outside 5..11, negative ones included, have an empty name.
        for (int code : {0, 1, 2, 3, 4, 12, 13, -1})
            QCOMPARE(QRErrorName(code), QString());
    }

    void generatorOptions()
    {
        BarcodeGenerator generator;
        generator.Symbology = 58;
        // The last argument acts as a rotation in degrees: the picture made at 90 must equal the
        // one made at 0, turned by 90.
        generator.Encode(QStringLiteral("rotate"), 0, 0, 90);
        const QImage turned = generator.Picture();
        generator.Encode(QStringLiteral("rotate"), 0, 0, 0);
        QCOMPARE(turned, generator.Picture().transformed(QTransform().rotate(90)));
        // A nonzero width and height bound the picture: at 100 the width stays within 100 and the
        // symbol still reads.
        generator.Encode(QStringLiteral("fit"), 100, 100, 0);
        QVERIFY(generator.Picture().width() <= 100);
        QCOMPARE(ReadQRCodes(generator.Picture()), QStringList{QStringLiteral("fit")});
        // 45 is refused with code 8, ErrorInvalidOption in errorNames, and the picture from the
        // earlier call is not kept.
        generator.Encode(QStringLiteral("bad"), 0, 0, 45);
        QCOMPARE(generator.LastError(), 8);
        QVERIFY(generator.Picture().isNull());
    }
};

QTEST_GUILESS_MAIN(TestQRCode)
#include "tst_qrcode.moc"
