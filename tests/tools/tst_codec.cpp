/*
 * Checks the Base64 and percent-encoding layer: byte-level EncodeBase64, DecodeBase64,
 * EncodeURLComponent and DecodeURLComponent against fixed and recorded vectors, and the text-level
 * Base64EncodeText, Base64DecodeText, UriEncodeText and UriDecodeText, which go through a chosen
 * character set. Several tests pin down joins, namely the UTF-8 encoder's slices, the two halves a
 * long text is encoded in, and TextPieces cut at random, each of which must equal the whole-text
 * result, errors included. The decoders are lenient, and their treatment of stray characters,
 * missing padding and broken escapes is fixed row by row; the last test asks only that hostile
 * input returns.
 */
#include "codec/codec.h"
#include "fixtures.h"
#include "toolerror.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace benri;

namespace {

// Short names used by the row tables and by the loops over both sets.
const auto UTF8 = CharsetChoice::UTF8;
const auto SJIS = CharsetChoice::ShiftJIS;

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void rfc4648Vectors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("base64");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("f") << QByteArray("f") << "Zg==";
        QTest::newRow("fo") << QByteArray("fo") << "Zm8=";
        QTest::newRow("foo") << QByteArray("foo") << "Zm9v";
        QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg==";
        QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE=";
        QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy";
    }
    void rfc4648Vectors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, base64);
        // 76 is the line width; every vector here is shorter, so no line break appears.
        QCOMPARE(EncodeBase64(data, 76), base64);
        QCOMPARE(DecodeBase64(base64), data);
    }

    void matchesOutsideEncoders()
    {
        const QList<CodecReference> rows = CodecReferences();
        // Guards against an empty fixture making the loop pass with no comparisons.
        QVERIFY(rows.size() > 60);
        for (const CodecReference &r : rows) {
            QCOMPARE(EncodeBase64(r.data, 76), r.base64);
            QCOMPARE(DecodeBase64(r.base64), r.data);
            QCOMPARE(EncodeURLComponent(r.data), r.percent);
            QCOMPARE(DecodeURLComponent(r.percent), r.data);
        }
    }

    void lineWrapping()
    {
        // 57 bytes make 19 groups of three, 76 characters: exactly one full line with no break.
        const QString one = EncodeBase64(QByteArray(57, 'a'), 76);
        QCOMPARE(one.size(), 76);
        QVERIFY(!one.contains(u'\n'));
        // One byte more spills onto a second line, written as "YQ==".
        const QString two = EncodeBase64(QByteArray(58, 'a'), 76);
        const QStringList lines = two.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].size(), 76);
        QCOMPARE(lines[1], QStringLiteral("YQ=="));
        // 114 bytes fill two full lines; the break goes between them and none follows the last.
        QVERIFY(!EncodeBase64(QByteArray(114, 'a'), 76).endsWith(u'\n'));
        QCOMPARE(EncodeBase64(QByteArray(114, 'a'), 76).count(u'\n'), 1);
    }

    void pageTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CharsetChoice>("choice");
        QTest::addColumn<QString>("base64");
        QTest::addColumn<QString>("percent");
        QTest::newRow("empty") << QString() << UTF8 << "" << "";
        QTest::newRow("abc UTF8") << "abc" << UTF8 << "YWJj" << "abc";
        QTest::newRow("abc ShiftJIS") << "abc" << SJIS << "YWJj" << "abc";
        QTest::newRow("あ UTF8") << "あ" << UTF8 << "44GC" << "%E3%81%82";
        // The same character gives different bytes per set, so both encoded forms differ from the
        // UTF-8 row.
        QTest::newRow("あ ShiftJIS") << "あ" << SJIS << "gqA=" << "%82%A0";
        QTest::newRow("テスト UTF8") << "テスト" << UTF8 << "44OG44K544OI" << "%E3%83%86%E3%82%B9%E3%83%88";
        // The trail bytes of these characters are the ASCII letters e, X and g, which the percent
        // encoder leaves bare instead of writing %65, %58 and %67.
        QTest::newRow("テスト ShiftJIS") << "テスト" << SJIS << "g2WDWINn" << "%83e%83X%83g";
        // Every reserved character but '~' is escaped, and the blank becomes %20, not '+'.
        QTest::newRow("reserved and blank") << "a b/c?d=e&f+g%h~i" << UTF8 << "YSBiL2M/ZD1lJmYrZyVofmk="
                                            << "a%20b%2Fc%3Fd%3De%26f%2Bg%25h~i";
    }
    void pageTexts()
    {
        QFETCH(QString, text);
        QFETCH(CharsetChoice, choice);
        QFETCH(QString, base64);
        QFETCH(QString, percent);
        QCOMPARE(Base64EncodeText(text, choice), base64);
        QCOMPARE(UriEncodeText(text, choice), percent);
        // Decoding each expected form must give the text back in the same set.
        QCOMPARE(Base64DecodeText(base64, choice), text);
        QCOMPARE(UriDecodeText(percent, choice), text);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("sentence") << QStringLiteral("正規表現のテストです。「かぎかっこ」、～全角チルダ");
        QTest::newRow("lines") << QStringLiteral("一行目\n二行目\r\n三行目\tタブ");
        QTest::newRow("long") << QStringLiteral("日本語テキスト").repeated(200);
        QTest::newRow("half-width and symbols") << QStringLiteral("ﾃｽﾄ ①②③ ㈱ 100円 髙橋");
    }
    void roundTrips()
    {
        QFETCH(QString, text);
        for (const CharsetChoice choice : {UTF8, SJIS}) {
            QCOMPARE(Base64DecodeText(Base64EncodeText(text, choice), choice), text);
            QCOMPARE(UriDecodeText(UriEncodeText(text, choice), choice), text);
        }
        // Wrapped output keeps its lines at most 76 characters.
        QVERIFY(Base64EncodeText(text, UTF8).split(u'\n').constFirst().size() <= 76);
    }

    // The UTF-8 encoder works in slices of 16384 UTF-16 units: pairs and
    // lone surrogates on a slice's edge come out as the whole text's UTF-8.
    void utf8SlicesJoinExactly_data()
    {
        QTest::addColumn<QString>("text");
        const QString emoji = QStringLiteral("😀");
        // 16383 units of 'a' put the emoji's high surrogate last in the first slice and its low
        // surrogate first in the next.
        QTest::newRow("pair across the edge") << QString(16383, u'a') + emoji + QStringLiteral("z");
        // Here the pair fills units 16382 and 16383, ending exactly on the edge.
        QTest::newRow("pair just before the edge") << QString(16382, u'a') + emoji + QStringLiteral("z");
        QTest::newRow("lone high surrogate on the edge") << QString(16383, u'a') + QChar(0xD83D) + QStringLiteral("z");
        // A low surrogate with no high before it, first in the second slice.
        QTest::newRow("lone low surrogate after the edge") << QString(16384, u'a') + QChar(0xDE00);
        // 40000 units span three slices, and the text ends on an unpaired high surrogate.
        QTest::newRow("ends in a high surrogate") << QString(40000, u'あ') + QChar(0xD83D);
        QTest::newRow("many slices") << QStringLiteral("日本語😀 text ").repeated(20000);
        // A long text with lone halves of pairs at many slice edges.
        QString mixed = QStringLiteral("日本語😀 text ").repeated(100000);
        // The step is 7 slices plus one unit, so at % 16384 runs 16383, 0, 1, ...: the first two
        // hits sit on slice edges and later ones drift inward; at alternates odd and even, so high
        // and low halves alternate.
        for (qsizetype at = 16383; at < mixed.size(); at += 16384 * 7 + 1)
            mixed[at] = QChar(at % 2 ? 0xD83D : 0xDE00);
        QTest::newRow("lone halves at many edges") << mixed;
    }
    void utf8SlicesJoinExactly()
    {
        QFETCH(QString, text);
        // The whole text's toUtf8 is the reference, so lone surrogates must come out as that
        // conversion writes them, wherever the slices fall.
        QCOMPARE(Base64EncodeText(text, UTF8), EncodeBase64(text.toUtf8(), 76));
    }

    // A long text is encoded in two halves at once, the second starting
    // where the first half's UTF-8 ends: the middle of a group of three
    // bytes, the end of a line, a pair or a lone surrogate there, all come
    // out as the whole text's Base64.
    void halvesJoinExactly_data()
    {
        QTest::addColumn<QString>("text");
        constexpr qsizetype kLength = 2 * 1024 * 1024 + 2;
        // kMiddle is 1048577, which is 2 more than a multiple of 3, so 0, 1 and 2 added bytes put
        // the middle 2, 0 and 1 bytes into a group of three.
        constexpr qsizetype kMiddle = kLength / 2;
        // Text whose first half ends in `tail` and whose second begins with `head`.
        auto halves = [](const QString &tail, const QString &head) {
            // Pads with 'a' before and 'b' after, so the first half is always kMiddle units and
            // the whole kLength units, whatever tail and head hold.
            return QString(kMiddle - tail.size(), u'a') + tail + head + QString(kLength - kMiddle - head.size(), u'b');
        };
        // ASCII up to the middle is kMiddle bytes; each "é" adds one more.
        for (int more = 0; more < 3; ++more)
            QTest::addRow("%d bytes of a group before the middle", int((kMiddle + more) % 3))
                << halves(QString(more, QChar(0xE9)), QString());
        // kMiddle % 57 is 5, so 52 two-byte characters make the first half 1048629 bytes, 57 ×
        // 18397, ending a 76-character line exactly.
        QTest::newRow("a line's end at the middle") << halves(QString((57 - kMiddle % 57) % 57, QChar(0xE9)), QString());
        // Each kana adds two bytes over an 'a', moving the first half's byte end 2000 past kMiddle
        // without changing its unit count.
        QTest::newRow("kana up to the middle") << halves(QString(1000, u'あ'), QStringLiteral("い"));
        // The high surrogate ends the first half and the low one starts the second, so the pair
        // straddles the split.
        QTest::newRow("a pair across the middle") << halves(QString(QChar(0xD83D)), QString(QChar(0xDE00)));
        QTest::newRow("a pair just before the middle") << halves(QStringLiteral("😀"), QString());
        QTest::newRow("a lone high surrogate before the middle") << halves(QString(QChar(0xD83D)), QString());
        QTest::newRow("a lone low surrogate at the middle") << halves(QString(), QString(QChar(0xDE00)));
        QTest::newRow("Japanese and emoji throughout") << QStringLiteral("日本語😀 text、ｶﾅ\n").repeated(kLength / 12);
    }
    void halvesJoinExactly()
    {
        QFETCH(QString, text);
        QCOMPARE(Base64EncodeText(text, UTF8), EncodeBase64(text.toUtf8(), 76));
    }

    // Found by fuzzing: lone surrogates amid the text, read as UTF-16.
    void fuzzFinding()
    {
        QFile file(QStringLiteral(BENRI_FIXTURES "/fuzz/base64-lone-surrogates.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // The file holds raw UTF-16 units in host byte order, two bytes each; an odd last byte is
        // dropped by the division.
        const QString text(reinterpret_cast<const QChar *>(data.constData()), data.size() / 2);
        QCOMPARE(Base64EncodeText(text, UTF8), EncodeBase64(text.toUtf8(), 76));
    }

    void emojiRoundTripsInUtf8()
    {
        const QString text = QStringLiteral("絵文字😀と한국어");
        QCOMPARE(Base64DecodeText(Base64EncodeText(text, UTF8), UTF8), text);
        QCOMPARE(UriDecodeText(UriEncodeText(text, UTF8), UTF8), text);
        // Shift_JIS holds neither the emoji nor Hangul, so both encoders throw.
        QVERIFY_THROWS_EXCEPTION(ToolError, Base64EncodeText(text, SJIS));
        QVERIFY_THROWS_EXCEPTION(ToolError, UriEncodeText(text, SJIS));
    }

    // Read in the other character set: the wrong text, no warning, no crash.
    void wrongRowGivesWrongText()
    {
        // E3 81 pair into U+7E3A and 82 is left as a lone lead at the end.
        QCOMPARE(Base64DecodeText(Base64EncodeText(QStringLiteral("あ"), UTF8), SJIS),
                 QString(QChar(0x7E3A)) + QChar(0xFFFD));
        // The Shift_JIS form is %83e%83X%83g; read as UTF-8 each 83 is a lone continuation byte
        // giving U+FFFD, and the letters stay.
        QCOMPARE(UriDecodeText(UriEncodeText(QStringLiteral("テスト"), SJIS), UTF8),
                 QStringLiteral("\uFFFDe\uFFFDX\uFFFDg"));
    }

    void lenientBase64_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF lines") << "Zm9v\r\nYmFy" << QByteArray("foobar");
        QTest::newRow("blanks and tabs") << " Zm 9v\tYm Fy " << QByteArray("foobar");
        QTest::newRow("no padding, one byte") << "Zg" << QByteArray("f");
        QTest::newRow("no padding, two bytes") << "Zm8" << QByteArray("fo");
        // '-' and '_' decode as '+' and '/' would, so both alphabets give the same bytes.
        QTest::newRow("URL-safe") << "-_-_" << QByteArray::fromHex("fbffbf");
        QTest::newRow("standard of the same") << "+/+/" << QByteArray::fromHex("fbffbf");
        QTest::newRow("JWT header")
            << "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9" << QByteArray("{\"alg\":\"HS256\",\"typ\":\"JWT\"}");
        // Characters outside both alphabets are dropped before grouping.
        QTest::newRow("other characters skipped") << "Zm*9v.Y!m;Fy" << QByteArray("foobar");
        // Padding ends a group and decoding goes on, so joined encodings decode to joined data.
        QTest::newRow("concatenated") << "YQ==YQ==" << QByteArray("aa");
        // "=" ends a group: "Zm" gives "f", then "9v" alone gives one byte.
        QTest::newRow("= in the middle") << "Zm=9v" << QByteArray::fromHex("66f6");
        // One leftover character holds only six bits, too few for a byte, so it yields nothing.
        QTest::newRow("lone character") << "Z" << QByteArray();
        QTest::newRow("only padding") << "====" << QByteArray();
        // No character is in the alphabet, so the result is empty rather than an error.
        QTest::newRow("not Base64 at all") << "あいう" << QByteArray();
    }
    void lenientBase64()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodeBase64(input), bytes);
    }

    // Recorded from Python's urllib.parse.unquote_to_bytes.
    void lenientPercent_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("lone %") << "%" << QByteArray("25");
        // An escape needs two hex digits; otherwise the '%' and what follows are kept as literal
        // bytes.
        QTest::newRow("% and one digit") << "%4" << QByteArray("2534");
        QTest::newRow("%zz") << "%zz" << QByteArray("257a7a");
        // The first '%' cannot start an escape and is kept, then %41 decodes to A.
        QTest::newRow("%%41") << "%%41" << QByteArray("2541");
        QTest::newRow("lower-case hex") << "%e3%81%82" << QByteArray("e38182");
        // '+' stays '+'; it is not read as a blank.
        QTest::newRow("plus stays") << "a+b" << QByteArray("612b62");
        QTest::newRow("truncated character") << "%E3%81" << QByteArray("e381");
        QTest::newRow("trailing %") << "100%" << QByteArray("31303025");
        QTest::newRow("%41%4") << "%41%4" << QByteArray("412534");
        QTest::newRow("Base64 text") << "44GC" << QByteArray("34344743");
        QTest::newRow("NUL") << "%00x" << QByteArray("0078");
        // Characters outside escapes become their UTF-8 bytes.
        QTest::newRow("Japanese as it stands") << "テスト%41" << QByteArray("e38386e382b9e3838841");
    }
    void lenientPercent()
    {
        QFETCH(QString, input);
        QFETCH(QByteArray, hex);
        QCOMPARE(DecodeURLComponent(input).toHex(), hex);
    }

    // Shift_JIS has no yen sign of its own: like browsers, the encoder
    // writes 0x5C, which reads back as the backslash.
    void yenSignBecomesBackslash()
    {
        QCOMPARE(Base64DecodeText(Base64EncodeText(QStringLiteral("¥100"), SJIS), SJIS), QStringLiteral("\\100"));
    }

    // Other characters become their UTF-8 bytes, exactly as the text's own
    // conversion writes them (lone surrogates included).
    void percentDecodingKeepsOtherCharacters()
    {
        QString text = QStringLiteral("aé€😀%41");
        text += QChar(0xD800);
        text += QStringLiteral("z");
        QByteArray expected = text.toUtf8();
        // Only the escape changes between input and expected bytes; the lone high surrogate is
        // expected as whatever toUtf8 writes for it.
        expected.replace("%41", "A");
        QCOMPARE(DecodeURLComponent(text).toHex(), expected.toHex());
    }

    // In Shift_JIS the characters between escapes are text, encoded in the
    // set before the escapes' bytes join them; bytes that make no character
    // become U+FFFD. As Python's urllib.parse.unquote(text,
    // encoding="shift_jis") reads them.
    void percentDecodingInShiftJis_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("あ between escapes") << "あ%82%A0" << "ああ";
        QTest::newRow("あ after escapes") << "%82%A0あ" << "ああ";
        // The trail bytes are the bare letters X and g, which must join the lead bytes from the
        // escapes before decoding.
        QTest::newRow("a trail byte that is a letter") << "テ%83X%83g" << "テスト";
        QTest::newRow("half-width kana and escapes") << "ｱ%B1" << "ｱｱ";
        // A lead before an ASCII byte gives U+FFFD and the blank survives.
        QTest::newRow("a lead byte before a blank") << "%82%20" << "\uFFFD ";
        // FF never starts a character and gives U+FFFD; %41 then decodes alone.
        QTest::newRow("0xFF") << "%FF%41" << "\uFFFDA";
    }
    void percentDecodingInShiftJis()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QCOMPARE(UriDecodeText(input, SJIS), text);
    }

    void characterShiftJisLacksBetweenEscapesIsNamed()
    {
        try {
            (void)UriDecodeText(QStringLiteral("%82%A0😀"), SJIS);
            QFAIL("no error");
        } catch (const ToolError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("U+1F600")), qPrintable(e.message()));
        }
    }

    void percentDecodingBase64TextGivesItBack()
    {
        // With no '%' the text encodes and decodes to itself.
        QCOMPARE(UriDecodeText(QStringLiteral("44GC"), UTF8), QStringLiteral("44GC"));
    }

    // The presses work on the text in pieces, as a control holds it: cut
    // anywhere (inside a surrogate pair, an escape, a Base64 group, a
    // Shift_JIS character), the result is what the whole text gives, and
    // so is the error a character Shift_JIS lacks raises.
    void piecesGiveWhatTheWholeGives_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("largestPiece");
        // Each piece is 1 to largestPiece units long, so 3 cuts nearly everywhere and 150000 makes
        // few, long pieces.
        QTest::newRow("tiny pieces") << 1 << 3;
        QTest::newRow("block-sized pieces") << 2 << 5000;
        QTest::newRow("pieces past a run") << 3 << 150000;
    }
    void piecesGiveWhatTheWholeGives()
    {
        QFETCH(int, seed);
        QFETCH(int, largestPiece);
        QRandomGenerator random{quint32(seed)};
        // Fragments chosen so cuts land inside pairs, complete and partial escapes, Base64 groups,
        // padding, lone surrogates and an encoded-word form.
        static const QString bits[] = {
            QStringLiteral("ascii "), QStringLiteral("日本語"), QStringLiteral("ｶﾅ"), QStringLiteral("😀"),
            QStringLiteral("\r\n"),   QStringLiteral("%41"),    QStringLiteral("%E3%81%82"), QStringLiteral("%4"),
            QStringLiteral("%"),      QStringLiteral("QUJD"),   QStringLiteral("=="), QStringLiteral("-_"),
            QStringLiteral("¥~"),     QString(QChar(0xD800)),   QString(QChar(0xDC00)),
            QStringLiteral(" =?UTF-8?B?44GC?= "),
        };
        // The views refer to text without owning it, so text must outlive the pieces; an empty
        // view is added one time in eight.
        auto cutUp = [&](const QString &text) {
            TextPieces pieces;
            for (qsizetype at = 0; at < text.size();) {
                // bounded(n) is below n, so take is at least 1 and the loop always advances; min
                // keeps the last piece inside the text.
                const qsizetype take = std::min<qsizetype>(text.size() - at, 1 + random.bounded(largestPiece));
                pieces.append(QStringView(text).sliced(at, take));
                if (random.bounded(8) == 0)
                    pieces.append(QStringView()); // an empty one now and then
                at += take;
            }
            return pieces;
        };
        using Whole = QString (*)(const QString &, CharsetChoice);
        using Pieces = void (*)(const TextPieces &, CharsetChoice, const TextOut &);
        // Each pair holds a codec's whole-text and TextPieces overloads, picked out by the two
        // pointer types above.
        const std::pair<Whole, Pieces> codecs[] = {
            {&Base64EncodeText, &Base64EncodeText},
            {&Base64DecodeText, &Base64DecodeText},
            {&UriEncodeText, &UriEncodeText},
            {&UriDecodeText, &UriDecodeText},
        };
        for (int round = 0; round < 12; ++round) {
            QString text;
            // Rounds 0 and 1 have lengths 0 and 300000, so an empty text and a long one are always
            // tried; the rest are random below 20000.
            const int length = round < 2 ? round * 300000 : random.bounded(20000);
            while (text.size() < length)
                text += bits[random.bounded(int(std::size(bits)))];
            // The encoders also meet texts Shift_JIS can hold whole.
            QString sjisable = text;
            sjisable.remove(QStringLiteral("😀")).remove(QChar(0xD800)).remove(QChar(0xDC00));
            for (const auto &[whole, pieces] : codecs) {
                for (const CharsetChoice choice : {UTF8, SJIS}) {
                    // whole(sjisable, choice) runs outside any try, so it must not throw for any
                    // codec or set; its result is fed to the same codec as a third input.
                    for (const QString &input : {text, sjisable, whole(sjisable, choice)}) {
                        QString expected;
                        QString error;
                        try {
                            // Both paths run even when the whole-text call throws, and the
                            // messages must match, so the pieced path must report the same error.
                            expected = whole(input, choice);
                        } catch (const ToolError &e) {
                            error = e.message();
                        }
                        QString got;
                        QString gotError;
                        try {
                            pieces(cutUp(input), choice, [&got](QStringView piece) { got += piece; });
                        } catch (const ToolError &e) {
                            gotError = e.message();
                        }
                        QCOMPARE(gotError, error);
                        if (error.isEmpty()) {
                            // Sizes are compared first so a mismatch on a long string gives a
                            // short failure message.
                            QCOMPARE(got.size(), expected.size());
                            QCOMPARE(got, expected);
                        }
                    }
                }
            }
        }
    }

    // Hostile input: only "no crash, no sanitizer report" is asked, and a
    // text comes back.
    void hostileInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated UTF-8") << QByteArray::fromHex("e3");
        QTest::newRow("truncated Shift_JIS") << QByteArray::fromHex("82");
        QTest::newRow("lone %") << QByteArray("%");
        QTest::newRow("= in the middle") << QByteArray("ab=cd==e=");
        QTest::newRow("NULs") << QByteArray(64, '\0');
        QByteArray random(1 << 20, Qt::Uninitialized);
        QRandomGenerator rng(20261212);
        // size / 4 words of 32 bits fill all 1 MiB exactly.
        rng.fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        QTest::newRow("1 MiB of random bytes") << random;
    }
    void hostileInput()
    {
        QFETCH(QByteArray, bytes);
        // Latin-1 gives one character per byte, while fromUtf8 replaces invalid sequences, so the
        // two views differ.
        const QString asLatin1 = QString::fromLatin1(bytes);
        const QString asUtf8 = QString::fromUtf8(bytes);
        for (const CharsetChoice choice : {UTF8, SJIS}) {
            for (const QString &text : {asLatin1, asUtf8}) {
                (void)Base64DecodeText(text, choice);
                try {
                    (void)UriDecodeText(text, choice);
                } catch (const ToolError &) { // a character Shift_JIS cannot hold, named
                }
            }
            (void)CharsetToText(bytes, choice);
        }
        (void)Base64EncodeText(asUtf8, UTF8);
        (void)UriEncodeText(asUtf8, UTF8);
        // The byte-level pairs must round-trip exactly for any bytes, NULs and random data
        // included.
        QCOMPARE(DecodeBase64(EncodeBase64(bytes, 76)), bytes);
        QCOMPARE(DecodeURLComponent(EncodeURLComponent(bytes)), bytes);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
