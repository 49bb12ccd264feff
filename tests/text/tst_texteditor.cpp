// The editor without a widget: line breaks as units, the caret on grapheme
// boundaries, and undo, in a single-line and a multi-line text.
#include "texteditor.h"

#include <QSignalSpy>
#include <QTest>

class TestTextEditor : public QObject
{
    Q_OBJECT

private slots:
    // Every kind of line break goes whole under Backspace and Delete, in
    // either kind of text, and no edit turns one kind into another.
    void lineBreaksAreUnits_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("text");
        const char *const kinds[] = {"single", "multi"};
        const std::pair<const char *, QString> breaks[] = {
            {"LF", QStringLiteral("\n")},         {"CR", QStringLiteral("\r")},
            {"CRLF", QStringLiteral("\r\n")},     {"line separator", QStringLiteral("\u2028")},
            {"paragraph separator", QStringLiteral("\u2029")},
        };
        for (int lines = 0; lines < 2; ++lines)
            for (const auto &[name, text] : breaks)
                QTest::addRow("%s, %s", kinds[lines], name) << lines << text;
    }
    void lineBreaksAreUnits()
    {
        QFETCH(int, lines);
        QFETCH(QString, text);
        QObject owner;
        TextEditor editor(lines ? TextEditor::Lines::Multi : TextEditor::Lines::Single, &owner);
        const QString whole = QStringLiteral("ab") + text + QStringLiteral("cd");
        editor.setText(whole, 2 + text.size()); // at the start of the second line
        editor.backspace();
        QCOMPARE(editor.text(), QStringLiteral("abcd"));
        QCOMPARE(editor.cursor(), 2);
        editor.undo();
        QCOMPARE(editor.text(), whole);
        editor.moveTo(2, false);
        editor.deleteForward();
        QCOMPARE(editor.text(), QStringLiteral("abcd"));
        // Right over the break is one step too: between CR and LF is no place.
        editor.undo();
        editor.setCursorAndAnchor(3, 3);
        QCOMPARE(editor.cursor(), 2 + (text == QStringLiteral("\r\n") ? 0 : 1));
    }

    // The caret and the anchor stand on grapheme boundaries, wherever they
    // are put; Backspace still takes one code point, as the toolkit's do.
    void caretNeverInsideAGrapheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("inside");
        QTest::addColumn<int>("start");
        QTest::newRow("combining accent") << QStringLiteral("xe\u0301y") << 2 << 1;
        QTest::newRow("surrogate pair") << QStringLiteral("x😀y") << 2 << 1;
        QTest::newRow("family") << QStringLiteral("x👨\u200d👩\u200d👧y") << 4 << 1;
        QTest::newRow("flag") << QStringLiteral("x🇯🇵y") << 3 << 1;
        QTest::newRow("CRLF") << QStringLiteral("x\r\ny") << 2 << 1;
    }
    void caretNeverInsideAGrapheme()
    {
        QFETCH(QString, text);
        QFETCH(int, inside);
        QFETCH(int, start);
        QObject owner;
        TextEditor editor(TextEditor::Lines::Multi, &owner);
        editor.setText(text, 0);
        editor.setCursorAndAnchor(inside + 1, inside);
        QCOMPARE(editor.anchor(), start);
        editor.moveTo(inside, false);
        QCOMPARE(editor.cursor(), start);
        QCOMPARE(editor.anchor(), start);
        editor.insertTyped(QStringLiteral("#"));
        QCOMPARE(editor.text(), text.left(start) + QStringLiteral("#") + text.mid(start));
    }

    void backspaceTakesACodePoint()
    {
        QObject owner;
        TextEditor editor(TextEditor::Lines::Single, &owner);
        editor.setText(QStringLiteral("ae\u0301👍🏽"), 7);
        editor.backspace(); // the skin tone
        QCOMPARE(editor.text(), QStringLiteral("ae\u0301👍"));
        editor.backspace();
        editor.backspace(); // the accent alone
        QCOMPARE(editor.text(), QStringLiteral("ae"));
    }

    // One Undo takes back one step: in a single line, a run of one kind of
    // edit with its spaces, typing over a selection with the removal; in
    // many lines, edits that adjoin, a line break alone. (The side-by-side
    // tests hold these against the toolkit's own controls.)
    void undoSteps_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterOneUndo");
        QTest::newRow("single: words") << 0 << "ab cd" << "";
        QTest::newRow("multi: words") << 1 << "ab cd" << "";
        QTest::newRow("single: a line break in the run") << 0 << "ab\ncd" << "";
        QTest::newRow("multi: a line break alone") << 1 << "ab\ncd" << "ab\n";
    }
    void undoSteps()
    {
        QFETCH(int, lines);
        QFETCH(QString, typed);
        QFETCH(QString, afterOneUndo);
        QObject owner;
        TextEditor editor(lines ? TextEditor::Lines::Multi : TextEditor::Lines::Single, &owner);
        for (const QChar c : typed)
            editor.insertTyped(QString(c));
        QCOMPARE(editor.text(), typed);
        editor.undo();
        QCOMPARE(editor.text(), afterOneUndo);
    }

    void undoOverASelectionAndAMove()
    {
        QObject owner;
        TextEditor single(TextEditor::Lines::Single, &owner);
        single.setText(QStringLiteral("123"), 3);
        single.selectAll();
        for (const QChar c : QStringLiteral("ABC"))
            single.insertTyped(QString(c));
        single.undo();
        QCOMPARE(single.text(), QStringLiteral("123"));
        single.setText(QStringLiteral(""), 0);
        for (const QChar c : QStringLiteral("ab"))
            single.insertTyped(QString(c));
        single.moveTo(1, false);
        single.insertTyped(QStringLiteral("X"));
        single.undo();
        QCOMPARE(single.text(), QStringLiteral("ab"));
    }

    // A paste is one step, and the history keeps no copy of what it put in:
    // Undo reads it back from the text, and Redo lets it go again.
    void pasteIsAStepKeptInTheText()
    {
        QObject owner;
        TextEditor editor(TextEditor::Lines::Multi, &owner);
        editor.setText(QStringLiteral("keep THIS text"), 0);
        const QString big = QStringLiteral("あいう😀\r\n").repeated(5000);
        TextBuffer pasted;
        pasted.append(big);
        editor.replaceAsStep(5, 4, std::move(pasted));
        const QString after = QStringLiteral("keep ") + big + QStringLiteral(" text");
        QCOMPARE(editor.text(), after);
        QCOMPARE(editor.cursor(), 5 + big.size());
        QCOMPARE(editor.undoHeld(), 4); // "THIS"
        editor.insertTyped(QStringLiteral("x"));
        editor.undo();
        editor.undo();
        QCOMPARE(editor.text(), QStringLiteral("keep THIS text"));
        editor.redo();
        QCOMPARE(editor.text(), after);
        QCOMPARE(editor.undoHeld(), 4 + 1); // and the "x" to redo
        editor.redo();
        editor.undo();
        editor.undo();
        QCOMPARE(editor.text(), QStringLiteral("keep THIS text"));
        editor.setCursorAndAnchor(4, 0);
        editor.insertAsStep(big);
        QCOMPARE(editor.undoHeld(), 4); // "keep"
        editor.undo();
        QCOMPARE(editor.text(), QStringLiteral("keep THIS text"));
    }

    // Views hear of every change as a range, before the cursor moves.
    void changesAreRanges()
    {
        QObject owner;
        TextEditor editor(TextEditor::Lines::Single, &owner);
        editor.setText(QStringLiteral("hello world"), 0);
        QSignalSpy changed(&editor, &TextEditor::textChanged);
        editor.setCursorAndAnchor(11, 6);
        editor.insertTyped(QStringLiteral("there"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0], (QList<QVariant>{qsizetype(6), qsizetype(5), qsizetype(5)}));
        editor.undo(); // as in the line edit, the selection comes back too
        QCOMPARE(editor.text(), QStringLiteral("hello world"));
        QCOMPARE(editor.selectedText(), QStringLiteral("world"));
        // Undo and Redo take a step (here a removal and an insertion) as one change.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[1], (QList<QVariant>{qsizetype(6), qsizetype(5), qsizetype(5)}));
        editor.redo();
        QCOMPARE(editor.text(), QStringLiteral("hello there"));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed[2], (QList<QVariant>{qsizetype(6), qsizetype(5), qsizetype(5)}));
    }
};

QTEST_GUILESS_MAIN(TestTextEditor)
#include "tst_texteditor.moc"
