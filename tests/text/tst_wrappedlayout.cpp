// The wrapped layout against the toolkit's own layout of each whole line:
// the same rows, whatever the pieces and stretches it is laid out in, and
// after edits, the same rows as a layout made afresh.
#include "texteditor.h"
#include "textstops.h"
#include "wrappedlayout.h"

#include <QFontDatabase>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {

constexpr int kWidth = 700;

QFont font()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    return f;
}

// Where each row of `line` starts when the toolkit lays out the line whole.
QList<qsizetype> wholeLineRows(const QString &line, Qt::LayoutDirection direction)
{
    QTextLayout layout(line, font());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qsizetype> starts;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(kWidth);
        starts << row.textStart();
    }
    layout.endLayout();
    return starts;
}

// Where each row of the text starts, walking the layout from the top.
QList<qsizetype> rowsOf(const WrappedLayout &layout)
{
    QList<qsizetype> starts;
    WrappedLayout::Row row = layout.rowAt(0);
    do
        starts << layout.rowStart(row);
    while (layout.nextRow(row));
    return starts;
}

struct Fixture
{
    QObject owner;
    TextEditor editor{TextEditor::Lines::Multi, &owner};
    WrappedLayout layout{editor};

    explicit Fixture(const QString &text)
    {
        layout.setFont(font());
        layout.setWidth(kWidth);
        editor.setText(text, 0);
    }
};

QString words(int count)
{
    static const char *const samples[] = {"lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing",
                                          "elit", "sed", "do", "eiusmod", "tempor"};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromLatin1(samples[(i * 7) % 12]) + u' ';
    return text;
}

} // namespace

class TestWrappedLayout : public QObject
{
    Q_OBJECT

private slots:
    void rowsAsTheWholeLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("words") << words(2000) << Qt::LeftToRight;
        QTest::newRow("a Base64 run") << QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo+/").repeated(400) << Qt::LeftToRight;
        QTest::newRow("Japanese") << QStringLiteral("日本語の文章は、単語の間に空白を置かずに書きます。").repeated(300) << Qt::LeftToRight;
        QTest::newRow("Arabic") << QStringLiteral("مرحبا بالعالم هذا نص عربي طويل ").repeated(400) << Qt::RightToLeft;
        // Kept under 4096 characters: past that the toolkit shapes a line in
        // separate items, and an emoji sequence cut between two of them
        // takes another width in its own whole-line layout.
        QTest::newRow("combining and emoji") << QStringLiteral("cafe\u0301 👨\u200d👩\u200d👧x🇯🇵e\u0301\u0302").repeated(180)
                                             << Qt::LeftToRight;
    }
    // Lines of several pieces (shorter than a stretch): every row starts
    // where the whole line's row starts, so no piece edge ever shows.
    void rowsAsTheWholeLine()
    {
        QFETCH(QString, line);
        QFETCH(Qt::LayoutDirection, direction);
        QVERIFY(line.size() > WrappedLayout::kPiece && line.size() < WrappedLayout::kStretch);
        Fixture f(line);
        QCOMPARE(rowsOf(f.layout), wholeLineRows(line, direction));
        // Reached from the end too, and at random places, the rows are the same.
        const QList<qsizetype> rows = rowsOf(f.layout);
        QRandomGenerator random(1);
        for (int i = 0; i < 10; ++i) {
            const qsizetype at = random.bounded(int(line.size()) + 1);
            Fixture fresh(line);
            const WrappedLayout::Row row = fresh.layout.rowAt(at);
            const qsizetype start = fresh.layout.rowStart(row);
            QVERIFY(rows.contains(start));
            QVERIFY(start <= at && (at < fresh.layout.rowEnd(row) || fresh.layout.endsLine(row)));
        }
    }

    // A line of several stretches: no row is cut inside a word, and every
    // row is full (the word after it would not fit) but where two stretches
    // meet.
    void longLinesKeepWordsAndRowsFull()
    {
        const QString line = words(25000);
        QVERIFY(line.size() > 2 * WrappedLayout::kStretch);
        Fixture f(line);
        const QList<qsizetype> rows = rowsOf(f.layout);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, line);
        int short_ = 0;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
            lines.setPosition(rows[i + 1]);
            QVERIFY2(lines.isAtBoundary(), qPrintable(QString::number(rows[i + 1])));
            const qsizetype nextWordEnd = lines.toNextBoundary();
            QTextLayout extended(line.mid(rows[i], nextWordEnd - rows[i]).trimmed(), font());
            extended.beginLayout();
            extended.createLine();
            extended.endLayout();
            short_ += extended.lineAt(0).naturalTextWidth() <= kWidth;
        }
        QVERIFY2(short_ <= line.size() / WrappedLayout::kStretch, qPrintable(QString::number(short_)));
    }

    // After edits anywhere, in any order, the rows are those of a layout
    // made afresh for the new text: the cache drops all an edit touched.
    void editsKeepTheRowsTrue()
    {
        QString text = words(3000) + u'\n' + QStringLiteral("%E3%81%82").repeated(1500) + QStringLiteral("\r\n") + words(500)
            + QStringLiteral("\rمرحبا بالعالم ").repeated(40) + QStringLiteral("\u2028short\u2029");
        Fixture f(text);
        rowsOf(f.layout); // everything laid out once
        QRandomGenerator random(5);
        const QString inserts[] = {QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("word "),
                                   QStringLiteral("مرحبا "), QString(), QStringLiteral("\r"), QStringLiteral("e\u0301")};
        for (int step = 0; step < 240; ++step) {
            const qsizetype at = random.bounded(int(f.editor.size()) + 1);
            const qsizetype removed = std::min<qsizetype>(random.bounded(3), f.editor.size() - at);
            f.editor.setCursorAndAnchor(at + removed, at);
            const QString inserted = inserts[random.bounded(int(std::size(inserts)))];
            f.editor.insertTyped(inserted.isEmpty() && removed == 0 ? QStringLiteral("y") : inserted);
            if (step % 8 == 0) {
                Fixture fresh(f.editor.text());
                QCOMPARE(rowsOf(f.layout), rowsOf(fresh.layout));
            }
        }
        Fixture fresh(f.editor.text());
        QCOMPARE(rowsOf(f.layout), rowsOf(fresh.layout));
    }

    // Edits in a line of several stretches, whose stretches after an edit
    // move with the text: the rows still run in order over the whole text,
    // each starting where a line may wrap, and finding a row from a
    // position lands on the row that holds it.
    void longLineEditsKeepRowsInOrder()
    {
        Fixture f(words(30000));
        QRandomGenerator random(9);
        for (int step = 0; step < 40; ++step) {
            const qsizetype at = random.bounded(int(f.editor.size()) + 1);
            f.editor.setCursorAndAnchor(at, at);
            f.editor.insertTyped(step % 3 ? QStringLiteral("inserted words ") : QStringLiteral("x"));
            // Look somewhere, as a user scrolling there would.
            f.layout.rowAt(random.bounded(int(f.editor.size()) + 1));
        }
        const QString text = f.editor.text();
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        const QList<qsizetype> rows = rowsOf(f.layout);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QVERIFY(rows[i] > rows[i - 1]);
            lines.setPosition(rows[i]);
            QVERIFY2(lines.isAtBoundary(), qPrintable(QString::number(rows[i])));
        }
        for (int probe = 0; probe < 200; ++probe) {
            const qsizetype at = random.bounded(int(text.size()) + 1);
            const WrappedLayout::Row row = f.layout.rowAt(at);
            const qsizetype start = f.layout.rowStart(row);
            QVERIFY(rows.contains(start));
            QVERIFY(start <= at && (at < f.layout.rowEnd(row) || f.layout.endsLine(row)));
        }
    }
};

QTEST_MAIN(TestWrappedLayout)
#include "tst_wrappedlayout.moc"
