// EUC-JP and ISO-2022-JP against the outside converters recorded in
// fixtures/jis-x-0208.txt (browsers' TextDecoder, iconv, nkf) and against
// iconv and nkf reading ours, and the guess against nkf -g
// (fixtures/guess-corpus.txt).
#include "charset/eucjp.h"
#include "charset/guess.h"
#include "charset/iso2022jp.h"
#include "charset/shiftjis.h"
#include "fixtures.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <optional>

using namespace benri;

namespace {

const QByteArray kToJis = "\x1b$B";
const QByteArray kToAscii = "\x1b(B";

struct JisReference
{
    QStringList rows;            // row 1 to 94, U+FFFD where TextDecoder finds nothing
    QStringList jis0212;         // the same of JIS X 0212
    QList<QStringList> lines;    // every other line, split at spaces
};

JisReference jisReference()
{
    QFile file(QStringLiteral(BENRI_FIXTURES "/jis-x-0208.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    JisReference reference;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (line.startsWith(QLatin1String("row ")))
            reference.rows.append(line.mid(7));
        else if (line.startsWith(QLatin1String("jis0212 ")))
            reference.jis0212.append(line.mid(11));
        else if (!line.startsWith(u'#'))
            reference.lines.append(line.split(u' '));
    }
    return reference;
}

QList<QStringList> linesOf(const JisReference &reference, const QString &kind)
{
    QList<QStringList> out;
    for (const QStringList &line : reference.lines)
        if (line[0] == kind)
            out.append(line);
    return out;
}

QString cps(const QString &text)
{
    QStringList out;
    for (const char32_t c : text.toUcs4())
        out << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(u' ');
}

QString character(const QString &codePoint)
{
    const char32_t c = codePoint.mid(2).toUInt(nullptr, 16);
    return QString::fromUcs4(&c, 1);
}

// Decodes with a decoder fed in two pieces, cut at `cut`.
template <typename Decoder>
QString decode(const QByteArray &bytes, qsizetype cut = 0)
{
    Decoder decoder;
    std::string out(Decoder::Room(std::size_t(bytes.size())) * 2, '\0');
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    char *o = decoder.Decode(p, p + cut, out.data());
    o = decoder.Decode(p + cut, p + bytes.size(), o);
    o = decoder.Finish(o);
    return QString::fromUtf8(out.data(), o - out.data());
}

QString decodeEuc(const QByteArray &bytes, qsizetype cut = 0) { return decode<eucjp::Decoder>(bytes, cut); }
QString decodeIso(const QByteArray &bytes, qsizetype cut = 0) { return decode<iso2022jp::Decoder>(bytes, cut); }

// The bytes of `text`, or nothing when a character does not fit.
std::optional<QByteArray> encodeEuc(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out(utf8.size(), Qt::Uninitialized);
    char *o = out.data();
    char32_t bad = 0;
    if (eucjp::FromUtf8(utf8.constData(), utf8.constData() + utf8.size(), o, &bad) != utf8.constData() + utf8.size())
        return std::nullopt;
    out.truncate(o - out.constData());
    return out;
}

std::optional<QByteArray> encodeIso(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out(utf8.size() * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    char32_t bad = 0;
    iso2022jp::Encoder encoder;
    if (encoder.FromUtf8(utf8.constData(), utf8.constData() + utf8.size(), o, &bad) != utf8.constData() + utf8.size())
        return std::nullopt;
    encoder.Finish(o);
    out.truncate(o - out.constData());
    return out;
}

QByteArray pair(int first, int second)
{
    QByteArray bytes(2, Qt::Uninitialized);
    bytes[0] = char(first);
    bytes[1] = char(second);
    return bytes;
}

QByteArray eucCell(int row, int cell)
{
    return pair(0xA0 + row, 0xA0 + cell);
}

QByteArray jisCell(const QByteArray &euc)
{
    return kToJis + pair(euc[0] & 0x7F, euc[1] & 0x7F) + kToAscii;
}

// "U+XXXX+U+YYYY" as cps() writes it.
QString spaced(const QString &joined)
{
    return QString(joined).replace(QStringLiteral("+U+"), QStringLiteral(" U+"));
}

// How a reference's reading of a cell may differ from browsers', and why.
// The JIS X 0208 forms other converters give for characters that browsers
// (and code page 932) read otherwise: browsers' character, theirs.
const QHash<char32_t, char32_t> kOtherForms = {
    {0xFF5E, 0x301C}, // FULLWIDTH TILDE: WAVE DASH
    {0x2225, 0x2016}, // PARALLEL TO: DOUBLE VERTICAL LINE
    {0xFF0D, 0x2212}, // FULLWIDTH HYPHEN-MINUS: MINUS SIGN
    {0xFFE0, 0x00A2}, // FULLWIDTH CENT SIGN: CENT SIGN
    {0xFFE1, 0x00A3}, // FULLWIDTH POUND SIGN: POUND SIGN
    {0xFFE2, 0x00AC}, // FULLWIDTH NOT SIGN: NOT SIGN
    {0x2015, 0x2014}, // HORIZONTAL BAR: EM DASH (nkf)
    {0xFFE3, 0x203E}, // FULLWIDTH MACRON: OVERLINE (nkf)
    {0xFFE5, 0x00A5}, // FULLWIDTH YEN SIGN: YEN SIGN (nkf)
    {0xFFE4, 0x00A6}, // FULLWIDTH BROKEN BAR: BROKEN BAR (nkf, in NEC's copy of IBM's rows)
};

// NEC's row 13 and NEC's copy of IBM's rows (89 to 92), which iconv's
// EUC-JP and ISO-2022-JP lack and nkf reads only in part.
bool vendorRow(int row) { return row == 13 || (row >= 89 && row <= 92); }
// Rows nkf fills beyond JIS X 0208 (from JIS X 0213 and Apple's sets).
bool nkfOwnRow(int row) { return (row >= 9 && row <= 15) || row == 85; }

} // namespace

class TestJis : public QObject
{
    Q_OBJECT
private slots:
    // Every cell of all 94 rows, read in EUC-JP and in ISO-2022-JP (each
    // cut at every place), as browsers read them.
    void tableAsBrowsersRead()
    {
        const JisReference reference = jisReference();
        QCOMPARE(reference.rows.size(), 94);
        int mapped = 0;
        for (int row = 1; row <= 94; ++row) {
            const QString cells = reference.rows[row - 1];
            QCOMPARE(cells.size(), 94);
            for (int cell = 1; cell <= 94; ++cell) {
                const QString expected = cells.mid(cell - 1, 1);
                const QByteArray euc = eucCell(row, cell);
                const QByteArray jis = jisCell(euc);
                for (qsizetype cut = 0; cut <= euc.size(); ++cut)
                    QVERIFY2(decodeEuc(euc, cut) == expected, qPrintable(euc.toHex() + " " + cps(decodeEuc(euc, cut))));
                for (qsizetype cut = 0; cut <= jis.size(); ++cut)
                    QVERIFY2(decodeIso(jis, cut) == expected, qPrintable(jis.toHex() + " " + cps(decodeIso(jis, cut))));
                mapped += expected != QChar(0xFFFD);
            }
        }
        QVERIFY(mapped > 7000);
    }

    // JIS X 0212 after 0x8F, read as TextDecoder reads it but for row 83,
    // where Node's decoder has IBM's characters (as EUC-JP-MS places them)
    // and the Encoding Standard has none.
    void jis0212AsBrowsersRead()
    {
        const JisReference reference = jisReference();
        QCOMPARE(reference.jis0212.size(), 94);
        int mapped = 0;
        for (int row = 1; row <= 94; ++row) {
            const QString cells = reference.jis0212[row - 1];
            QCOMPARE(cells.size(), 94);
            for (int cell = 1; cell <= 94; ++cell) {
                const QString expected = row == 83 ? QString(QChar(0xFFFD)) : cells.mid(cell - 1, 1);
                const QByteArray bytes = "\x8f" + eucCell(row, cell);
                for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
                    QVERIFY2(decodeEuc(bytes, cut) == expected, qPrintable(bytes.toHex() + " " + cps(decodeEuc(bytes, cut))));
                mapped += expected != QChar(0xFFFD);
            }
        }
        QVERIFY(mapped > 6000);
        QVERIFY(reference.jis0212[82].count(QChar(0xFFFD)) < 94); // Node's own row is still there
    }

    // Each character of the table is written as the first cell that holds
    // it, as browsers write it.
    void tableWrittenAsBrowsersWrite()
    {
        const JisReference reference = jisReference();
        QSet<QString> seen;
        for (int row = 1; row <= 94; ++row) {
            for (int cell = 1; cell <= 94; ++cell) {
                const QString c = reference.rows[row - 1].mid(cell - 1, 1);
                if (c == QChar(0xFFFD) || seen.contains(c))
                    continue;
                seen.insert(c);
                const QByteArray euc = eucCell(row, cell);
                QCOMPARE(encodeEuc(c).value_or("none").toHex(), euc.toHex());
                QCOMPARE(encodeIso(c).value_or("none").toHex(), jisCell(euc).toHex());
            }
        }
        QVERIFY(seen.size() > 6800);
    }

    // iconv and nkf read the table as browsers do but for the vendor rows
    // and a few characters they read in other forms; written in those
    // forms, such text goes back to the same bytes.
    void otherReadersDifferOnlyAsKnown()
    {
        const JisReference reference = jisReference();
        const QList<QStringList> differences = linesOf(reference, QStringLiteral("decode"));
        QVERIFY(!differences.isEmpty());
        QSet<QString> refs;
        for (const QStringList &line : differences) {
            const QString &ref = line[1];
            refs.insert(ref);
            const QByteArray euc = QByteArray::fromHex(line[2].toLatin1());
            const int row = static_cast<unsigned char>(euc[0]) - 0xA0;
            const int cell = static_cast<unsigned char>(euc[1]) - 0xA0;
            const QString ours = reference.rows[row - 1].mid(cell - 1, 1);
            const QString what = line.join(u' ');
            if (line[3] == QLatin1String("none")) {
                QVERIFY2(vendorRow(row), qPrintable(what));
                continue;
            }
            QCOMPARE(line.size(), 4);
            if (ours == QChar(0xFFFD)) {
                QVERIFY2(ref.startsWith(QLatin1String("nkf")) && (nkfOwnRow(row) || vendorRow(row)), qPrintable(what));
                continue;
            }
            const char32_t theirs = character(line[3]).toUcs4()[0];
            QVERIFY2(kOtherForms.value(ours.toUcs4()[0]) == theirs, qPrintable(what));
            // Their form writes back to the cell, but for ¥ and ‾, which
            // have single bytes of their own, and ¦, which JIS X 0208 lacks.
            const QString form = character(line[3]);
            if (theirs == 0xA5 || theirs == 0x203E || theirs == 0xA6)
                continue;
            QCOMPARE(encodeEuc(form).value_or("none").toHex(), euc.toHex());
            QCOMPARE(encodeIso(form).value_or("none").toHex(), jisCell(euc).toHex());
        }
        QCOMPARE(refs.size(), 4);
    }

    // What iconv writes otherwise than browsers: nothing for the vendor rows
    // and for the forms browsers read in place of its own (FULLWIDTH TILDE
    // and its kin), JIS X 0212 where that holds the character too. nkf
    // writes every character of the table as browsers do.
    void otherWritersDifferOnlyAsKnown()
    {
        const JisReference reference = jisReference();
        QHash<QString, int> firstRow;
        for (int row = 1; row <= 94; ++row)
            for (const QChar c : reference.rows[row - 1])
                if (!firstRow.contains(c))
                    firstRow.insert(c, row);
        QSet<char32_t> browserForms;
        for (auto it = kOtherForms.begin(); it != kOtherForms.end(); ++it)
            browserForms.insert(it.key());
        const QList<QStringList> differences = linesOf(reference, QStringLiteral("encode"));
        QVERIFY(!differences.isEmpty());
        for (const QStringList &line : differences) {
            const QString c = character(line[2]);
            const QString what = line.join(u' ');
            if (line[3].startsWith(QLatin1String("8F"))) {
                // iconv writes what JIS X 0212 also holds there; read back, it
                // is the same character.
                QVERIFY2(line[1] == QLatin1String("iconv-euc-jp"), qPrintable(what));
                QVERIFY2(decodeEuc(QByteArray::fromHex(line[3].toLatin1())) == c, qPrintable(what));
                continue;
            }
            QVERIFY2(line[3] == QLatin1String("none"), qPrintable(what));
            QVERIFY2(vendorRow(firstRow.value(c)) || browserForms.contains(c.toUcs4()[0]), qPrintable(what));
        }
    }

    void halfWidthKatakana()
    {
        const JisReference reference = jisReference();
        QHash<QString, QStringList> results;
        for (const QStringList &line : linesOf(reference, QStringLiteral("katakana"))) {
            QCOMPARE(line.size(), 3 + 63);
            results.insert(line[1] + u' ' + line[2], line.mid(3));
        }
        for (int i = 0; i < 63; ++i) {
            const QString kana(QChar(0xFF61 + i));
            // EUC-JP writes them after 0x8E, as iconv does (nkf makes them full-width).
            QCOMPARE(encodeEuc(kana).value_or("none").toHex().toUpper(),
                     results.value(QStringLiteral("encode iconv-euc-jp")).value(i).toLatin1());
            // ISO-2022-JP has none (iconv fails): full-width, as nkf writes
            // each one on its own.
            QCOMPARE(results.value(QStringLiteral("encode iconv-iso-2022-jp")).value(i), QStringLiteral("none"));
            QCOMPARE(encodeIso(kana).value_or("none").toHex().toUpper(),
                     results.value(QStringLiteral("encode nkf-iso-2022-jp")).value(i).toLatin1());
            // Read back as browsers read them.
            const QString euc = cps(decodeEuc(pair(0x8E, 0xA1 + i)));
            QCOMPARE(euc, spaced(results.value(QStringLiteral("decode whatwg-euc-jp")).value(i)));
            QCOMPARE(euc, spaced(results.value(QStringLiteral("decode iconv-euc-jp")).value(i)));
            const QString jis = cps(decodeIso("\x1b(I" + QByteArray(1, char(0x21 + i)) + kToAscii));
            QCOMPARE(jis, spaced(results.value(QStringLiteral("decode whatwg-iso-2022-jp")).value(i)));
        }
    }

    // Broken and cut sequences and escape sequences, as browsers read them,
    // however the bytes are cut. Where Node's TextDecoder (which recorded
    // them) departs from the Encoding Standard, the Standard's reading.
    void brokenInputAsBrowsersRead_data()
    {
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QHash<QString, QString> standard = {
            // 0x8E takes a second byte from 0xA1 to 0xDF only; any other
            // byte but ASCII goes with it, in one error.
            {"EUC-JP 8EE0", "U+FFFD"},
            {"EUC-JP 8EFE", "U+FFFD"},
            // One error for 0x8F and its lead byte; the ASCII byte that
            // broke them is read again.
            {"EUC-JP 8FB041", "U+FFFD U+0041"},
            // 0x80 is no ASCII byte and leads nothing in EUC-JP.
            {"EUC-JP 80", "U+FFFD"},
            // ESC is the error; the bytes after it that make no escape
            // sequence are read again, in the mode there was.
            {"ISO-2022-JP 1B24", "U+FFFD U+0024"},
            {"ISO-2022-JP 1B28", "U+FFFD U+0028"},
            {"ISO-2022-JP 1B2441", "U+FFFD U+0024 U+0041"},
            {"ISO-2022-JP 1B2841", "U+FFFD U+0028 U+0041"},
            // In JIS X 0208 mode a line feed is no lead byte.
            {"ISO-2022-JP 1B2442467C0A1B2842", "U+65E5 U+FFFD"},
        };
        int departures = 0;
        const JisReference reference = jisReference();
        for (const QStringList &line : linesOf(reference, QStringLiteral("case"))) {
            const bool iso = line[1] == QLatin1String("whatwg-iso-2022-jp");
            const QString name = QStringLiteral("%1 %2").arg(iso ? "ISO-2022-JP" : "EUC-JP", line[2]);
            const QString node = line[3] == QLatin1String("none") ? QString() : spaced(line[3]);
            if (standard.contains(name)) {
                ++departures;
                QVERIFY(standard.value(name) != node);
            }
            QTest::addRow("%s", qPrintable(name)) << iso << QByteArray::fromHex(line[2].toLatin1())
                                                  << standard.value(name, node);
        }
        QCOMPARE(departures, standard.size());
    }
    void brokenInputAsBrowsersRead()
    {
        QFETCH(bool, iso);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(cps(iso ? decodeIso(bytes, cut) : decodeEuc(bytes, cut)), expected);
    }

    // Characters outside the table are errors where iconv fails too; ESC,
    // SO and SI are ISO-2022-JP's own and cannot be text there.
    void outsideTheTable()
    {
        const JisReference reference = jisReference();
        const QList<QStringList> lines = linesOf(reference, QStringLiteral("outside"));
        QVERIFY(lines.size() >= 16);
        auto hexOf = [](const std::optional<QByteArray> &bytes) {
            return bytes ? QString::fromLatin1(bytes->toHex().toUpper()) : QStringLiteral("none");
        };
        for (const QStringList &line : lines) {
            const QString c = character(line[2]);
            const QString &theirs = line[3];
            const QString what = line.join(u' ');
            if (line[1].endsWith(QLatin1String("euc-jp"))) {
                if (theirs.startsWith(QLatin1String("8F"))) {
                    // iconv writes JIS X 0212, which EUC-JP reads but browsers
                    // never write.
                    QVERIFY2(hexOf(encodeEuc(c)) == QLatin1String("none"), qPrintable(what));
                    QVERIFY2(decodeEuc(QByteArray::fromHex(theirs.toLatin1())) == c, qPrintable(what));
                } else {
                    QVERIFY2(hexOf(encodeEuc(c)) == theirs, qPrintable(what));
                }
            } else {
                // They write ESC and SO as they stand, which would change the
                // mode of what follows.
                const bool shift = c == u'\x1b' || c == u'\x0e';
                QVERIFY2(shift || theirs == QLatin1String("none"), qPrintable(what));
                QVERIFY2(hexOf(encodeIso(c)) == QLatin1String("none"), qPrintable(what));
            }
        }
        // The error stops before the character: the text up to it is written.
        const QByteArray utf8 = QStringLiteral("日本😀").toUtf8();
        QByteArray out(utf8.size() * 3, '\0');
        char *o = out.data();
        char32_t bad = 0;
        iso2022jp::Encoder encoder;
        QCOMPARE(encoder.FromUtf8(utf8.constData(), utf8.constData() + utf8.size(), o, &bad), utf8.constData() + 6);
        QCOMPARE(bad, char32_t(0x1F600));
        QCOMPARE(QByteArray(out.constData(), o - out.constData()), QByteArray("\x1b$BF|K\\"));
    }

    // iconv and nkf read back what ours writes: mixed text, the modes
    // switched within lines and kept across a line break.
    void outsideReadersReadOurs_data()
    {
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("iconv EUC-JP") << false << QStringList{"iconv", "-f", "EUC-JP", "-t", "UTF-8"};
        QTest::newRow("nkf EUC-JP") << false << QStringList{"nkf", "-E", "-w", "-x"};
        QTest::newRow("iconv ISO-2022-JP") << true << QStringList{"iconv", "-f", "ISO-2022-JP", "-t", "UTF-8"};
        QTest::newRow("nkf ISO-2022-JP") << true << QStringList{"nkf", "-J", "-w"};
    }
    void outsideReadersReadOurs()
    {
        QFETCH(bool, iso);
        QFETCH(QStringList, command);
        QString text = QStringLiteral("件名: 会議の議事録（第3回）、ASCII 123 と「記号」・全角ＡＢＣ\n"
                                      "二行目は ΑΒΓ αβγ АБВ ─│┌ で終わる。\n\nend");
        if (!iso)
            text += QStringLiteral(" 半角ｶﾀｶﾅ");
        const QByteArray bytes = (iso ? encodeIso(text) : encodeEuc(text)).value_or(QByteArray());
        QVERIFY(!bytes.isEmpty());
        QProcess reader;
        reader.start(command.first(), command.mid(1));
        reader.write(bytes);
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), text);
    }

    // The Shift_JIS decoder that mail headers read with, fed in pieces,
    // gives what the whole-text reader gives (checked against browsers in
    // tst_charset) for every two-byte sequence, and counts its U+FFFD.
    void shiftJisDecoderInPieces()
    {
        const QList<ShiftJisRow> rows = ShiftJisTable();
        QVERIFY(rows.size() > 11000);
        for (const ShiftJisRow &row : rows) {
            for (const QByteArray &bytes : {row.bytes, row.bytes + "a", "\x82" + row.bytes}) {
                std::string whole(bytes.size() * 3, '\0');
                whole.resize(shiftjis::ToUtf8(bytes.constData(), bytes.constData() + bytes.size(), whole.data()) - whole.data());
                const QString expected = QString::fromStdString(whole);
                for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
                    QCOMPARE(decode<shiftjis::Decoder>(bytes, cut), expected);
                shiftjis::Decoder decoder;
                std::string out(shiftjis::Decoder::Room(std::size_t(bytes.size())), '\0');
                const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
                decoder.Finish(decoder.Decode(p, p + bytes.size(), out.data()));
                QCOMPARE(qsizetype(decoder.errors()), expected.count(QChar(0xFFFD)));
            }
        }
    }

    // Modes as the WHATWG encoder switches them: ¥ and ‾ in JIS X 0201
    // Roman, which keeps ASCII but "\" and "~"; JIS X 0208; back to ASCII
    // only at the end or before ASCII.
    void isoModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII stays") << "ab" << QByteArray("ab");
        QTest::newRow("kanji then ASCII") << "日a" << QByteArray("\x1b$BF|\x1b(Ba");
        QTest::newRow("yen, ASCII kept in Roman") << "¥a" << QByteArray("\x1b(J\\a\x1b(B");
        QTest::newRow("yen then backslash") << "¥\\" << QByteArray("\x1b(J\\\x1b(B\\");
        QTest::newRow("overline then kanji") << "‾日" << QByteArray("\x1b(J~\x1b$BF|\x1b(B");
        QTest::newRow("minus sign as full-width hyphen-minus") << "\u2212" << QByteArray("\x1b$B!]\x1b(B");
        QTest::newRow("line break inside Japanese") << "日\n本" << QByteArray("\x1b$BF|\x1b(B\n\x1b$BK\\\x1b(B");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void isoModes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encodeIso(text).value_or("none"), bytes);
        // Read back: "\" in Roman is ¥.
        QCOMPARE(decodeIso(bytes), text == QStringLiteral("\u2212") ? QStringLiteral("\uFF0D") : text);
    }

    // The guess agrees with nkf -g on the corpus, but where the bytes are
    // well-formed UTF-8 (which nkf may take for EUC-JP).
    void guessAsNkf()
    {
        QFile file(QStringLiteral(BENRI_FIXTURES "/guess-corpus.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QHash<QString, GuessedCharset> names = {
            {"ASCII", GuessedCharset::Ascii},        {"UTF-8", GuessedCharset::Utf8},
            {"Shift_JIS", GuessedCharset::ShiftJis}, {"CP932", GuessedCharset::ShiftJis},
            {"EUC-JP", GuessedCharset::EucJp},       {"CP51932", GuessedCharset::EucJp},
            {"ISO-2022-JP", GuessedCharset::Iso2022Jp}};
        int rows = 0;
        int differ = 0;
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().trimmed().split(' ');
            if (f.size() != 3)
                continue;
            ++rows;
            const QByteArray bytes = QByteArray::fromHex(f[2]);
            const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
            QVERIFY2(names.contains(QString::fromLatin1(f[0])), f[0].constData());
            const GuessedCharset nkf = names.value(QString::fromLatin1(f[0]));
            const GuessedCharset ours = GuessCharset(view);
            if (ours != nkf) {
                ++differ;
                QVERIFY2(ours == GuessedCharset::Utf8 && QString::fromUtf8(bytes).toUtf8() == bytes,
                         qPrintable(f.join(' ')));
            }
            // Fed a byte at a time, the guess is the same.
            CharsetGuesser guesser;
            for (const char b : bytes)
                guesser.Feed(std::string_view(&b, 1));
            guesser.Finish();
            QCOMPARE(int(guesser.Guess()), int(ours));
        }
        QVERIFY(rows >= 40);
        QVERIFY(differ <= 2);
        QCOMPARE(GuessedCharsetName(GuessedCharset::Iso2022Jp), "ISO-2022-JP");
        QCOMPARE(GuessedCharsetName(GuessedCharset::ShiftJis), "Shift_JIS");
    }

    // The guess settles as soon as one set is left, and reads no more.
    void guessSettles()
    {
        CharsetGuesser guesser;
        const std::string text = "plain ASCII, then Shift_JIS: \x93\xfa\x96\x7b and more";
        const std::size_t taken = guesser.Feed(text);
        QVERIFY(guesser.Settled());
        QCOMPARE(int(guesser.Guess()), int(GuessedCharset::ShiftJis));
        QCOMPARE(taken, text.find('\x93') + 1);
        // Ambiguous bytes are read up to the limit, then the marks decide.
        CharsetGuesser limited;
        const std::string euc(CharsetGuesser::kMostRead + 10, '\xa4');
        QCOMPARE(limited.Feed(euc), std::size_t(CharsetGuesser::kMostRead));
        QVERIFY(limited.Settled());
        QCOMPARE(int(limited.Guess()), int(GuessedCharset::EucJp));
    }
};

QTEST_GUILESS_MAIN(TestJis)
#include "tst_jis.moc"
