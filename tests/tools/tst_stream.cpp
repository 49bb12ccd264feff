// The streaming conversions give, for any cut of the input into pieces, the
// same bytes as the whole input in one piece, and the same as the window's
// own functions.
#include "base32/base32.h"
#include "codec/codec.h"
#include "stream/stream.h"

#include <QRandomGenerator>
#include <QTest>
#include <functional>

using namespace benri;

namespace {

using Factory = std::function<std::unique_ptr<ByteStream>()>;

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

QByteArray run(const Factory &make, const QList<QByteArrayView> &pieces)
{
    auto stream = make();
    std::string out;
    for (const QByteArrayView piece : pieces)
        stream->Feed(view(piece), out);
    stream->Finish(out);
    return QByteArray::fromStdString(out);
}

// The message of the error the stream raises on `in`, cut in two at `cut`.
QString errorOf(const Factory &make, QByteArrayView in, qsizetype cut)
{
    auto stream = make();
    std::string out;
    try {
        stream->Feed(view(in.first(cut)), out);
        stream->Feed(view(in.sliced(cut)), out);
        stream->Finish(out);
    } catch (const StreamError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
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
            // One line has no line feed at all, as base64 -w 0 writes it.
            QTest::addRow("base64 one line %s", name) << "base64-w0" << bytes << EncodeBase64(bytes, 0).toLatin1();
            QTest::addRow("base64 10 columns %s", name) << "base64-w10" << bytes << lines(EncodeBase64(bytes, 10));
            QTest::addRow("base64 wider than an int %s", name) << "base64-wide" << bytes << lines(EncodeBase64(bytes, 0));
            QTest::addRow("base32 %s", name) << "base32" << bytes << lines(EncodeBase32(bytes));
            QTest::addRow("uri %s", name) << "uri" << bytes << lines(EncodeURLComponent(bytes));
            const QByteArray base64 = EncodeBase64(bytes, 76).toLatin1();
            QTest::addRow("base64 -d %s", name) << "base64-d" << base64 << bytes;
            QTest::addRow("base32 -d %s", name) << "base32-d" << lines(EncodeBase32(bytes)) << bytes;
            QTest::addRow("uri -d %s", name) << "uri-d" << lines(EncodeURLComponent(bytes)) << bytes;
        }
        QTest::newRow("base64 -d lenient") << "base64-d" << QByteArray("YW Jj\n-_8=YQ=YWJ\r\njZA") << DecodeBase64(QStringLiteral("YW Jj\n-_8=YQ=YWJ\r\njZA"));
        const QByteArray escapes = "%E6%97%A5%e6%9c%ac+%zz%4%%41a%";
        QTest::newRow("uri -d escapes") << "uri-d" << escapes << DecodeURLComponent(QString::fromLatin1(escapes));
        QTest::newRow("uri -d raw UTF-8") << "uri-d" << QByteArray("日本%E8%AA%9E") << QStringLiteral("日本語").toUtf8();
        // One line ending at the very end is the encoder's; every other stays.
        QTest::newRow("uri -d CR LF at the end") << "uri-d" << QByteArray("a%20b\r\n") << QByteArray("a b");
        QTest::newRow("uri -d two line feeds") << "uri-d" << QByteArray("a\n\n") << QByteArray("a\n");
        QTest::newRow("uri -d line feeds within") << "uri-d" << QByteArray("a\r\nb\nc\r") << QByteArray("a\r\nb\nc\r");
        QTest::newRow("uri -d escaped line feed") << "uri-d" << QByteArray("a%0A") << QByteArray("a\n");
        QTest::newRow("uri -d escape before the end") << "uri-d" << QByteArray("%4\n") << QByteArray("%4");
        // RFC 4648 section 10, padded, in lines, in lower case, with spaces.
        QTest::newRow("base32 -d padded") << "base32-d" << QByteArray("MZXW6YQ=\nMY======\nMZXW6YTBOI======\n")
                                          << QByteArray("foobffoobar");
        QTest::newRow("base32 -d short padding at the end") << "base32-d" << QByteArray("MZXW6YQ=") << QByteArray("foob");
        QTest::newRow("base32 -d lower case and spaces") << "base32-d" << QByteArray("mzxw 6ytb\toi\r\n")
                                                         << QByteArray("foobar");
        const QByteArray sjis = TextToCharset(QString::fromUtf8(sjisable), CharsetChoice::ShiftJIS);
        QTest::newRow("to sjis") << "to-sjis" << sjisable << sjis;
        QTest::newRow("from sjis") << "from-sjis" << sjis << CharsetToText(sjis, CharsetChoice::ShiftJIS).toUtf8();
        const QByteArray brokenSjis = QByteArray::fromHex("82a0" "81" "41" "81" "7f" "fd" "a1" "82");
        QTest::newRow("from sjis, broken") << "from-sjis" << brokenSjis
                                           << CharsetToText(brokenSjis, CharsetChoice::ShiftJIS).toUtf8();
        // Text between escapes, in either set, as the window decodes it.
        const QString between = QStringLiteral("あ%82%A0テ%83X%83g ｱ%B1%FF%41%82%20😀\n");
        // あ, its bytes, テ, then 0x83 with the letters X and g (ス and ト), ｱ and
        // its byte, and bytes that make no character.
        QTest::newRow("uri -d text in sjis") << "uri-d-sjis" << QStringLiteral("あ%82%A0テ%83X%83g ｱ%B1%FF%41%82%20\n").toUtf8()
                                             << QByteArray::fromHex("82a082a0836583588367" "20b1b1ff418220");
        QTest::newRow("uri -d text in utf8") << "uri-d-utf8" << between.toUtf8() << DecodeURLComponent(between).chopped(1);
        // Bytes read as UTF-8: what is not becomes U+FFFD, as the window reads it.
        const QByteArray brokenUtf8 = QByteArray::fromHex("e381" "41" "c0af" "eda080" "f09f98" "80" "e38182" "f4908080" "f09f9880" "e3");
        QTest::newRow("from utf8, broken") << "from-utf8" << brokenUtf8 << CharsetToText(brokenUtf8, CharsetChoice::UTF8).toUtf8();
        QTest::newRow("to utf8") << "to-utf8" << japanese << japanese;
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
            {"base64-wide", [] { return MakeBase64Encoder(std::int64_t(1) << 32); }},
            {"base64-d", MakeBase64Decoder},
            {"base32", MakeBase32Encoder},
            {"base32-d", MakeBase32Decoder},
            {"uri", MakeUriEncoder},
            {"uri-d", MakeUriDecoder},
            {"to-sjis", [] { return MakeTextToCharset(CharsetChoice::ShiftJIS); }},
            {"from-sjis", [] { return MakeCharsetToText(CharsetChoice::ShiftJIS); }},
            {"uri-d-sjis", [] { return MakeUriTextDecoder(CharsetChoice::ShiftJIS); }},
            {"uri-d-utf8", [] { return MakeUriTextDecoder(CharsetChoice::UTF8); }},
            {"to-utf8", [] { return MakeTextToCharset(CharsetChoice::UTF8); }},
            {"from-utf8", [] { return MakeCharsetToText(CharsetChoice::UTF8); }},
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
        const Factory make = [] { return MakeTextToCharset(CharsetChoice::ShiftJIS); };
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            const QString message = errorOf(make, text, cut);
            QVERIFY2(message.startsWith(QStringLiteral("2行目 5文字目: ")), qPrintable(message));
            QVERIFY(message.contains(QStringLiteral("「😀」(U+1F600)")));
        }
        // A sequence the input ends in the middle of.
        QCOMPARE(errorOf(make, "ab\xe3\x81", 3), QStringLiteral("UTF-8 として正しくないバイト 0xE3 があります（オフセット 2）"));
    }

    // Percent-decoding text in Shift_JIS names the first fault in the
    // text, a character the set cannot hold or a byte that is not UTF-8,
    // with its offset, in whichever piece it arrives.
    void uriTextFaultsArePlaced_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("a character first") << QStringLiteral("%82%A0ۥ").toUtf8() + "\x92"
                                           << QStringLiteral("Shift_JIS で表せない文字があります: 「ۥ」(U+06E5)（オフセット 6）");
        QTest::newRow("a bad byte first") << QByteArray("%41\x92") + QStringLiteral("ۥ").toUtf8()
                                          << QStringLiteral("UTF-8 として正しくないバイト 0x92 があります（オフセット 3）");
        QTest::newRow("a character cut at the end") << QByteArray("%82%A0\xe3\x81")
                                                    << QStringLiteral("UTF-8 として正しくないバイト 0xE3 があります（オフセット 6）");
    }
    void uriTextFaultsArePlaced()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const Factory make = [] { return MakeUriTextDecoder(CharsetChoice::ShiftJIS); };
        for (qsizetype cut = 0; cut <= input.size(); ++cut)
            QCOMPARE(errorOf(make, input, cut), message);
    }

    // Bad Base32 is named with its offset, in whichever piece it arrives.
    void badBase32IsPlaced_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("digit 1") << QByteArray("MZXW6YTB\nMZ1W6") << QStringLiteral("BASE32 では使えない文字「1」があります（オフセット 11）");
        QTest::newRow("Base64 character") << QByteArray("MZXW6YT+") << QStringLiteral("BASE32 では使えない文字「+」があります（オフセット 7）");
        QTest::newRow("non-ASCII byte") << QByteArray("MZ\xe3\x81\x82") << QStringLiteral("BASE32 では使えないバイト 0xE3 があります（オフセット 2）");
        QTest::newRow("letter within padding") << QByteArray("MY==A===") << QStringLiteral("BASE32 では使えない文字「A」があります（オフセット 4）");
        QTest::newRow("padding alone") << QByteArray("MZXW6YTB========") << QStringLiteral("BASE32 では使えない文字「=」があります（オフセット 8）");
        // 1, 3 or 6 characters hold no whole number of bytes.
        for (const int n : {1, 3, 6})
            QTest::addRow("last group of %d", n) << QByteArray("MZXW6YTB" + QByteArray("MZXW6Y").first(n) + "\n")
                                                 << QStringLiteral("BASE32 の組が途中で切れていて、バイトになりません（オフセット 8）");
        QTest::newRow("cut group padded") << QByteArray("MZX=====") << QStringLiteral("BASE32 の組が途中で切れていて、バイトになりません（オフセット 0）");
    }
    void badBase32IsPlaced()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        for (qsizetype cut = 0; cut <= input.size(); ++cut)
            QCOMPARE(errorOf(MakeBase32Decoder, input, cut), message);
    }
};

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
