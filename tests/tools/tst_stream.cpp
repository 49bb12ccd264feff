// The streaming conversions give, for any cut of the input into pieces, the
// same bytes as the whole input in one piece, and the same as the window's
// own functions.
#include "base32/base32.h"
#include "codec/codec.h"
#include "stream/stream.h"
#include "toolerror.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>

using namespace benri;

namespace {

using Factory = std::function<std::unique_ptr<ByteStream>()>;

QByteArray run(const Factory &make, const QList<QByteArrayView> &pieces)
{
    auto stream = make();
    QByteArray out;
    for (const QByteArrayView piece : pieces)
        stream->Feed(piece, out);
    stream->Finish(out);
    return out;
}

QByteArray whole(const Factory &make, const QByteArray &in)
{
    return run(make, {in});
}

QByteArray lines(const QString &text)
{
    return text.isEmpty() ? QByteArray() : text.toLatin1() + '\n';
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT

private slots:
    void cutAnywhere_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray japanese = QStringLiteral("日本語のテキスト、半角ｶﾅ、記号①と〜\nです😀").toUtf8();
        const QByteArray sjisable = QStringLiteral("日本語のテキスト、半角ｶﾅ、記号①と〜\nです").toUtf8();
        QByteArray random(300, Qt::Uninitialized);
        QRandomGenerator rng(1212);
        for (char &c : random)
            c = char(rng.bounded(256));

        for (const auto &[name, bytes] : {std::pair{"Japanese", japanese}, std::pair{"random bytes", random},
                                          std::pair{"empty", QByteArray()}, std::pair{"one line exactly", QByteArray(57, 'x')}}) {
            QTest::addRow("base64 %s", name) << "base64" << bytes << lines(EncodeBase64(bytes, 76));
            QTest::addRow("base64 one line %s", name) << "base64-w0" << bytes << lines(EncodeBase64(bytes, 0));
            QTest::addRow("base64 10 columns %s", name) << "base64-w10" << bytes << lines(EncodeBase64(bytes, 10));
            QTest::addRow("base32 %s", name) << "base32" << bytes << lines(EncodeBase32(bytes));
            QTest::addRow("uri %s", name) << "uri" << bytes << lines(EncodeURLComponent(bytes));
            const QByteArray base64 = EncodeBase64(bytes, 76).toLatin1();
            QTest::addRow("base64 -d %s", name) << "base64-d" << base64 << bytes;
        }
        QTest::newRow("base64 -d lenient") << "base64-d" << QByteArray("YW Jj\n-_8=YQ=YWJ\r\njZA") << DecodeBase64(QStringLiteral("YW Jj\n-_8=YQ=YWJ\r\njZA"));
        const QByteArray escapes = "%E6%97%A5%e6%9c%ac+%zz%4%%41a%";
        QTest::newRow("uri -d escapes") << "uri-d" << escapes << DecodeURLComponent(QString::fromLatin1(escapes));
        QTest::newRow("uri -d raw UTF-8") << "uri-d" << QByteArray("日本%E8%AA%9E") << QStringLiteral("日本語").toUtf8();
        const QByteArray sjis = TextToCharset(QString::fromUtf8(sjisable), CharsetChoice::ShiftJIS);
        QTest::newRow("to sjis") << "to-sjis" << sjisable << sjis;
        QTest::newRow("from sjis") << "from-sjis" << sjis << CharsetToText(sjis, CharsetChoice::ShiftJIS).toUtf8();
        const QByteArray brokenSjis = QByteArray::fromHex("82a0" "81" "41" "81" "7f" "fd" "a1" "82");
        QTest::newRow("from sjis, broken") << "from-sjis" << brokenSjis
                                           << CharsetToText(brokenSjis, CharsetChoice::ShiftJIS).toUtf8();
    }

    // Every way of cutting the input in two, and in pieces of every size.
    void cutAnywhere()
    {
        QFETCH(QString, stream);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QHash<QString, Factory> makers = {
            {"base64", [] { return MakeBase64Encoder(); }},
            {"base64-w0", [] { return MakeBase64Encoder(0); }},
            {"base64-w10", [] { return MakeBase64Encoder(10); }},
            {"base64-d", MakeBase64Decoder},
            {"base32", MakeBase32Encoder},
            {"uri", MakeUriEncoder},
            {"uri-d", MakeUriDecoder},
            {"to-sjis", [] { return MakeTextToCharset(CharsetChoice::ShiftJIS); }},
            {"from-sjis", [] { return MakeCharsetToText(CharsetChoice::ShiftJIS); }},
        };
        const Factory make = makers.value(stream);
        QCOMPARE(whole(make, input), expected);
        const QByteArrayView in(input);
        for (qsizetype cut = 0; cut <= in.size(); ++cut)
            QCOMPARE(run(make, {in.first(cut), in.sliced(cut)}), expected);
        for (qsizetype size = 1; size <= 7; ++size) {
            QList<QByteArrayView> pieces;
            for (qsizetype at = 0; at < in.size(); at += size)
                pieces.append(in.sliced(at, std::min(size, in.size() - at)));
            QCOMPARE(run(make, pieces), expected);
        }
    }

    // A character Shift_JIS cannot hold is named with where it stands, in
    // whichever piece it arrives.
    void unencodableIsPlaced()
    {
        const QByteArray text = QStringLiteral("一行目\n二行目の😀です").toUtf8();
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            auto stream = MakeTextToCharset(CharsetChoice::ShiftJIS);
            QByteArray out;
            try {
                stream->Feed(QByteArrayView(text).first(cut), out);
                stream->Feed(QByteArrayView(text).sliced(cut), out);
                stream->Finish(out);
                QFAIL("no error");
            } catch (const ToolError &error) {
                QVERIFY2(error.message().startsWith(QStringLiteral("2行目 5文字目: ")), qPrintable(error.message()));
                QVERIFY(error.message().contains(QStringLiteral("U+1F600")));
            }
        }
        // A sequence the input ends in the middle of.
        auto stream = MakeTextToCharset(CharsetChoice::ShiftJIS);
        QByteArray out;
        stream->Feed(QByteArray("ab\xe3\x81"), out);
        QVERIFY_THROWS_EXCEPTION(ToolError, stream->Finish(out));
    }
};

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
