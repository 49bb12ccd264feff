/*
 * Drives a TextField with synthesized keys, mouse clicks, input-method events, clipboard
 * shortcuts, drag-and-drop and painting, and checks its text, cursor, selection and what it tells
 * the input method. Each test slot runs between init, which builds a fresh field, shows it and
 * waits until it is exposed and active, and cleanup, which destroys it, so text and undo history
 * never carry from one slot to the next. The system clipboard and the primary selection are
 * shared, so the tests that read them first fill them through the field. Commits and compositions
 * go through commitText from typing.h.
 */
#include "textfield.h"
#include "typing.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TestTextField : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextField> field;

private slots:
    // QTest key events go to the widget given, but focus and an active window are still needed for
    // input-method handling and for the focus-out commit that compositionEndsWhereItStands checks;
    // the width of 300 gives the mouse tests a known right edge.
    void init()
    {
        field = std::make_unique<TextField>();
        field->resize(300, field->sizeHint().height());
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(field.get()));
        field->activateWindow();
        field->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(field.get()));
    }
    void cleanup() { field.reset(); }

    // Traced: abcd leaves the cursor at 4; two Lefts bring it to 2, so X lands between b and c;
    // Backspace removes the X and Delete the c, giving abd; Home and two Shift+Rights select ab,
    // which typing Z replaces, giving Zd, and End puts the cursor at 2, the text's length.
    void typingAndCursorKeys()
    {
        QTest::keyClicks(field.get(), QStringLiteral("abcd"));
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        QCOMPARE(field->cursorPosition(), 4);
        QTest::keyClick(field.get(), Qt::Key_Left);
        QTest::keyClick(field.get(), Qt::Key_Left);
        QTest::keyClicks(field.get(), QStringLiteral("X"));
        QCOMPARE(field->text(), QStringLiteral("abXcd"));
        QTest::keyClick(field.get(), Qt::Key_Backspace);
        QTest::keyClick(field.get(), Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("abd"));
        QTest::keyClick(field.get(), Qt::Key_Home);
        QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(field->selectedText(), QStringLiteral("ab"));
        QTest::keyClicks(field.get(), QStringLiteral("Z"));
        QCOMPARE(field->text(), QStringLiteral("Zd"));
        QTest::keyClick(field.get(), Qt::Key_End);
        QCOMPARE(field->cursorPosition(), 2);
    }

    // A composition alone leaves text() empty. setSelection(1, 1) selects 本, so committing the
    // five characters of のテキスト replaces it and leaves the cursor after them at 1 + 5 = 6, which
    // inputMethodQuery must report.
    void inputMethod()
    {
        commitText(field.get(), QString(), QStringLiteral("にほんご"));
        QCOMPARE(field->text(), QString()); // still composing
        commitText(field.get(), QStringLiteral("日本語"));
        QCOMPARE(field->text(), QStringLiteral("日本語"));
        field->setSelection(1, 1);
        commitText(field.get(), QStringLiteral("のテキスト"));
        QCOMPARE(field->text(), QStringLiteral("日のテキスト語"));
        QCOMPARE(field->inputMethodQuery(Qt::ImEnabled).toBool(), true);
        QCOMPARE(field->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    }

    // An emoji is two UTF-16 units but one character to the cursor.
    void surrogatePairsStayWhole()
    {
        commitText(field.get(), QStringLiteral("a😀b"));
        // a😀b is four UTF-16 units and the commit leaves the cursor at 4; the first Left goes to
        // 3, before b, and the second jumps the whole pair to 1. Shift+Right then selects both
        // units, and Backspace from 3 removes both, leaving ab.
        QTest::keyClick(field.get(), Qt::Key_Left);
        QTest::keyClick(field.get(), Qt::Key_Left);
        QCOMPARE(field->cursorPosition(), 1);
        QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(field->selectedText(), QStringLiteral("😀"));
        QTest::keyClick(field.get(), Qt::Key_End);
        QTest::keyClick(field.get(), Qt::Key_Left);
        QTest::keyClick(field.get(), Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("ab"));
    }

    // The five typed keys are merged into one undo step, so the second Ctrl+Z empties the field in
    // one go, and Ctrl+Shift+Z redoes that whole step.
    void undoRedo()
    {
        QTest::keyClicks(field.get(), QStringLiteral("hello"));
        field->selectAll();
        QTest::keyClick(field.get(), Qt::Key_Delete);
        QCOMPARE(field->text(), QString());
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("hello"));
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString()); // the typing was one step
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("hello"));
    }

    void clipboardThroughKeys()
    {
        commitText(field.get(), QStringLiteral("コピーする"));
        QTest::keyClick(field.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("コピーする"));
        QTest::keyClick(field.get(), Qt::Key_End);
        QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("コピーするコピーする"));
        QTest::keyClick(field.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
    }

    void returnIsLeftToTheWindow()
    {
        QSignalSpy pressed(field.get(), &TextField::returnPressed);
        // Sent directly rather than through QTest so that the event object, and whether the field
        // accepted it, can be read afterwards; an ignored key event goes on to the parent widget,
        // and no carriage return may enter the text.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field.get(), &enter);
        QCOMPARE(pressed.size(), 1);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(field->text(), QString());
    }

    void lineBreaksAreKept()
    {
        field->setText(QStringLiteral("one\ntwo\r\nthree\t4"));
        QCOMPARE(field->text(), QStringLiteral("one\ntwo\r\nthree\t4"));
        QCOMPARE(field->cursorPosition(), field->text().size());
    }

    void readOnlyIgnoresEdits()
    {
        field->setText(QStringLiteral("fixed"));
        field->setReadOnly(true);
        QTest::keyClicks(field.get(), QStringLiteral("x"));
        QTest::keyClick(field.get(), Qt::Key_Backspace);
        commitText(field.get(), QStringLiteral("あ"));
        QCOMPARE(field->text(), QStringLiteral("fixed"));
    }

    void mouseClickPlacesTheCursor()
    {
        QTest::keyClicks(field.get(), QStringLiteral("abcdef"));
        // The clicks are 1 pixel in from the left edge and 2 in from the right, at half height:
        // the first must move the cursor from 6 to 0, before a, and the second back to 6, after f.
        QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(1, field->height() / 2));
        QCOMPARE(field->cursorPosition(), 0);
        QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
        QCOMPARE(field->cursorPosition(), 6);
    }

    // A 16 MiB text is held whole and edited at either end; the cursor is
    // always inside the field.
    void hugeText()
    {
        QString huge;
        huge.reserve(16 << 20);
        // 16 << 20 is 16,777,216; each piece adds 24 UTF-16 units, so the loop stops after 699,051
        // pieces at 16,777,224 units.
        while (huge.size() < (16 << 20))
            huge += QStringLiteral("0123456789abcdef日本語テキスト\n");
        // setText leaves the cursor at the end, so the caret rectangle's centre must lie inside
        // the widget, and END is typed after the last line feed.
        field->setText(huge);
        QCOMPARE(field->text().size(), huge.size());
        const QRect inside = field->rect();
        QVERIFY(inside.contains(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
        QTest::keyClicks(field.get(), QStringLiteral("END"));
        QVERIFY(field->text().endsWith(QStringLiteral("\nEND")));
        QTest::keyClick(field.get(), Qt::Key_Home);
        QTest::keyClicks(field.get(), QStringLiteral("START"));
        QVERIFY(field->text().startsWith(QStringLiteral("START0123")));
        QVERIFY(inside.contains(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
        // The cursor stands after START, at 5; Shift+End selects to the end of a text now
        // huge.size() + 8 long, which is huge.size() + 3 units.
        QTest::keyClick(field.get(), Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(field->selectedText().size(), huge.size() + 3);
        // Each typed run is one undo step, so two Ctrl+Z remove START and then END, giving back
        // the original text.
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), huge);
        field->grab(); // paints
    }

    // A click while composing keeps what was composed where it was typed,
    // then moves the cursor; so does losing the focus.
    void compositionEndsWhereItStands()
    {
        field->setText(QStringLiteral("テスト"));
        field->setCursorPosition(1);
        commitText(field.get(), QString(), QStringLiteral("てすと"));
        QCOMPARE(field->text(), QStringLiteral("テスト"));
        // The click is 3 pixels from the right edge; the composition is committed where it was
        // typed, at 1, giving テてすとスト, and only then does the cursor move to the click, the end at
        // 6.
        QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(field->width() - 3, field->height() / 2));
        // With no input method to commit it, it goes in a moment later.
        QTRY_COMPARE(field->text(), QStringLiteral("テてすとスト"));
        QCOMPARE(field->cursorPosition(), 6);

        commitText(field.get(), QString(), QStringLiteral("です"));
        // Losing the focus commits the second composition at once, so a plain QCOMPARE suffices;
        // one Ctrl+Z removing only です shows that commit is its own undo step.
        field->clearFocus();
        QCOMPARE(field->text(), QStringLiteral("テてすとストです"));
        QTest::keyClick(field.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("テてすとスト"));
    }

    // The input method hears of every move, so its candidate window follows
    // the caret and the composition's own cursor.
    void inputMethodFollowsEveryKeystroke()
    {
        QInputMethod *im = QGuiApplication::inputMethod();
        QSignalSpy updates(im, &QInputMethod::cursorRectangleChanged);
        QRectF before = im->cursorRectangle();
        // Compares the input method's cursor rectangle with the last one seen and stores the new
        // one, so each call asks whether it changed since the previous check.
        const auto moved = [&] {
            const QRectF now = im->cursorRectangle();
            const bool changed = now != before;
            before = now;
            return changed;
        };
        for (const QChar c : QStringLiteral("abcde")) {
            const qsizetype heard = updates.size();
            QTest::keyClick(field.get(), c.toLatin1());
            QVERIFY(updates.size() > heard);
            QVERIFY(moved());
        }
        QTest::keyClick(field.get(), Qt::Key_Left);
        QVERIFY(moved());
        // The same composition is sent with its cursor attribute at 1, 2 and 3; the rectangle must
        // follow that inner cursor, not only the caret.
        for (int cursor : {1, 2, 3}) {
            const qsizetype heard = updates.size();
            QInputMethodEvent composing(QStringLiteral("にほんご"),
                                        {{QInputMethodEvent::Cursor, cursor, 1, QVariant()}});
            QApplication::sendEvent(field.get(), &composing);
            QVERIFY(updates.size() > heard);
            QVERIFY(moved());
        }
    }

    // Selecting puts the text in the X11 primary selection, where other
    // programs read it; the middle button pastes it.
    void primarySelection()
    {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no primary selection");
        field->setText(QStringLiteral("選んだ文字 rest"));
        field->setCursorPosition(0);
        // Five Shift+Right presses from 0 select 選んだ文字; it is read back through the xclip process,
        // waiting up to 10 seconds for it to finish.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(field.get(), Qt::Key_Right, Qt::ShiftModifier);
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
        QSignalSpy finished(&xclip, &QProcess::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(QString::fromUtf8(xclip.readAllStandardOutput()), QStringLiteral("選んだ文字"));

        QTest::mouseClick(field.get(), Qt::MiddleButton, {}, QPoint(field->width() - 3, field->height() / 2));
        QCOMPARE(field->text(), QStringLiteral("選んだ文字 rest選んだ文字"));

        // Typing inside what was selected leaves the selection's text as it was.
        field->setCursorPosition(2);
        QTest::keyClicks(field.get(), QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("選んxだ文字 rest選んだ文字"));
        QProcess again;
        again.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
        QSignalSpy read(&again, &QProcess::finished);
        QVERIFY(read.wait(10000));
        QCOMPARE(QString::fromUtf8(again.readAllStandardOutput()), QStringLiteral("選んだ文字"));
    }

    // Text dropped on the field goes in where it is dropped.
    void dropInsertsText()
    {
        field->setText(QStringLiteral("ab"));
        QMimeData data;
        data.setText(QStringLiteral("日本"));
        // One pixel past character 1's left edge, so the drop position falls between a and b.
        const QPoint at(field->characterRect(1).left() + 1, field->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.get(), &drop);
        QCOMPARE(field->text(), QStringLiteral("a日本b"));
        QCOMPARE(field->selectedText(), QStringLiteral("日本"));
        field->setReadOnly(true);
        QDragEnterEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field.get(), &refused);
        QVERIFY(!refused.isAccepted());
    }

    // A long line scrolled to its end, replaced by a long line of wider
    // characters: the end of the new one is drawn.
    void replacedLongLineIsDrawn()
    {
        field->resize(734, 22);
        const QImage blank = field->grab().toImage();
        field->setText(QString(16 << 20, u'a'));
        QVERIFY(field->grab().toImage() != blank);
        field->setText(QString(16 << 20, u'あ'));
        const QImage shown = field->grab().toImage();
        // Only the middle half of each row is scanned, away from the edges; more than 100 pixels
        // not in the Base colour there mean the wide characters were drawn.
        const QRgb background = field->palette().color(QPalette::Base).rgb();
        int ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = shown.width() / 4; x < shown.width() * 3 / 4; ++x)
                ink += shown.pixel(x, y) != background;
        QVERIFY2(ink > 100, qPrintable(QStringLiteral("%1 pixels of ink").arg(ink)));
    }
};

QTEST_MAIN(TestTextField)
#include "tst_textfield.moc"
