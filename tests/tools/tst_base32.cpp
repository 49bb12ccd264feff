/*
 * Checks EncodeBase32 and Base32EncodeText against fixed vectors, a length rule for each remainder
 * of five bytes, recorded basenc output from CodecReferences, and a live basenc run on 4 MiB of
 * random data. Every expected string carries no '=' padding, so padding from the outside tool is
 * stripped before comparing.
 */
#include "base32/base32.h"
#include "fixtures.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace benri;

class TestBase32 : public QObject
{
    Q_OBJECT
private slots:
    void vectors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("base32");
        // RFC 4648 section 10, padding removed.
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("f") << QByteArray("f") << "MY";
        QTest::newRow("fo") << QByteArray("fo") << "MZXQ";
        QTest::newRow("foo") << QByteArray("foo") << "MZXW6";
        QTest::newRow("foob") << QByteArray("foob") << "MZXW6YQ";
        QTest::newRow("fooba") << QByteArray("fooba") << "MZXW6YTB";
        QTest::newRow("foobar") << QByteArray("foobar") << "MZXW6YTBOI";
        QTest::newRow("00") << QByteArray::fromHex("00") << "AA";
        // One byte makes two characters: its 8 bits plus two zero bits form groups 31 and 28,
        // which the alphabet A–Z then 2–7 writes as 7 and 4.
        QTest::newRow("FF") << QByteArray::fromHex("ff") << "74";
        QTest::newRow("five FF") << QByteArray::fromHex("ffffffffff") << "77777777";
        QTest::newRow("あ UTF-8") << QByteArray::fromHex("e38182") << "4OAYE";
        QTest::newRow("あ Shift_JIS") << QByteArray::fromHex("82a0") << "QKQA";
    }
    void vectors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, base32);
        QCOMPARE(EncodeBase32(data), base32);
    }

    void outputLength()
    {
        // 5k + r bytes give 8k + {0, 2, 4, 5, 7}[r] characters.
        const int extra[] = {0, 2, 4, 5, 7};
        // Each leftover byte count r adds ceil(8r/5) characters, e.g. r = 3 gives 24 bits, five
        // characters with one zero bit; the byte value does not affect length.
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 5; ++r)
                QCOMPARE(EncodeBase32(QByteArray(5 * k + r, '\xA5')).size(), 8 * k + extra[r]);
    }

    void textInEitherCharset()
    {
        QCOMPARE(Base32EncodeText(QStringLiteral("あ"), CharsetChoice::UTF8), QStringLiteral("4OAYE"));
        QCOMPARE(Base32EncodeText(QStringLiteral("あ"), CharsetChoice::ShiftJIS), QStringLiteral("QKQA"));
        QCOMPARE(Base32EncodeText(QStringLiteral("abc 123"), CharsetChoice::ShiftJIS),
                 Base32EncodeText(QStringLiteral("abc 123"), CharsetChoice::UTF8));
    }

    // Against GNU basenc on random byte strings of every length 0 to 64;
    // see fixtures/make-codec-table.py.
    void matchesOutsideEncoder()
    {
        const QList<CodecReference> rows = CodecReferences();
        for (const CodecReference &r : rows)
            QCOMPARE(EncodeBase32(r.data), r.base32);
        // Checked after the loop so an empty or short fixture fails instead of passing with no
        // comparisons; 65 rows cover lengths 0 through 64.
        QVERIFY(rows.size() >= 65);
    }

    // Long data is encoded in two parts at once: against basenc again, at
    // every length of the last group.
    void longDataMatchesOutsideEncoder_data()
    {
        QTest::addColumn<int>("extra");
        for (int extra = 0; extra < 5; ++extra)
            QTest::addRow("4 MiB and %d", extra) << extra;
    }
    void longDataMatchesOutsideEncoder()
    {
        QFETCH(int, extra);
        // Uninitialized is fine because the loop below writes every byte.
        QByteArray data(4 * 1024 * 1024 + extra, Qt::Uninitialized);
        // The seed depends on extra, so each row is repeatable but different.
        QRandomGenerator random(20261212 + extra);
        for (char &byte : data)
            byte = char(random.bounded(256));
        QProcess basenc;
        // -w 0 turns off basenc's line wrapping, matching EncodeBase32's single unbroken string.
        basenc.start(QStringLiteral("basenc"), {QStringLiteral("--base32"), QStringLiteral("-w"), QStringLiteral("0")});
        // If basenc cannot be started this check fails rather than skipping.
        QVERIFY(basenc.waitForStarted());
        basenc.write(data);
        basenc.closeWriteChannel();
        QVERIFY(basenc.waitForFinished(60000));
        QCOMPARE(basenc.exitCode(), 0);
        QString expected = QString::fromLatin1(basenc.readAllStandardOutput());
        // basenc pads to a multiple of eight characters with '='; EncodeBase32 writes none, so
        // trailing '=' are removed.
        while (expected.endsWith(u'='))
            expected.chop(1);
        QCOMPARE(EncodeBase32(data), expected);
    }
};

QTEST_GUILESS_MAIN(TestBase32)
#include "tst_base32.moc"
