// The single-line layout without a widget: the caret stays between the
// edges, an overflowing text leaves no room after its end, a text that fits
// starts at the start edge, and right-to-left text starts at the right.
#include "linelayout.h"
#include "texteditor.h"

#include <QTest>

namespace {

constexpr int kWidth = 300;

struct Fixture
{
    QObject owner;
    TextEditor editor{TextEditor::Lines::Single, &owner};
    LineLayout layout{editor};

    explicit Fixture(const QString &text)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        layout.setFont(font);
        layout.setWidth(kWidth);
        QObject::connect(&editor, &TextEditor::cursorChanged, &owner, [this] { layout.follow(); });
        editor.setText(text, text.size());
    }
    qreal caret() const { return layout.cursorX(editor.cursor(), true); }
    qreal endX() const { return layout.cursorX(editor.size(), false); }
};

} // namespace

class TestLineLayout : public QObject
{
    Q_OBJECT

private slots:
    void caretStaysInView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("left to right") << QStringLiteral("scrolled words in a field ").repeated(40);
        QTest::newRow("right to left") << QStringLiteral("مرحبا بالعالم هذا نص ").repeated(40);
        QTest::newRow("a long token") << QStringLiteral("QUJDREVGR0hJSktMTU5P").repeated(60);
    }
    void caretStaysInView()
    {
        QFETCH(QString, text);
        Fixture f(text);
        for (const qsizetype at : {qsizetype(0), text.size() / 2, text.size(), qsizetype(7), text.size() - 3}) {
            f.editor.moveTo(at, false);
            QVERIFY2(f.caret() >= 0 && f.caret() <= kWidth - 1, qPrintable(QStringLiteral("%1 at %2").arg(f.caret()).arg(at)));
        }
    }

    // A text that shrinks shows from its start when all of it fits, and
    // otherwise leaves no room after its end.
    void viewFollowsTheText()
    {
        Fixture f(QStringLiteral("scrolled words in a field ").repeated(40));
        QVERIFY(f.layout.first() > 0);
        f.editor.selectAll();
        f.editor.insertTyped(QStringLiteral("abc"));
        QCOMPARE(f.layout.first(), 0);
        QCOMPARE(f.layout.cursorX(0, false), 0);
        f.editor.setText(QStringLiteral("word ").repeated(200), 1000);
        f.editor.setCursorAndAnchor(1000, 600);
        f.editor.insertTyped(QString());
        QVERIFY2(f.endX() >= kWidth - 3, qPrintable(QString::number(f.endX())));
    }

    // Before its first resize a field is a pixel wide. Setting a text that
    // ends inside a long grapheme returns, and once the field has its width
    // the text shows whole, from its start.
    void unsizedWithALongLastGrapheme_data()
    {
        QTest::addColumn<QString>("text");
        const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
        QTest::newRow("rainbow flag") << QStringLiteral("I ❤ 🏳️\u200d🌈z");
        QTest::newRow("family") << family;
        QTest::newRow("e with 5 marks") << QStringLiteral("e") + QString(5, QChar(0x301));
        QTest::newRow("e with 200 marks") << QStringLiteral("ab e") + QString(200, QChar(0x301));
        QTest::newRow("179-unit ZWJ chain") << QStringList(15, family).join(QChar(0x200d));
    }
    void unsizedWithALongLastGrapheme()
    {
        QFETCH(QString, text);
        QObject owner;
        TextEditor editor(TextEditor::Lines::Single, &owner);
        LineLayout layout(editor);
        QObject::connect(&editor, &TextEditor::cursorChanged, &owner, [&layout] { layout.follow(); });
        editor.setText(text, text.size());
        QCOMPARE(editor.cursor(), text.size());
        layout.setWidth(kWidth);
        layout.follow();
        QCOMPARE(layout.first(), 0);
        QVERIFY(layout.cursorX(text.size(), false) > layout.cursorX(0, false));
    }

    // Marks take no room: what is laid out reaches on past two thousand of
    // them to the word after.
    void marksTakeNoRoom()
    {
        const QString text = QStringLiteral("e") + QString(2000, QChar(0x301)) + QStringLiteral(" tail");
        Fixture f(text);
        f.editor.moveTo(0, false);
        QCOMPARE(f.layout.first(), 0);
        QVERIFY(!f.layout.characterRect(text.size() - 1).isEmpty());
        f.editor.moveTo(text.size(), false);
        QCOMPARE(f.layout.first(), 0);
    }

    // Right to left: the start at the right edge, a short text aligned there.
    void rightToLeftStartsAtTheRight()
    {
        Fixture f(QStringLiteral("مرحبا"));
        QCOMPARE(f.layout.direction(), Qt::RightToLeft);
        QVERIFY(f.layout.cursorX(0, false) >= kWidth - 4);
        QVERIFY(f.endX() < kWidth - 20);
        Fixture longer(QStringLiteral("مرحبا بالعالم هذا نص ").repeated(40));
        longer.editor.moveTo(0, false);
        QVERIFY(longer.layout.cursorX(0, false) >= kWidth - 4);
    }
};

QTEST_MAIN(TestLineLayout)
#include "tst_linelayout.moc"
