/*
 * Checks FindFirstMatch, which returns the whole first match of a pattern in a subject, an empty
 * optional when there is none, and throws ToolError for a rejected pattern or an abandoned search.
 * Expected messages are Japanese text followed by the PCRE2 code and the engine's own wording.
 * engineWords fetches that wording from the installed library, so the tests hold across its
 * releases. The rows also pin the matching rules: characters rather than UTF-16 units, no
 * multiline or dotall, case sensitivity, and lone surrogates.
 */
#include "regex/regex.h"
#include "toolerror.h"

#include <QTest>

// Must come before pcre2.h so that PCRE2_UCHAR is a 16-bit unit, which the cast to QChar in
// engineWords relies on.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace benri;

namespace {

// The engine's own English for an error code, as the installed release words it.
QString engineWords(int code)
{
    PCRE2_UCHAR buffer[256];
    // The size is given in code units, not bytes; a negative result, for an unknown code or a
    // buffer too small, gives a null string.
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof *buffer);
    return length < 0 ? QString() : QString(reinterpret_cast<const QChar *>(buffer), length);
}

} // namespace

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
        // a* matches zero characters at the start: a present but empty match, unlike the null
        // value that means no match.
        QTest::newRow("empty match counts") << "a*" << "bbb" << "";
        QTest::newRow("no match") << "xyz" << "banana" << QString();
        QTest::newRow("needs a character, empty subject") << "." << "" << QString();
        QTest::newRow("case-sensitive") << "A" << "banana" << QString();
        QTest::newRow("greedy") << "a.*a" << "banana" << "anana";
        // Without dotall the dot stops before \n, and without multiline ^ and $ anchor only at the
        // subject's ends.
        QTest::newRow("dot stops at line break") << "b.*" << "ba\nna" << "ba";
        QTest::newRow("$ only at the end") << "a$" << "ba\nna" << "a";
        QTest::newRow("^ only at the start") << "^n" << "ba\nna" << QString();
        QTest::newRow("emoji is one character") << "^.$" << "😀" << "😀";
        // \K drops what came before it from the reported match, so only n is returned.
        QTest::newRow("\\K before the end") << "ba\\Kn" << "banana" << "n";
    }
    void firstMatch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        QFETCH(QString, match);
        const std::optional<QString> found = FindFirstMatch(pattern, subject);
        // has_value is compared separately because QCOMPARE treats null and empty strings as
        // equal.
        QCOMPARE(found.has_value(), !match.isNull());
        if (found) {
            QCOMPARE(*found, match);
            // A present match may be a null string only when an empty match is expected.
            QVERIFY(!found->isNull() || match.isEmpty());
        }
    }

    // Every message is Japanese, with the engine's code and its own words
    // after it for looking up (words that change between its releases); the
    // position counts characters.
    void rejectedPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("code");
        const QString bad = QStringLiteral("正規表現が正しくありません");
        QTest::newRow("open group") << "(" << bad + "（1文字目の後）: 閉じ括弧「)」がありません" << 114;
        QTest::newRow("open class") << "[a" << bad + "（2文字目の後）: 文字クラスを閉じる「]」がありません" << 106;
        QTest::newRow("nothing to repeat") << "*a" << bad + "（先頭）: 繰り返しの指定の前に、繰り返せるものがありません" << 109;
        QTest::newRow("unmatched close") << "a)" << bad + "（1文字目の後）: 対応する開き括弧のない「)」があります" << 122;
        QTest::newRow("trailing backslash") << "ab\\" << bad + "（3文字目の後）: パターンが \\ で終わっています" << 101;
        QTest::newRow("quantifier out of order") << "x{2,1}" << bad + "（5文字目の後）: {} の回数の大小が逆です" << 104;
        QTest::newRow("range out of order") << "[z-a]" << bad + "（3文字目の後）: 文字クラスの範囲の大小が逆です" << 108;
        QTest::newRow("variable lookbehind") << "(?<=a+)b" << bad + "（先頭）: 後読みの長さが一定ではありません" << 125;
        // Positions count characters: 表現( fails after the third, and 😀( after the second even
        // though the emoji is two UTF-16 units.
        QTest::newRow("offset counts characters") << "表現(" << bad + "（3文字目の後）: 閉じ括弧「)」がありません" << 114;
        QTest::newRow("an emoji is one character") << "😀(" << bad + "（2文字目の後）: 閉じ括弧「)」がありません" << 114;
        QTest::newRow("rare mistake, general words") << "(?C256)" << bad + "（6文字目の後）: 書き方に誤りがあります" << 138;
    }
    void rejectedPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        QFETCH(int, code);
        try {
            FindFirstMatch(pattern, QStringLiteral("subject"));
            // Reached only if no exception was thrown.
            QFAIL("no error");
        } catch (const ToolError &e) {
            // Message format: the Japanese text, then the code and the engine's words in brackets.
            QCOMPARE(e.message(), QStringLiteral("%1 [PCRE2 %2: %3]").arg(message).arg(code).arg(engineWords(code)));
        }
    }

    // A search the engine gives up is an error, never "no match".
    void runawaySearchIsAnError()
    {
        // Forty a's then b: (a+)+ has exponentially many ways to split the run before $ fails, so
        // the engine hits its match limit.
        const QString subject = QString(40, u'a') + u'b';
        try {
            FindFirstMatch(QStringLiteral("(a+)+$"), subject);
            QFAIL("no error");
        } catch (const ToolError &e) {
            QCOMPARE(e.message(), QStringLiteral("正規表現の検索を最後まで行えませんでした: 試す組み合わせが多すぎます [PCRE2 %1: %2]")
                                      .arg(PCRE2_ERROR_MATCHLIMIT)
                                      .arg(engineWords(PCRE2_ERROR_MATCHLIMIT)));
        }
    }

    // A lone surrogate (invalid UTF-16) in the subject never matches and
    // does not stop the search.
    void invalidUtf16Subject()
    {
        // 0xD800 is a high surrogate with no low surrogate after it.
        const QString subject = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("bc");
        // The surrogate counts as no character: b. still finds bc after it, a.b cannot use it as
        // the dot, and a lone low surrogate matches nothing.
        QCOMPARE(FindFirstMatch(QStringLiteral("b."), subject), QStringLiteral("bc"));
        QCOMPARE(FindFirstMatch(QStringLiteral("a.b"), subject), std::nullopt);
        QCOMPARE(FindFirstMatch(QStringLiteral("^."), QString(QChar(0xDC00))), std::nullopt);
    }

    // Long subjects with a match near the end still match.
    void longSubject()
    {
        // 4 << 20 is 4,194,304 x's before the text to find.
        const QString subject = QString(4 << 20, u'x') + QStringLiteral("needle 2026-12-12");
        QCOMPARE(FindFirstMatch(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"), subject), QStringLiteral("2026-12-12"));
        // The greedy group takes every x, so the match is the whole run plus n.
        QCOMPARE(FindFirstMatch(QStringLiteral("(?:x|y)+n"), subject), QString(4 << 20, u'x') + u'n');
    }
};

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
