// The streaming conversions give, for any cut of the input into pieces, the
// same bytes as the whole input in one piece, and the same as the window's
// own functions.
#include "base32/base32.h"
#include "charset/eucjp.h"
#include "charset/iso2022jp.h"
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

// The whole text in EUC-JP and ISO-2022-JP, written in one go.
QByteArray toEucJp(const QByteArray &utf8)
{
    QByteArray out(utf8.size(), Qt::Uninitialized);
    char *o = out.data();
    char32_t bad = 0;
    eucjp::FromUtf8(utf8.constData(), utf8.constData() + utf8.size(), o, &bad);
    out.truncate(o - out.constData());
    return out;
}

QByteArray toIso2022Jp(const QByteArray &utf8)
{
    QByteArray out(utf8.size() * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    char32_t bad = 0;
    iso2022jp::Encoder encoder;
    encoder.FromUtf8(utf8.constData(), utf8.constData() + utf8.size(), o, &bad);
    encoder.Finish(o);
    out.truncate(o - out.constData());
    return out;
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
        // A run of text stays one run wherever the pieces cut it: in
        // ISO-2022-JP it ends in ASCII only before an escape (bytes from iconv).
        QTest::newRow("uri -d text in euc-jp") << "uri-d-eucjp" << QStringLiteral("日本%41語 x\n").toUtf8()
                                               << QByteArray::fromHex("c6fccbdc" "41" "b8ec2078");
        QTest::newRow("uri -d text in iso-2022-jp") << "uri-d-iso2022jp" << QStringLiteral("日本%41語 x\n").toUtf8()
                                                    << QByteArray::fromHex("1b2442467c4b5c1b2842" "41" "1b2442386c1b28422078");
        // Bytes read as UTF-8: what is not becomes U+FFFD, as the window reads it.
        const QByteArray brokenUtf8 = QByteArray::fromHex("e381" "41" "c0af" "eda080" "f09f98" "80" "e38182" "f4908080" "f09f9880" "e3");
        QTest::newRow("from utf8, broken") << "from-utf8" << brokenUtf8 << CharsetToText(brokenUtf8, CharsetChoice::UTF8).toUtf8();
        QTest::newRow("to utf8") << "to-utf8" << japanese << japanese;

        // EUC-JP and ISO-2022-JP; Roman and katakana modes, and broken
        // sequences, as browsers read them (U+FFFD for each error).
        const QByteArray euc = toEucJp(sjisable);
        const QByteArray iso = toIso2022Jp(sjisable + QStringLiteral("¥‾a").toUtf8());
        QTest::newRow("to euc-jp") << "to-eucjp" << sjisable << euc;
        // WAVE DASH is written in the cell where browsers read FULLWIDTH TILDE.
        const QByteArray sjisableRead = QByteArray(sjisable).replace("〜", "～");
        QTest::newRow("from euc-jp") << "from-eucjp" << euc << sjisableRead;
        QTest::newRow("from euc-jp, broken") << "from-eucjp" << QByteArray::fromHex("a4a2" "a4" "41" "8fb0a1" "8e" "ff" "8fb0")
                                             << QStringLiteral("あ\uFFFDA丂\uFFFD\uFFFD").toUtf8();
        QTest::newRow("to iso-2022-jp") << "to-iso2022jp" << sjisable + QStringLiteral("¥‾a").toUtf8() << iso;
        QTest::newRow("from iso-2022-jp") << "from-iso2022jp" << iso
                                          << QByteArray(sjisableRead + QStringLiteral("¥‾a").toUtf8()).replace("ｶﾅ", "カナ");
        // Two escape sequences in a row, an escape sequence of no set, a
        // JIS character cut by the end.
        QTest::newRow("from iso-2022-jp, broken")
            << "from-iso2022jp" << QByteArray("\x1b$BF|\x1b(B\x1b$BF|\x1b(I1\x1b(Bx\x1b$Aa\x1b(J\\\x1b(Bz\x1b$BF")
            << QStringLiteral("日\uFFFD日ｱx\uFFFD$Aa¥z\uFFFD").toUtf8();
        // The set guessed, after plain ASCII that goes at once.
        const QByteArray guessable = QStringLiteral("日本語のテキスト、半角ｶﾅ、記号①と\nです").toUtf8();
        for (const auto &[name, bytes] :
             {std::pair{"UTF-8", guessable}, std::pair{"Shift_JIS", TextToCharset(QString::fromUtf8(guessable), CharsetChoice::ShiftJIS)},
              std::pair{"EUC-JP", toEucJp(guessable)}, std::pair{"ISO-2022-JP", toIso2022Jp(guessable)}}) {
            const QByteArray read = QByteArray(name) == "ISO-2022-JP" ? QByteArray(guessable).replace("ｶﾅ", "カナ") : guessable;
            QTest::addRow("guessed %s", name) << "guessed" << "ASCII first: " + bytes << "ASCII first: " + read;
        }
        QTest::newRow("guessed ASCII with escapes") << "guessed" << QByteArray("a\x1b[31mred\x1b[0m\x0e") << QByteArray("a\x1b[31mred\x1b[0m\x0e");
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
            {"uri-d-eucjp", [] { return MakeUriTextDecoder(TextCharset::EucJp); }},
            {"uri-d-iso2022jp", [] { return MakeUriTextDecoder(TextCharset::Iso2022Jp); }},
            {"to-utf8", [] { return MakeTextToCharset(CharsetChoice::UTF8); }},
            {"from-utf8", [] { return MakeCharsetToText(CharsetChoice::UTF8); }},
            {"to-eucjp", MakeTextToEucJp},
            {"from-eucjp", MakeEucJpToText},
            {"to-iso2022jp", MakeTextToIso2022Jp},
            {"from-iso2022jp", MakeIso2022JpToText},
            {"guessed", [] { return MakeGuessedCharsetToText({}); }},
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

    // A character EUC-JP or ISO-2022-JP cannot hold is named as Shift_JIS
    // names it, in whichever piece it arrives.
    void unencodableIsPlacedInEucJpAndIso2022Jp_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("EUC-JP") << "EUC-JP" << "一行目\n二行目の😀です"
                                << "2行目 5文字目: EUC-JP で表せない文字があります: 「😀」(U+1F600)";
        QTest::newRow("ISO-2022-JP") << "ISO-2022-JP" << "一行目\n二行目の😀です"
                                     << "2行目 5文字目: ISO-2022-JP で表せない文字があります: 「😀」(U+1F600)";
        QTest::newRow("ISO-2022-JP, ESC") << "ISO-2022-JP" << "a\x1b$B"
                                          << "1行目 2文字目: ISO-2022-JP で表せない文字があります: 「\x1b」(U+001B)";
        QTest::newRow("EUC-JP, not UTF-8") << "EUC-JP" << "ab\xff"
                                           << "UTF-8 として正しくないバイト 0xFF があります（オフセット 2）";
    }
    void unencodableIsPlacedInEucJpAndIso2022Jp()
    {
        QFETCH(QString, charset);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const Factory make = charset == QLatin1String("EUC-JP") ? Factory(MakeTextToEucJp) : Factory(MakeTextToIso2022Jp);
        const QByteArray bytes = text.toUtf8().replace("\xef\xbf\xbd", "\xff"); // "\xff" in a QString is U+FFFD
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(errorOf(make, bytes, cut), message);
    }

    // The guess is told once; ASCII goes out as it comes, the rest waits
    // for the guess, at most CharsetGuesser::kMostRead bytes.
    void guessIsToldOnce()
    {
        int told = 0;
        GuessedCharset guess = GuessedCharset::Utf8;
        auto stream = MakeGuessedCharsetToText([&](GuessedCharset g) {
            ++told;
            guess = g;
        });
        std::string out;
        stream->Feed("plain start, ", out);
        QCOMPARE(out, std::string("plain start, "));
        // EUC-JP あ is also two Shift_JIS half-width katakana: no guess yet.
        const std::string euc(CharsetGuesser::kMostRead - 2, '\xa4');
        stream->Feed(euc, out);
        QCOMPARE(told, 0);
        QCOMPARE(out.size(), std::string("plain start, ").size());
        stream->Feed("\xa4\xa2 tail", out);
        QCOMPARE(told, 1);
        QCOMPARE(int(guess), int(GuessedCharset::EucJp));
        QVERIFY(out.size() > euc.size());
        stream->Feed("\xa4\xa2", out);
        stream->Finish(out);
        QCOMPARE(told, 1);
        QVERIFY(QByteArray::fromStdString(out).endsWith(QStringLiteral("いあ tailあ").toUtf8()));

        // Nothing but ASCII: told at the end.
        told = 0;
        auto ascii = MakeGuessedCharsetToText([&](GuessedCharset g) {
            ++told;
            guess = g;
        });
        out.clear();
        ascii->Feed("abc", out);
        ascii->Finish(out);
        QCOMPARE(out, std::string("abc"));
        QCOMPARE(told, 1);
        QCOMPARE(int(guess), int(GuessedCharset::Ascii));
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
