// Text as other X11 programs hand it over, decoded a piece at a time:
// COMPOUND_TEXT as Xlib writes it in two locales (fixtures/compound-text.txt)
// and as Python's ISO-2022-JP codecs write the sets they share with it,
// UTF-8 beside the window's own decoder, and any cut of the bytes giving the
// same text as the whole.
#include "charset/charset.h"
#include "charset/textdecoder.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using benri::TextDecoder;
using Encoding = TextDecoder::Encoding;

namespace {

// The text of `bytes` fed in pieces of `piece` bytes (all at once for 0).
QString decode(Encoding encoding, const QByteArray &bytes, qsizetype piece = 0)
{
    TextDecoder decoder(encoding);
    QString text;
    if (piece == 0)
        piece = std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        decoder.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), text);
    decoder.finish(text);
    return text;
}

} // namespace

class TestTextDecoder : public QObject
{
    Q_OBJECT

private slots:
    void compoundTextAsXlibWritesIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QFile file(QStringLiteral(BENRI_FIXTURES "/compound-text.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().trimmed().split(' ');
            if (f.size() != 3)
                continue;
            const QString text = QString::fromUtf8(QByteArray::fromHex(f[2] == "-" ? QByteArray() : f[2]));
            QTest::addRow("%s: %s", f[0].constData(), qPrintable(text.left(24)))
                << QByteArray::fromHex(f[1] == "-" ? QByteArray() : f[1]) << text;
        }
    }
    void compoundTextAsXlibWritesIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decode(Encoding::CompoundText, bytes), text);
        // Cut anywhere: inside escapes, double-byte characters and segments.
        for (const qsizetype piece : {1, 2, 3, 5})
            QCOMPARE(decode(Encoding::CompoundText, bytes, piece), text);
    }

    void compoundTextEscapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // As Python's iso2022_jp, _ext, _1 and _2 codecs write them: the
        // designations that COMPOUND_TEXT shares with ISO-2022-JP.
        QTest::newRow("JIS X 0208, short form") << QByteArray("\x1b$BF|K\\8l\x1b(B") << QStringLiteral("日本語");
        QTest::newRow("JIS X 0201 katakana in GL") << QByteArray("\x1b(I123\x1b(B") << QStringLiteral("ｱｲｳ");
        QTest::newRow("JIS X 0212") << QByteArray("\x1b$(D0!\x1b(B") << QStringLiteral("丂");
        QTest::newRow("KS C 5601") << QByteArray("\x1b$(CGQ19>n\x1b(B") << QStringLiteral("한국어");
        QTest::newRow("GB 2312, then JIS X 0208")
            << QByteArray("\x1b$(A<r\x1b$BBNCfJ8\x1b(B") << QStringLiteral("简体中文");
        QTest::newRow("JIS X 0201 Roman") << QByteArray("\x1b(J\\~\x1b(B") << QStringLiteral("¥‾");
        // What the encoding itself defines.
        QTest::newRow("Latin-1 in GR from the start") << QByteArray("caf\xe9") << QStringLiteral("café");
        QTest::newRow("JIS X 0208 in GR") << QByteArray("\x1b$)B\xc6\xfc\xcb\xdc") << QStringLiteral("日本");
        QTest::newRow("direction marks left out") << QByteArray("a\x9b" "1]b\x9b]c") << QStringLiteral("abc");
        QTest::newRow("named segment") << QByteArray("\x1b%/1\x80\x8ciso8859-14\x02\xa1") << QStringLiteral("Ḃ");
        QTest::newRow("only escapes") << QByteArray("\x1b(B\x1b-A") << QString();
        // Bytes that make no character.
        QTest::newRow("designation cut off at the end") << QByteArray("ab\x1b$(") << QStringLiteral("ab\ufffd");
        QTest::newRow("half a character at the end") << QByteArray("\x1b$(BF") << QStringLiteral("\ufffd");
        QTest::newRow("halves from two sides") << QByteArray("\x1b$(B\x1b$)BF\xfc") << QStringLiteral("\ufffd\ufffd");
        QTest::newRow("a set nobody knows") << QByteArray("\x1b$(Z!!\x1b(Ba") << QStringLiteral("\ufffda");
        QTest::newRow("C1 control") << QByteArray("a\x85z") << QStringLiteral("a\ufffdz");
        QTest::newRow("UTF-8 segment cut short") << QByteArray("\x1b%G\xe6\x97") << QStringLiteral("\ufffd");
        QTest::newRow("a segment named by nothing known")
            << QByteArray("\x1b%/1\x80\x85x y?\x02z") << QStringLiteral("\ufffdz");
    }
    void compoundTextEscapes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decode(Encoding::CompoundText, bytes), text);
        QCOMPARE(decode(Encoding::CompoundText, bytes, 1), text);
    }

    // Whatever the cuts, UTF-8 comes out as the window's decoder reads the
    // whole: a leading U+FEFF kept, broken sequences as U+FFFD.
    void utf8PiecesAsTheWhole()
    {
        QRandomGenerator random(28);
        const QByteArray valid = QStringLiteral("\ufeff日本語😀 text é\n").toUtf8();
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes;
            const int length = random.bounded(60);
            for (int i = 0; i < length; ++i)
                bytes += round % 2 ? char(random.bounded(256)) : valid.at(random.bounded(int(valid.size())));
            if (round % 4 == 0)
                bytes.prepend(valid);
            const QString whole = benri::CharsetToText(bytes, benri::CharsetChoice::UTF8);
            for (const qsizetype piece : {1, 2, 3, 7})
                QCOMPARE(decode(Encoding::Utf8, bytes, piece), whole);
        }
        QCOMPARE(decode(Encoding::Utf8, "\xef\xbb\xbf" "ab", 1), QStringLiteral("\ufeffab"));
    }

    void latin1()
    {
        QCOMPARE(decode(Encoding::Latin1, QByteArray("caf\xe9 \xff\0z", 8)),
                 QString::fromUtf16(u"café ÿ\0z", 8));
    }
};

QTEST_GUILESS_MAIN(TestTextDecoder)
#include "tst_textdecoder.moc"
