// Where the text stops, asked around a position, against the toolkit's own
// finders run over the whole text.
#include "textstops.h"

#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

TextBuffer bufferOf(const QString &text)
{
    TextBuffer buffer;
    buffer.setText(text);
    return buffer;
}

// Long enough that the blocks and the windows looked at are cut inside it.
QString mixed()
{
    QString text;
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral("cafe\u0301 👨\u200d👩\u200d👧 🇯🇵 ");
        text += QStringLiteral("مرحبا بالعالم 日本語の文章。");
        text += i % 7 == 0 ? QStringLiteral("\r\n") : QStringLiteral("ab\u2028");
        text += QString(i % 50, u'x');
    }
    return text;
}

} // namespace

class TestTextStops : public QObject
{
    Q_OBJECT

private slots:
    // Every position's grapheme answers, as a finder over the whole text
    // gives them; a CRLF is one grapheme.
    void graphemesAsTheWholeText()
    {
        const QString text = mixed();
        const TextBuffer buffer = bufferOf(text);
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at <= text.size(); at += 1) {
            whole.setPosition(at);
            QCOMPARE(TextStops::IsGraphemeBoundary(buffer, at), whole.isAtBoundary());
            if (at < text.size()) {
                whole.setPosition(at);
                QCOMPARE(TextStops::NextGrapheme(buffer, at), whole.toNextBoundary());
            }
            if (at > 0) {
                whole.setPosition(at);
                QCOMPARE(TextStops::PreviousGrapheme(buffer, at), whole.toPreviousBoundary());
            }
        }
        const TextBuffer crlf = bufferOf(QStringLiteral("a\r\nb"));
        QCOMPARE(TextStops::NextGrapheme(crlf, 1), 3);
        QCOMPARE(TextStops::PreviousGrapheme(crlf, 3), 1);
        QCOMPARE(TextStops::GraphemeStart(crlf, 2), 1);
    }

    // Graphemes longer than anything looked at around a position at first:
    // combining marks on one letter, a chain of emoji joined without end,
    // a run of flags whose pairs are counted from its start, Hangul jamo.
    // Every position answers as a finder over the whole text answers.
    void longGraphemesAsTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
        QStringList families(15, family);
        QTest::newRow("e with 128 marks") << QStringLiteral("ab e") + QString(128, QChar(0x301)) + QStringLiteral("x");
        QTest::newRow("e with 200 marks") << QStringLiteral("e") + QString(200, QChar(0x301)) + QStringLiteral("x y");
        QTest::newRow("179-unit ZWJ chain") << QStringLiteral("I ❤ ") + families.join(QChar(0x200d)) + QStringLiteral("z");
        QTest::newRow("ZWJ chain at the end") << QStringLiteral("I ❤ ") + families.join(QChar(0x200d));
        QTest::newRow("301 regional indicators") << QStringLiteral("x") + QStringLiteral("🇯").repeated(301) + QStringLiteral("y");
        QTest::newRow("thumbs with 200 skin tones") << QStringLiteral("a👍") + QStringLiteral("🏽").repeated(200) + QStringLiteral("b");
        QTest::newRow("300 leading jamo") << QString(300, QChar(0x1100)) + QStringLiteral("\u1161\u11a8x");
        QTest::newRow("halfwidth voiced marks") << QStringLiteral("ｶ") + QString(300, QChar(0xff9e)) + QStringLiteral("ｷ");
        QTest::newRow("marks after a line break") << QStringLiteral("a\r\n") + QString(200, QChar(0x301));
        QTest::newRow("conjuncts") << QStringLiteral("\u0915\u094d").repeated(100) + QStringLiteral("\u0937 x");
        QTest::newRow("marks alone") << QString(300, QChar(0x301));
    }
    void longGraphemesAsTheWholeText()
    {
        QFETCH(QString, text);
        const TextBuffer buffer = bufferOf(text);
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = 0; at <= text.size(); ++at) {
            whole.setPosition(at);
            const bool boundary = whole.isAtBoundary();
            QVERIFY2(TextStops::IsGraphemeBoundary(buffer, at) == boundary, qPrintable(QString::number(at)));
            const qsizetype previous = at == 0 ? 0 : whole.toPreviousBoundary();
            whole.setPosition(at);
            QCOMPARE(TextStops::GraphemeStart(buffer, at), boundary ? at : previous);
            QCOMPARE(TextStops::PreviousGrapheme(buffer, at), previous);
            whole.setPosition(at);
            QCOMPARE(TextStops::NextGrapheme(buffer, at), at == text.size() ? at : whole.toNextBoundary());
        }
    }

    // A stretch ends where a line may wrap, or inside a long token at a
    // grapheme boundary: never inside a word, an Arabic word, an accented
    // letter or an emoji sequence.
    void stretchesEndWhereALineMayWrap()
    {
        const QString text = mixed() + LongRun();
        const TextBuffer buffer = bufferOf(text);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0;
        int cuts = 0;
        while (start < text.size()) {
            const qsizetype end = TextStops::StretchEnd(buffer, start, std::min(text.size(), start + 2048));
            QVERIFY(end > start);
            lines.setPosition(end);
            graphemes.setPosition(end);
            const bool inRun = end > mixed().size();
            QVERIFY2(inRun ? graphemes.isAtBoundary() : lines.isAtBoundary(), qPrintable(QString::number(end)));
            start = end;
            ++cuts;
        }
        QVERIFY(cuts > text.size() / 2048);
    }

    // Word moves as the toolkit's text layout makes them over the whole text.
    void wordsAsTheWholeText()
    {
        const QString text = mixed().left(3000);
        const TextBuffer buffer = bufferOf(text);
        const QTextLayout whole(text);
        for (int at = 0; at < text.size(); at += 7) {
            QCOMPARE(TextStops::WordForward(buffer, at, text.size()), whole.nextCursorPosition(at, QTextLayout::SkipWords));
            QCOMPARE(TextStops::WordBackward(buffer, at, 0), whole.previousCursorPosition(at, QTextLayout::SkipWords));
        }
    }

    void direction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("Latin") << "abc" << Qt::LeftToRight;
        QTest::newRow("Arabic") << "مرحبا abc" << Qt::RightToLeft;
        QTest::newRow("Hebrew after digits") << "123 שלום" << Qt::RightToLeft;
        QTest::newRow("digits only") << "123" << Qt::LeftToRight;
        QTest::newRow("Japanese") << "日本語" << Qt::LeftToRight;
    }
    void direction()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QCOMPARE(TextStops::Direction(bufferOf(text), 0, text.size()), direction);
        QCOMPARE(text.isRightToLeft(), direction == Qt::RightToLeft);
    }

private:
    static QString LongRun() { return QStringLiteral("%E3%81%82").repeated(1000); }
};

QTEST_GUILESS_MAIN(TestTextStops)
#include "tst_textstops.moc"
