/*
 * Checks how password option flags build the pool of characters, how each random draw picks a pool
 * position, how UniformInRange turns 32-bit words into an unbiased value, and the length label
 * text. A scripted RandomSource hands out chosen draws and records each range asked for, so exact
 * passwords and draw counts can be checked; SystemRandom drives the length and distribution
 * checks. The pool keeps a fixed order and holds "@" twice, so "@" should come up twice as often
 * as any other character, which the chi-square check allows for.
 */
#include "password/password.h"

#include <QSet>
#include <QTest>
#include <cmath>
#include <deque>
#include <map>

// Lets PasswordOptions serve as a QTest column type.
Q_DECLARE_METATYPE(benri::PasswordOptions)

using namespace benri;

namespace {

// Returns scripted draws and records the ranges asked for.
class ScriptedRandom : public RandomSource
{
public:
    explicit ScriptedRandom(std::deque<quint32> draws) : m_draws(std::move(draws)) {}
    quint32 Draw(quint32 low, quint32 high) override
    {
        // Each call's range is recorded before a value is chosen, so tests can count draws and
        // check their bounds.
        ranges.append({low, high});
        // Once the script runs out, the low bound is returned, so extra draws pick the first pool
        // position rather than failing.
        const quint32 v = m_draws.empty() ? low : m_draws.front();
        if (!m_draws.empty())
            m_draws.pop_front();
        return v;
    }
    QList<QPair<quint32, quint32>> ranges;

private:
    std::deque<quint32> m_draws;
};

// The argument order (upper, lower, numbre, kigou, except) is what every row below relies on.
PasswordOptions opts(bool upper, bool lower, bool numbre, bool kigou, bool except)
{
    PasswordOptions o;
    o.upper = upper;
    o.lower = lower;
    o.numbre = numbre;
    o.kigou = kigou;
    o.except = except;
    return o;
}

// Upper critical value of the chi-square distribution for `df` degrees of
// freedom at the tail probability whose normal quantile is z
// (Wilson-Hilferty approximation, accurate to well under 1% here).
double chiSquareCritical(int df, double z)
{
    // For df = 79 and z = 4.753: a ≈ 0.002813, √a ≈ 0.05304, and 79 × (1 − 0.002813 + 0.2521)³ ≈
    // 79 × 1.950 ≈ 154.
    const double a = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - a + z * std::sqrt(a), 3);
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT
private slots:
    void pool_data()
    {
        QTest::addColumn<PasswordOptions>("options");
        QTest::addColumn<QString>("pool");
        QTest::newRow("after opening: upper, lower, digits")
            << opts(true, true, true, false, false)
            << "2345689710adefghmnrtybcilkjvwxozpqsABCDEFGHJLMNQRTYIVWXOZPKS";
        QTest::newRow("everything") << opts(true, true, true, true, false)
                                    << "2345689710adefghmnrtybcilkjvwxozpqsABCDEFGHJLMNQRTYIVWXOZPKS"
                                       "()=-_:;@{}[]|@!#$%&.,";
        QTest::newRow("everything, confusables left out")
            << opts(true, true, true, true, true) << "2345689adefghmnrtyABCDEFGHJLMNQRTY()=-_:;@{}[]|@!#$%&.,";
        QTest::newRow("digits, confusables left out") << opts(false, false, true, false, true) << "2345689";
        QTest::newRow("symbols, confusables left out")
            << opts(false, false, false, true, true) << "()=-_:;@{}[]|@!#$%&.,";
        QTest::newRow("lower only") << opts(false, true, false, false, false) << "adefghmnrtybcilkjvwxozpqs";
        QTest::newRow("upper only, confusables left out")
            << opts(true, false, false, false, true) << "ABCDEFGHJLMNQRTY";
        QTest::newRow("nothing") << opts(false, false, false, false, false) << "";
        // except removes characters but adds none, so on its own it leaves the pool empty.
        QTest::newRow("nothing but except") << opts(false, false, false, false, true) << "";
    }
    void pool()
    {
        QFETCH(PasswordOptions, options);
        QFETCH(QString, pool);
        QCOMPARE(BuildPasswordPool(options), pool);
    }

    void poolSizes()
    {
        // 81 is 10 digits + 25 lower-case + 25 upper-case + 21 symbols; with except it is 7 + 11 +
        // 16 + 21 = 55.
        QCOMPARE(BuildPasswordPool(opts(true, true, true, true, false)).size(), 81);
        QCOMPARE(BuildPasswordPool(opts(true, true, true, true, true)).size(), 55);
        QCOMPARE(BuildPasswordPool(opts(true, true, true, false, false)).size(), 60);
        const QString all = BuildPasswordPool(opts(true, true, true, true, false));
        QVERIFY(!all.contains(u'u'));
        QVERIFY(!all.contains(u'U'));
        QCOMPARE(all.count(u'@'), 2);
        // 81 entries but 80 distinct characters, because "@" appears twice.
        QCOMPARE(QSet<QChar>(all.begin(), all.end()).size(), 80);
    }

    // The k-th draw selects the k-th character of the pool, counting from 1.
    void drawsSelectPoolPositions()
    {
        // Draws 1, 60, 11 and 10 pick "2", "S" (the last of 60), "a" and "0".
        ScriptedRandom r({1, 60, 11, 10});
        const QString password = GeneratePassword(opts(true, true, true, false, false), 4, r);
        QCOMPARE(password, QStringLiteral("2Sa0"));
        // One draw per character, each over the inclusive range from 1 to the pool size.
        QCOMPARE(r.ranges.size(), 4);
        for (const auto &range : r.ranges)
            QCOMPARE(range, qMakePair(quint32(1), quint32(60)));
    }

    void emptyPoolDrawsNothing()
    {
        ScriptedRandom r({});
        // With an empty pool the password is empty for any length and no draw is made.
        QCOMPARE(GeneratePassword(opts(false, false, false, false, true), 63, r), QString());
        QCOMPARE(GeneratePassword(opts(false, false, false, false, false), 256, r), QString());
        QVERIFY(r.ranges.isEmpty());
    }

    void lengths_data()
    {
        QTest::addColumn<PasswordOptions>("options");
        QTest::addColumn<int>("length");
        QTest::newRow("63 after opening") << opts(true, true, true, false, false) << 63;
        QTest::newRow("8") << opts(true, true, true, false, false) << 8;
        QTest::newRow("256 everything") << opts(true, true, true, true, false) << 256;
        QTest::newRow("256 digits without confusables") << opts(false, false, true, false, true) << 256;
        QTest::newRow("256 lower only") << opts(false, true, false, false, false) << 256;
    }
    void lengths()
    {
        QFETCH(PasswordOptions, options);
        QFETCH(int, length);
        SystemRandom r;
        const QString pool = BuildPasswordPool(options);
        const QString password = GeneratePassword(options, length, r);
        QCOMPARE(password.size(), length);
        for (const QChar c : password)
            QVERIFY2(pool.contains(c), qPrintable(QStringLiteral("%1 is not in the pool").arg(c)));
    }

    // Words at or above the largest multiple of the range size are drawn
    // again; a bare modulo would keep them and favour the low values.
    void uniformRejectsIncompleteCycle()
    {
        // UniformInRange takes a source of 32-bit words and inclusive bounds.
        std::deque<quint32> words{0xFFFFFFFFu, 0xFFFFFFFEu, 7u};
        auto next = [&] {
            const quint32 w = words.front();
            words.pop_front();
            return w;
        };
        // 2^32 mod 3 == 1: only 0xFFFFFFFF is rejected; 0xFFFFFFFE % 3 == 2.
        QCOMPARE(UniformInRange(next, 1, 3), quint32(3));
        QCOMPARE(words.size(), size_t(1));
        // 2^32 mod 60 == 16: the sixteen top words are rejected.
        words = {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFEFu};
        // 0xFFFFFFFF and 0xFFFFFFF0 are both rejected; 0xFFFFFFEF mod 60 is 59, so the result is
        // 60.
        QCOMPARE(UniformInRange(next, 1, 60), quint32(1 + 0xFFFFFFEFu % 60));
        QVERIFY(words.empty());
        words = {5u};
        // A range of one value yields that value.
        QCOMPARE(UniformInRange(next, 7, 7), quint32(7));
    }

    // Chi-square goodness of fit over the 80 distinct characters of the full
    // pool, "@" expected twice as often as any other. The false-alarm rate is
    // one in a million (z = 4.753).
    void drawsAreUniformOverPool()
    {
        const PasswordOptions options = opts(true, true, true, true, false);
        const QString pool = BuildPasswordPool(options);
        std::map<QChar, int> weight;
        for (const QChar c : pool)
            ++weight[c];
        SystemRandom r;
        // 10000 draws per pool slot, 810000 in all.
        const int total = 81 * 10000;
        std::map<QChar, int> seen;
        // Draws come 256 at a time, so the last batch overshoots: 3165 batches give 810240 draws,
        // the figure computed below.
        for (int done = 0; done < total; done += 256) {
            for (const QChar c : GeneratePassword(options, 256, r))
                ++seen[c];
        }
        const int drawn = (total + 255) / 256 * 256;
        double chi2 = 0;
        for (const auto &[c, w] : weight) {
            // The expected count for "@" is twice that of the others: 810240 × 2 / 81 against
            // 810240 / 81.
            const double expected = double(drawn) * w / pool.size();
            const double d = seen[c] - expected;
            chi2 += d * d / expected;
        }
        // Every pool character must turn up, and none from outside the pool.
        QCOMPARE(seen.size(), weight.size());
        // 80 categories give 79 degrees of freedom, for a critical value near 154.
        const double critical = chiSquareCritical(int(weight.size()) - 1, 4.753);
        QVERIFY2(chi2 < critical, qPrintable(QStringLiteral("chi2 %1 >= %2").arg(chi2).arg(critical)));
        // "@" really is about twice as frequent as "#".
        const double ratio = double(seen[u'@']) / seen[u'#'];
        QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(QString::number(ratio)));
    }

    void lengthLabel_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("8") << 8 << QStringLiteral("文字列の長さ 8文字");
        QTest::newRow("64") << 64 << QStringLiteral("文字列の長さ 64文字");
        QTest::newRow("100") << 100 << QStringLiteral("文字列の長さ 100文字");
        QTest::newRow("256") << 256 << QStringLiteral("文字列の長さ 256文字");
    }
    void lengthLabel()
    {
        QFETCH(int, value);
        QFETCH(QString, label);
        // The number is put into the label text unchanged, with no grouping separators.
        QCOMPARE(LengthLabelText(value), label);
    }
};

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
