/*
 * Checks TextToCharset and CharsetToText for UTF-8 and Shift_JIS: known characters both ways, the
 * whole double-byte table from ShiftJisTable, which code the encoder picks when several decode to
 * one character, how broken byte sequences turn into U+FFFD, and that an unencodable character
 * raises a ToolError naming it. Decoded text is compared as a string of code points built by cps,
 * so a failure prints readable values.
 */
#include "charset/charset.h"
#include "fixtures.h"
#include "toolerror.h"

#include <QTest>

using namespace benri;

namespace {

// Turns text into space-separated code points such as "U+3042 U+0041", each with at least four
// upper-case hex digits; toUcs4 joins a surrogate pair into one entry, so an emoji reads as
// U+1F600. Empty text gives an empty string.
QString cps(const QString &text)
{
    QStringList out;
    for (const char32_t c : text.toUcs4())
        out << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(u' ');
}

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

} // namespace

class TestCharset : public QObject
{
    Q_OBJECT
private slots:
    void knownCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("sjis");
        QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
        QTest::newRow("ASCII") << QStringLiteral("Hello World 123") << QByteArray("Hello World 123")
                               << QByteArray("Hello World 123");
        QTest::newRow("あ") << QStringLiteral("あ") << hex("e38182") << hex("82a0");
        QTest::newRow("full-width A") << QStringLiteral("Ａ") << hex("efbca1") << hex("8260");
        QTest::newRow("テスト") << QStringLiteral("テスト") << hex("e38386e382b9e38388") << hex("836583588367");
        QTest::newRow("half-width katakana") << QStringLiteral("ｱｲｳ") << hex("efbdb1efbdb2efbdb3") << hex("b1b2b3");
        QTest::newRow("NEC row 13") << QStringLiteral("①㈱") << hex("e291a0e388b1") << hex("8740878a");
        QTest::newRow("IBM extension") << QStringLiteral("髙") << hex("e9ab99") << hex("fbfc");
        QTest::newRow("user-defined area") << QString(QChar(0xE000)) << hex("ee8080") << hex("f040");
        // Tab and DEL are single bytes that pass through unchanged in both sets.
        QTest::newRow("control and DEL") << QStringLiteral("\t\x7f") << hex("097f") << hex("097f");
    }
    void knownCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, sjis);
        // Every row is checked in both directions, so each must round-trip exactly.
        QCOMPARE(TextToCharset(text, CharsetChoice::UTF8), utf8);
        QCOMPARE(TextToCharset(text, CharsetChoice::ShiftJIS), sjis);
        QCOMPARE(CharsetToText(utf8, CharsetChoice::UTF8), text);
        QCOMPARE(CharsetToText(sjis, CharsetChoice::ShiftJIS), text);
    }

    // The whole double-byte table, both ways. Where the recorded decoder
    // found no character it gave U+FFFD; a browser then reads an ASCII
    // trail byte again on its own (WHATWG Encoding Standard), which the
    // recording tool does not do, so that byte is expected after U+FFFD.
    void shiftJisTableBothWays()
    {
        const QList<ShiftJisRow> rows = ShiftJisTable();
        // One row per lead and trail pair: 60 lead bytes times 189 trail bytes (0x40 to 0xFC); a
        // short or missing fixture fails here.
        QCOMPARE(rows.size(), 60 * 189);
        int mapped = 0;
        for (const ShiftJisRow &row : rows) {
            const QString decoded = CharsetToText(row.bytes, CharsetChoice::ShiftJIS);
            const auto trail = static_cast<unsigned char>(row.bytes[1]);
            QString expected = row.expected;
            // A recorded U+FFFD row is cut to U+FFFD alone and, when the trail byte is ASCII, that
            // byte is appended: trail 0x7F expects "U+FFFD U+007F".
            if (expected.startsWith(QLatin1String("U+FFFD"))) {
                expected = QStringLiteral("U+FFFD");
                if (trail < 0x80)
                    expected += QStringLiteral(" U+%1").arg(uint(trail), 4, 16, QLatin1Char('0')).toUpper();
            }
            QVERIFY2(cps(decoded) == expected,
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(QString::fromLatin1(row.bytes.toHex()), cps(decoded), expected)));
            // Unmapped pairs stop here; only pairs that decode to a character are re-encoded.
            if (expected == QLatin1String("U+FFFD") || expected.startsWith(QLatin1String("U+FFFD ")))
                continue;
            ++mapped;
            // Every decoded character encodes, to a code that decodes to it.
            const QByteArray again = TextToCharset(decoded, CharsetChoice::ShiftJIS);
            QCOMPARE(CharsetToText(again, CharsetChoice::ShiftJIS), decoded);
            // Duplicates are written as browsers write them: NEC row 13
            // before the IBM rows, the IBM rows before NEC's copies of them.
            const auto lead = static_cast<unsigned char>(row.bytes[0]);
            const auto againLead = static_cast<unsigned char>(again[0]);
            // QByteArray's <= compares byte by byte, so for rows outside leads ED and EE the
            // re-encoded code must be the same or earlier, e.g. an IBM code for a character NEC
            // row 13 also holds must come back as the lower 87 code.
            const bool ok = (lead == 0xED || lead == 0xEE) ? againLead != 0xED && againLead != 0xEE
                                                           : again <= row.bytes;
            QVERIFY2(ok, qPrintable(QString::fromLatin1(row.bytes.toHex() + " -> " + again.toHex())));
        }
        // Guards against a decoder giving U+FFFD for most of the table, which the loop alone would
        // accept.
        QVERIFY(mapped > 9000);
    }

    void browserEncoderChoices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sjis");
        // WAVE DASH and FULLWIDTH TILDE both encode to 8160, so decoding 8160 can return at most
        // one of them.
        QTest::newRow("WAVE DASH") << QString(QChar(0x301C)) << hex("8160");
        QTest::newRow("FULLWIDTH TILDE") << QString(QChar(0xFF5E)) << hex("8160");
        // EM DASH, as nkf and other systems read JIS's dash.
        QTest::newRow("EM DASH") << QString(QChar(0x2014)) << hex("815c");
        QTest::newRow("MINUS SIGN") << QString(QChar(0x2212)) << hex("817c");
        QTest::newRow("FULLWIDTH HYPHEN-MINUS") << QString(QChar(0xFF0D)) << hex("817c");
        // YEN SIGN and OVERLINE fall back to the ASCII bytes 5C and 7E rather than raising an
        // error.
        QTest::newRow("YEN SIGN") << QString(QChar(0x00A5)) << hex("5c");
        QTest::newRow("OVERLINE") << QString(QChar(0x203E)) << hex("7e");
        QTest::newRow("髙 from both codes") << QString(QChar(0x9AD9)) << hex("fbfc");
        QTest::newRow("ⅰ small roman one") << QString(QChar(0x2170)) << hex("fa40");
        // Unlike the small numeral above it, this one takes the NEC row 13 code, not an IBM one.
        QTest::newRow("Ⅰ roman one, NEC row 13") << QString(QChar(0x2160)) << hex("8754");
        QTest::newRow("¬ NOT SIGN, JIS row") << QString(QChar(0xFFE2)) << hex("81ca");
        QTest::newRow("∵ BECAUSE, JIS row") << QString(QChar(0x2235)) << hex("81e6");
        // Decoding 80 gives U+0080 in shiftJisSingleBytes, so this character round-trips as one
        // byte.
        QTest::newRow("U+0080") << QString(QChar(0x80)) << hex("80");
    }
    void browserEncoderChoices()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, sjis);
        // Compared as hex so a failure prints readable bytes.
        QCOMPARE(TextToCharset(text, CharsetChoice::ShiftJIS).toHex(), sjis.toHex());
    }

    // Single bytes and broken sequences, read as the WHATWG Shift_JIS
    // decoder reads them.
    void shiftJisSingleBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0x80") << hex("80") << "U+0080";
        QTest::newRow("0xA0") << hex("a0") << "U+FFFD";
        QTest::newRow("0xA1 and 0xDF") << hex("a1df") << "U+FF61 U+FF9F";
        // FD to FF can never start a character, so each gives its own U+FFFD.
        QTest::newRow("0xFD-0xFF") << hex("fdfeff") << "U+FFFD U+FFFD U+FFFD";
        QTest::newRow("lead at the end") << hex("4182") << "U+0041 U+FFFD";
        // The ASCII trail cannot pair with the lead, so it is not swallowed: it is read again as
        // itself.
        QTest::newRow("lead then ASCII out of range") << hex("8220") << "U+FFFD U+0020";
        // A non-ASCII bad trail is consumed with its lead, so one U+FFFD comes before the A.
        QTest::newRow("lead then bad high byte") << hex("82fd41") << "U+FFFD U+0041";
        QTest::newRow("あ then a lone lead") << hex("82a082") << "U+3042 U+FFFD";
        QTest::newRow("NUL") << hex("00") << "U+0000";
        // E3 81 pair into one character, leaving 82 as a lone lead at the end.
        QTest::newRow("UTF-8 あ read as Shift_JIS") << hex("e38182") << "U+7E3A U+FFFD";
    }
    void shiftJisSingleBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(cps(CharsetToText(bytes, CharsetChoice::ShiftJIS)), expected);
    }

    // Invalid UTF-8 becomes U+FFFD as browsers decode it (recorded from
    // TextDecoder('utf-8')).
    void utf8AsBrowsersRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A well-begun but cut-off sequence gives a single U+FFFD for the whole prefix.
        QTest::newRow("truncated") << hex("e381") << "U+FFFD";
        QTest::newRow("truncated then ASCII") << hex("e38141") << "U+FFFD U+0041";
        // C0 can never start a valid sequence, so each byte is replaced on its own: two U+FFFD,
        // not one.
        QTest::newRow("overlong slash") << hex("c0af") << "U+FFFD U+FFFD";
        // A0 after ED would make a surrogate, so ED stops there and all three bytes are replaced
        // one by one.
        QTest::newRow("surrogate") << hex("eda080") << "U+FFFD U+FFFD U+FFFD";
        QTest::newRow("above U+10FFFF") << hex("f4908080") << "U+FFFD U+FFFD U+FFFD U+FFFD";
        QTest::newRow("lone continuation") << hex("80") << "U+FFFD";
        QTest::newRow("0xFF") << hex("ff") << "U+FFFD";
        QTest::newRow("Shift_JIS あ read as UTF-8") << hex("e3818282a0") << "U+3042 U+FFFD U+FFFD";
        QTest::newRow("emoji") << hex("f09f9880") << "U+1F600";
        QTest::newRow("truncated emoji") << hex("f09f98") << "U+FFFD";
        QTest::newRow("overlong three bytes") << hex("e08080") << "U+FFFD U+FFFD U+FFFD";
        // C3 needs a continuation byte and '(' is not one, so only C3 becomes U+FFFD and '(' is
        // kept.
        QTest::newRow("bad continuation") << hex("41c32842") << "U+0041 U+FFFD U+0028 U+0042";
        QTest::newRow("five-byte form") << hex("f888808080") << "U+FFFD U+FFFD U+FFFD U+FFFD U+FFFD";
        // 83 is a lone continuation byte each time, so it becomes U+FFFD while the ASCII letters
        // survive.
        QTest::newRow("Shift_JIS テスト read as UTF-8") << hex("83658358")
                                                        << "U+FFFD U+0065 U+FFFD U+0058";
    }
    void utf8AsBrowsersRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(cps(CharsetToText(bytes, CharsetChoice::UTF8)), expected);
    }

    void unencodableCharacterIsAnError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        // The first character encodes, so the error must name the emoji after it, not the start of
        // the text.
        QTest::newRow("emoji") << QStringLiteral("あ😀") << QStringLiteral("U+1F600");
        QTest::newRow("Hangul") << QStringLiteral("한국") << QStringLiteral("U+D55C");
        QTest::newRow("e acute") << QStringLiteral("café") << QStringLiteral("U+00E9");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("U+D800");
    }
    void unencodableCharacterIsAnError()
    {
        QFETCH(QString, text);
        QFETCH(QString, named);
        // Only a ToolError passes: a normal return reaches QFAIL, and any other exception escapes
        // the test and fails it.
        try {
            TextToCharset(text, CharsetChoice::ShiftJIS);
            QFAIL("no error");
        } catch (const ToolError &e) {
            // Both checks use contains, so the wording around the code point and the set's name
            // may change freely.
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("Shift_JIS")));
        }
    }
};

QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
