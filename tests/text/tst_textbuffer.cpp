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
        const QString part = model.text.mid(p, length);
        QCOMPARE(buffer.hasBreak(p, length), std::any_of(part.begin(), part.end(), TextBuffer::isLineBreak));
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

    // A text built a piece at a time (as a paste arrives), then moved into
    // another whole: the same text and lines as the model, wherever the
    // pieces and the edges fall, a CR and a LF meeting across them included.
    void builtInPiecesAndMovedIn_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("largestPiece");
        QTest::newRow("small pieces") << 1 << 7;
        QTest::newRow("pieces about a block") << 2 << 5000;
        QTest::newRow("large pieces") << 3 << 20000;
    }
    void builtInPiecesAndMovedIn()
    {
        QFETCH(int, seed);
        QFETCH(int, largestPiece);
        QRandomGenerator random{quint32(seed)};
        TextBuffer buffer;
        Model model;
        model.text = randomText(random, 30000);
        buffer.setText(model.text);
        for (int round = 0; round < 10; ++round) {
            TextBuffer built;
            QString whole;
            const int pieces = 1 + random.bounded(12);
            for (int i = 0; i < pieces; ++i) {
                QString piece = randomText(random, random.bounded(largestPiece + 1));
                // CRLFs cut by the pieces' edges, and one by the left edge
                // of where the text goes.
                if (i % 2 == 0)
                    piece += QStringLiteral("\r");
                if (i % 2 == 1 || (i == 0 && round % 4 == 0))
                    piece.prepend(u'\n');
                built.append(piece);
                whole += piece;
            }
            Model pieceModel{whole};
            compare(built, pieceModel, random);
            qsizetype at = random.bounded(int(model.text.size()) + 1);
            if (round % 4 == 0 && at > 0) { // just after a CR, before the built text's LF
                model.text[at - 1] = u'\r';
                buffer.replace(at - 1, 1, QStringLiteral("\r"));
            }
            // About as much goes as comes, so the text keeps its size.
            const qsizetype removed = std::min<qsizetype>(random.bounded(int(whole.size()) + 9000), model.text.size() - at);
            buffer.replace(at, removed, std::move(built));
            model.text.replace(at, removed, whole);
            QCOMPARE(built.size(), 0);
            compare(buffer, model, random);
        }
    }

    // A range as UTF-8, made from the blocks, as the toolkit encodes it; a
    // lone surrogate gives none.
    void utf8OfARange()
    {
        TextBuffer buffer;
        const QString text = QStringLiteral("aé日😀").repeated(3000); // pairs at block edges
        buffer.setText(text);
        for (const auto &[from, length] : {std::pair<qsizetype, qsizetype>{0, text.size()}, {1, 4095}, {4094, 5}, {3, 0}}) {
            const std::optional<QByteArray> utf8 = buffer.utf8(from, length);
            const bool cutsAPair = (from + length) % 5 == 4 || from % 5 == 4;
            QCOMPARE(utf8.has_value(), !cutsAPair);
            if (utf8)
                QCOMPARE(*utf8, text.mid(from, length).toUtf8());
        }
        buffer.replace(10, 0, QString(QChar(0xDC00)));
        QVERIFY(!buffer.utf8(0, buffer.size()));
        QCOMPARE(*buffer.utf8(0, 10), text.left(10).toUtf8());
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
