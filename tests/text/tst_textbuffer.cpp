// The buffer against the plainest model of it: one QString, with lines found
// by walking it. Random edits of every size, at block edges and across
// them, must leave the same text and the same answers about lines.
#include "textbuffer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The lines of `text` the simple way: where each break starts and how long it is.
struct Model
{
    QString text;

    bool breakAt(qsizetype i) const
    {
        const QChar c = text.at(i);
        if (c == u'\n')
            return i == 0 || text.at(i - 1) != u'\r';
        return c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
    }
    qsizetype normalized(qsizetype p) const
    {
        return p > 0 && p < text.size() && text.at(p) == u'\n' && text.at(p - 1) == u'\r' ? p - 1 : p;
    }
    qsizetype breakLength(qsizetype at) const
    {
        if (at < 0 || at >= text.size() || !breakAt(at))
            return 0;
        return text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n' ? 2 : 1;
    }
    qsizetype lineStart(qsizetype p) const
    {
        p = normalized(p);
        for (qsizetype i = p - 1; i >= 0; --i)
            if (breakAt(i))
                return i + breakLength(i);
        return 0;
    }
    qsizetype lineEnd(qsizetype p) const
    {
        p = normalized(p);
        for (qsizetype i = p; i < text.size(); ++i)
            if (breakAt(i))
                return i;
        return text.size();
    }
    qsizetype lineNumber(qsizetype p) const
    {
        p = normalized(p);
        qsizetype n = 0;
        for (qsizetype i = 0; i < p; ++i)
            n += breakAt(i);
        return n;
    }
};

// Text made mostly of short words, with every kind of break now and then.
QString randomText(QRandomGenerator &random, qsizetype length)
{
    static const QString pieces[] = {QStringLiteral("ab"), QStringLiteral(" "), QStringLiteral("日本"),
                                     QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                                     QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("😀"),
                                     QStringLiteral("xyz")};
    QString text;
    while (text.size() < length)
        text += pieces[random.bounded(int(std::size(pieces)))];
    text.truncate(length);
    return text;
}

void compare(const TextBuffer &buffer, const Model &model, QRandomGenerator &random)
{
    QCOMPARE(buffer.size(), model.text.size());
    QCOMPARE(buffer.text(), model.text);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < model.text.size(); ++i)
        lines += model.breakAt(i);
    QCOMPARE(buffer.lineCount(), lines);
    for (int probe = 0; probe < 40; ++probe) {
        const qsizetype p = random.bounded(int(model.text.size()) + 1);
        QCOMPARE(buffer.normalized(p), model.normalized(p));
        QCOMPARE(buffer.lineStart(p), model.lineStart(p));
        QCOMPARE(buffer.lineEnd(p), model.lineEnd(p));
        QCOMPARE(buffer.lineNumber(p), model.lineNumber(p));
        QCOMPARE(buffer.startOfLine(model.lineNumber(p)), model.lineStart(p));
        QCOMPARE(buffer.breakLength(p), model.breakLength(p));
        const qsizetype length = random.bounded(300);
        QCOMPARE(buffer.mid(p, length), model.text.mid(p, length));
        if (p < model.text.size())
            QCOMPARE(buffer.at(p), model.text.at(p));
    }
}

} // namespace

class TestTextBuffer : public QObject
{
    Q_OBJECT

private slots:
    void randomEditsAsTheModel_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("largest");
        QTest::newRow("small text, small edits") << 100 << 4;
        QTest::newRow("many blocks, typing") << 40000 << 3;
        QTest::newRow("many blocks, large edits") << 40000 << 20000;
        QTest::newRow("empty, growing") << 0 << 9000;
    }
    void randomEditsAsTheModel()
    {
        QFETCH(int, initial);
        QFETCH(int, largest);
        QRandomGenerator random(quint32(initial * 31 + largest));
        TextBuffer buffer;
        Model model;
        model.text = randomText(random, initial);
        buffer.setText(model.text);
        compare(buffer, model, random);
        for (int step = 0; step < 300; ++step) {
            const qsizetype at = random.bounded(int(model.text.size()) + 1);
            const qsizetype removed = std::min<qsizetype>(random.bounded(largest + 1), model.text.size() - at);
            const QString inserted = randomText(random, random.bounded(largest + 1));
            buffer.replace(at, removed, inserted);
            model.text.replace(at, removed, inserted);
            if (step % 10 == 0)
                compare(buffer, model, random);
        }
        compare(buffer, model, random);
    }

    // A CR and a LF that come together by an edit make one break, and part
    // again when something goes between them, wherever the block edges fall.
    void crAndLfJoinAndPart()
    {
        QRandomGenerator random(7);
        for (const qsizetype at : {qsizetype(1), qsizetype(4095), qsizetype(4096), qsizetype(4097), qsizetype(10000)}) {
            TextBuffer buffer;
            Model model;
            model.text = QString(12000, u'a');
            model.text[at] = u'\n';
            buffer.setText(model.text);
            buffer.replace(at, 0, QStringLiteral("\r"));
            model.text.insert(at, u'\r');
            compare(buffer, model, random);
            QCOMPARE(buffer.breakLength(at), 2);
            QCOMPARE(buffer.lineStart(at + 1), 0); // between CR and LF is before the CR
            buffer.replace(at + 1, 0, QStringLiteral("x"));
            model.text.insert(at + 1, u'x');
            compare(buffer, model, random);
            buffer.replace(at + 1, 1, QString());
            model.text.remove(at + 1, 1);
            compare(buffer, model, random);
        }
    }

    // Millions of lines: the answers stay right at both ends.
    void manyLines()
    {
        QString text = QStringLiteral("line\n").repeated(1 << 20);
        TextBuffer buffer;
        buffer.setText(text);
        QCOMPARE(buffer.lineCount(), (1 << 20) + 1);
        QCOMPARE(buffer.lineNumber(text.size()), 1 << 20);
        QCOMPARE(buffer.startOfLine(1000), 5000);
        buffer.replace(0, 0, QStringLiteral("x"));
        QCOMPARE(buffer.lineStart(5001 + 2), 5001);
        QCOMPARE(buffer.lineEnd(text.size()), text.size()); // the last break
        QCOMPARE(buffer.lineStart(text.size() + 1), text.size() + 1); // the empty line after it
        QCOMPARE(buffer.mid(text.size() - 4, 10), QStringLiteral("line\n")); // one later, after the x
    }
};

QTEST_GUILESS_MAIN(TestTextBuffer)
#include "tst_textbuffer.moc"
