#include "regex/regex.h"
#include "toolerror.h"

#include <QTest>

using namespace benri;

class TestRegex : public QObject
{
    Q_OBJECT
private slots:
    void firstMatch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("match"); // null: no match
        QTest::newRow("first of two") << "an" << "banana" << "an";
        QTest::newRow("whole match, not groups") << "([0-9]+)-([0-9]+)" << "tel 03-1234" << "03-1234";
        QTest::newRow("Japanese literal") << "表現" << "正規表現のテスト" << "表現";
        QTest::newRow("dot is one character") << "." << "あいう" << "あ";
        QTest::newRow("counted dots") << "規.." << "正規表現のテスト" << "規表現";
        QTest::newRow("class of kana") << "[ぁ-ん]+" << "漢字ひらがなカタカナ" << "ひらがな";
        QTest::newRow("NOT MATCH as a pattern") << "NOT MATCH" << "it says NOT MATCH here" << "NOT MATCH";
        QTest::newRow("empty match counts") << "a*" << "bbb" << "";
        QTest::newRow("no match") << "xyz" << "banana" << QString();
        QTest::newRow("needs a character, empty subject") << "." << "" << QString();
        QTest::newRow("case-sensitive") << "A" << "banana" << QString();
        QTest::newRow("greedy") << "a.*a" << "banana" << "anana";
        QTest::newRow("dot stops at line break") << "b.*" << "ba\nna" << "ba";
        QTest::newRow("$ only at the end") << "a$" << "ba\nna" << "a";
        QTest::newRow("^ only at the start") << "^n" << "ba\nna" << QString();
        QTest::newRow("emoji is one character") << "^.$" << "😀" << "😀";
        QTest::newRow("\\K before the end") << "ba\\Kn" << "banana" << "n";
    }
    void firstMatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QString, match);
        const std::optional<QString> found = FindFirstMatch(pattern, subject);
        QCOMPARE(found.has_value(), !match.isNull());
        if (found) {
            QCOMPARE(*found, match);
            QVERIFY(!found->isNull() || match.isEmpty());
        }
    }

    void rejectedPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::newRow("open group") << "(" << "missing closing parenthesis at offset 1";
        QTest::newRow("open class") << "[a" << "missing terminating ] for character class at offset 2";
        QTest::newRow("nothing to repeat") << "*a" << "quantifier does not follow a repeatable item at offset 0";
        QTest::newRow("offset counts characters") << "表現(" << "missing closing parenthesis at offset 3";
    }
    void rejectedPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        try {
            FindFirstMatch(pattern, QStringLiteral("subject"));
            QFAIL("no error");
        } catch (const ToolError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // A search the engine gives up is an error, never "no match".
    void runawaySearchIsAnError()
    {
        const QString subject = QString(40, u'a') + u'b';
        try {
            FindFirstMatch(QStringLiteral("(a+)+$"), subject);
            QFAIL("no error");
        } catch (const ToolError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("limit")), qPrintable(e.message()));
        }
    }

    // A lone surrogate (invalid UTF-16) in the subject never matches and
    // does not stop the search.
    void invalidUtf16Subject()
    {
        const QString subject = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bc");
        QCOMPARE(FindFirstMatch(QStringLiteral("b."), subject), QStringLiteral("bc"));
        QCOMPARE(FindFirstMatch(QStringLiteral("a.b"), subject), std::nullopt);
        QCOMPARE(FindFirstMatch(QStringLiteral("^."), QString(QChar(0xDC00))), std::nullopt);
    }

    // Long subjects with a match near the end still match.
    void longSubject()
    {
        const QString subject = QString(4 << 20, u'x') + QStringLiteral("needle 2026-12-12");
        QCOMPARE(FindFirstMatch(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"), subject), QStringLiteral("2026-12-12"));
        QCOMPARE(FindFirstMatch(QStringLiteral("(?:x|y)+n"), subject), QString(4 << 20, u'x') + u'n');
    }
};

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
