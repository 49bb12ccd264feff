// The text area: one very long line behaves as an ordinary text does, and
// on ordinary text the keys do what they do in the toolkit's plain text edit.
#include "textarea.h"
#include "typing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

// One line of about 240,000 characters: a token, Japanese with an emoji
// (whose surrogate pair is split by no piece edge), and percent escapes.
QString longLine()
{
    QString line = LongToken(50001) + QStringLiteral("日本語\U0001F600テキスト");
    line += QStringLiteral("%E3%81%82").repeated(20000);
    return line;
}

QAccessibleTextInterface *textInterface(QWidget *w)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

class TestTextArea : public QObject
{
    Q_OBJECT

    std::unique_ptr<TextArea> area;

private slots:
    void init()
    {
        area = std::make_unique<TextArea>();
        area->resize(500, 200);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        area->activateWindow();
        area->setFocus();
        QTRY_VERIFY(area->hasFocus());
    }
    void cleanup() { area.reset(); }

    // Copy, the text handlers read and the screen reader's text are the line
    // itself; the screen reader's rows, read one after another, are the line
    // again, with no break put in.
    void longLineComesBackWhole()
    {
        const QString line = longLine();
        area->setText(line);
        QCOMPARE(area->text(), line);
        QTest::keyClick(area.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), line);

        QAccessibleTextInterface *text = textInterface(area.get());
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), line);
        QString rows;
        int count = 0;
        for (int offset = 0; offset < line.size(); ++count) {
            int start = -1;
            int end = -1;
            const QString row = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            QCOMPARE(start, offset);
            QVERIFY2(end > start && end - start <= WrappedLayout::kPiece, qPrintable(QString::number(offset)));
            QVERIFY(!row.contains(u'\n'));
            rows += row;
            offset = end;
        }
        QCOMPARE(rows, line);
        QVERIFY(count > line.size() / WrappedLayout::kPiece); // it is shown on many rows
    }

    // Typing, deleting, undo and redo in the middle of the long line, and a
    // selection across the edge of two pieces cut and pasted back.
    void editingInTheMiddleOfALongLine()
    {
        const QString line = longLine();
        area->setText(line);
        const qsizetype middle = line.size() / 2;
        area->setCursorPosition(middle);
        QTest::keyClicks(area.get(), QStringLiteral("xy"));
        QCOMPARE(area->text(), line.left(middle) + QStringLiteral("xy") + line.mid(middle));
        QTest::keyClick(area.get(), Qt::Key_Backspace);
        QTest::keyClick(area.get(), Qt::Key_Delete);
        QCOMPARE(area->text(), line.left(middle) + QStringLiteral("x") + line.mid(middle + 1));
        QCOMPARE(area->cursorPosition(), middle + 1);
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->text(), line);
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(area->text(), line.left(middle) + QStringLiteral("xy") + line.mid(middle));
        QTest::keyClick(area.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->text(), line);

        const qsizetype from = 3 * WrappedLayout::kPiece - 10;
        area->setSelection(from, 20);
        area->cut();
        QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(from, 20));
        QCOMPARE(area->text(), line.left(from) + line.mid(from + 20));
        area->paste();
        QCOMPARE(area->text(), line);
        area->undo();
        area->undo();
        QCOMPARE(area->text(), line);
        QVERIFY(!area->isUndoAvailable());
    }

    // The view goes where the cursor goes, at both ends of the long line and
    // in between, and Up and Down keep to their column.
    void viewFollowsTheCursor()
    {
        const QString line = longLine();
        area->setText(line);
        QCOMPARE(area->cursorPosition(), 0);
        QVERIFY(!area->characterRect(0).isEmpty());
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QVERIFY(area->verticalScrollBar()->maximum() > line.size() / 2);

        QTest::keyClick(area.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(area->cursorPosition(), line.size());
        QVERIFY(!area->characterRect(line.size() - 1).isEmpty());
        QVERIFY(area->characterRect(0).isEmpty());
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        QCOMPARE(area->positionAt(area->rect().bottomRight() - QPoint(30, 8)), line.size());

        area->setCursorPosition(line.size() / 2);
        const QRect before = area->characterRect(area->cursorPosition());
        QVERIFY(!before.isEmpty());
        QTest::keyClick(area.get(), Qt::Key_Down);
        const QRect below = area->characterRect(area->cursorPosition());
        QVERIFY(below.top() > before.top());
        QVERIFY(qAbs(below.left() - before.left()) < below.width() + 1);
        QTest::keyClick(area.get(), Qt::Key_Up);
        QCOMPARE(area->cursorPosition(), line.size() / 2);

        // The scroll bar's steps are rows.
        area->setCursorPosition(0);
        qsizetype start = 0;
        qsizetype end = 0;
        QVERIFY(area->rowAround(0, 1, &start, &end));
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(area->verticalScrollBar()->value(), start);
        QVERIFY(area->characterRect(0).isEmpty());
        QVERIFY(!area->characterRect(start).isEmpty());
    }

    // Composing Japanese in the middle of the long line: the preedit shows
    // at the caret and goes in there, and the input method is told where
    // the caret is.
    void composingInALongLine()
    {
        const QString line = longLine();
        area->setText(line);
        const qsizetype middle = line.size() / 2;
        area->setCursorPosition(middle);
        const QRect caret = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(area->rect().contains(caret));
        {
            QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, 2, 1, QVariant()}};
            QInputMethodEvent event(QStringLiteral("にほ"), attributes);
            QApplication::sendEvent(area.get(), &event);
        }
        QCOMPARE(area->text(), line); // nothing is in the text while composing
        const QRect composing = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY(composing.left() > caret.left() || composing.top() > caret.top());
        commitText(area.get(), QStringLiteral("日本"));
        QCOMPARE(area->text(), line.left(middle) + QStringLiteral("日本") + line.mid(middle));
        QCOMPARE(area->cursorPosition(), middle + 2);
        const QString surrounding = area->inputMethodQuery(Qt::ImSurroundingText).toString();
        const int at = area->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QCOMPARE(surrounding.mid(at - 2, 2), QStringLiteral("日本"));
        QVERIFY(surrounding.size() < 4096);
    }

    // A press on the area puts the cursor under the pointer; on rows after
    // line breaks of every kind.
    void clicksFindTheirCharacter()
    {
        area->setText(QStringLiteral("first\r\nsecond\rthird\u2028fourth\u2029fifth"));
        for (const QString word : {"first", "second", "third", "fourth", "fifth"}) {
            const qsizetype at = area->text().indexOf(word) + 2;
            const QRect r = area->characterRect(at);
            QVERIFY2(!r.isEmpty(), qPrintable(word));
            QTest::mouseClick(area.get(), Qt::LeftButton, Qt::NoModifier, r.center() - QPoint(r.width() / 4, 0));
            QCOMPARE(area->cursorPosition(), at);
        }
    }

    // The keys on ordinary text end as they do in the toolkit's plain text
    // edit of the same size and font: the text and where the cursor is.
    void keysAsInThePlainTextEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        const QString lines = QStringLiteral("first line\nsecond, a longer line\n\nshort\nlast line of all");
        // Keys: a character types itself; the letters in brackets are keys.
        QTest::newRow("down, down, down keeps the column") << lines << QStringLiteral("[^home][right][right][right][right][right][right][right][right][right][right][down][down][down][down]");
        QTest::newRow("up from the end") << lines << QStringLiteral("[up][up][up]");
        QTest::newRow("down on the last line") << lines << QStringLiteral("[^end][down]");
        QTest::newRow("up on the first line") << lines << QStringLiteral("[^home][right][right][up]");
        QTest::newRow("home and end") << lines << QStringLiteral("[up][home]x[end]y");
        QTest::newRow("return and backspace") << lines << QStringLiteral("[^home][down][right][return]ab[backspace][backspace][backspace]");
        QTest::newRow("select down and delete") << lines << QStringLiteral("[^home][right][+down][+down][delete]");
        QTest::newRow("word moves over lines") << lines << QStringLiteral("[^home][^right][^right][^right][^right]z[^left][^left][^left]w");
        QTest::newRow("Japanese, up and down")
            << QStringLiteral("日本語の文章です。\n短い\n三行目はもう少し長い文章") << QStringLiteral("[^home][right][right][right][right][down][down][up]x");
        QTest::newRow("typing then undo") << lines << QStringLiteral("[^home]abc[return]def[^z]");
        QTest::newRow("typing then undo twice") << lines << QStringLiteral("[^home]abc[return]def[^z][^z]");
        QTest::newRow("words then undo") << lines << QStringLiteral("[^end]ab cd[^z]");

        // Undo takes back the steps the plain text edit's document takes back.
        QTest::newRow("undo: backspaces after typing") << lines << QStringLiteral("[^end]ab cd[backspace][backspace][^z]");
        QTest::newRow("undo: typing over a selection") << lines << QStringLiteral("[^home][+right][+right][+right]ABC[^z]");
        QTest::newRow("undo: a move between two runs") << lines << QStringLiteral("[^end]ab cd[left]XY[^z]");
        QTest::newRow("undo: delete run then typing") << lines << QStringLiteral("[^home][delete][delete]z[^z][^z]");
        QTest::newRow("undo: line breaks") << lines << QStringLiteral("[^home]a[return]b[return]c[^z][^z][^z]");

        // On the last row Shift+Down selects to the end; on the first,
        // Shift+Up to the start.
        QTest::newRow("shift+down on the last row") << lines << QStringLiteral("[^end][left][left][left][+down]X");
        QTest::newRow("shift+up on the first row") << lines << QStringLiteral("[^home][right][right][+up]X");

        // Right-to-left lines: the arrows follow the line's direction.
        const QString arabic = QStringLiteral("مرحبا بالعالم\nنص عربي\nabc");
        QTest::newRow("right-to-left: right and left") << arabic << QStringLiteral("[^home][right][right][left]X");
        QTest::newRow("right-to-left: word moves") << arabic << QStringLiteral("[^home][^right][^left][^left]X");
        // Combining and emoji sequences move and go as one.
        const QString marks = QStringLiteral("ae\u0301\u0302z\n👨\u200d👩\u200d👧🇯🇵x");
        QTest::newRow("combining: right, delete") << marks << QStringLiteral("[^home][right][right][delete]");
        QTest::newRow("emoji: right, shift+left, delete") << marks << QStringLiteral("[^home][down][right][+right][delete]");
        // Every kind of line break goes whole under Backspace and Delete.
        for (const char *name : {"LF", "CR", "CRLF", "line separator", "paragraph separator"}) {
            const QString brk = QByteArray(name) == "LF" ? QStringLiteral("\n")
                : QByteArray(name) == "CR"               ? QStringLiteral("\r")
                : QByteArray(name) == "CRLF"             ? QStringLiteral("\r\n")
                : QByteArray(name) == "line separator"   ? QStringLiteral("\u2028")
                                                         : QStringLiteral("\u2029");
            QTest::addRow("%s: backspace", name) << QStringLiteral("ab") + brk + QStringLiteral("cd") << QStringLiteral("[^end][left][left][backspace]");
            QTest::addRow("%s: delete", name) << QStringLiteral("ab") + brk + QStringLiteral("cd") << QStringLiteral("[^home][right][right][delete]");
        }
        // Pages move as the plain text edit's do.
        QString many;
        for (int i = 0; i < 120; ++i)
            many += QStringLiteral("line %1\n").arg(i);
        QTest::newRow("page down") << many << QStringLiteral("[^home][right][right][pagedown]");
        QTest::newRow("page down twice, page up") << many << QStringLiteral("[^home][pagedown][pagedown][pageup]");
        QTest::newRow("page down to the end") << many << QStringLiteral("[^end][up][up][pagedown]");
        QTest::newRow("page up to the start") << many << QStringLiteral("[^home][down][down][pageup]");
        QTest::newRow("shift+page down") << many << QStringLiteral("[^home][+pagedown][delete]");
    }

    void keysAsInThePlainTextEdit()
    {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QPlainTextEdit reference;
        reference.setFont(area->font());
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // as the area, whose bar is always there
        reference.resize(area->size());
        reference.show();
        reference.setPlainText(text);
        area->setText(text);
        reference.moveCursor(QTextCursor::End);
        area->setCursorPosition(text.size());

        for (QWidget *w : {static_cast<QWidget *>(&reference), static_cast<QWidget *>(area.get())}) {
            w->activateWindow();
            w->setFocus();
            for (qsizetype i = 0; i < keys.size(); ++i) {
                if (keys.at(i) != u'[') {
                    QTest::keyClick(w, keys.at(i).toLatin1());
                    continue;
                }
                QString name = keys.mid(i + 1, keys.indexOf(u']', i) - i - 1);
                i += name.size() + 1;
                Qt::KeyboardModifiers modifiers;
                if (name.startsWith(u'^')) {
                    modifiers |= Qt::ControlModifier;
                    name.remove(0, 1);
                }
                if (name.startsWith(u'+')) {
                    modifiers |= Qt::ShiftModifier;
                    name.remove(0, 1);
                }
                static const QHash<QString, Qt::Key> named = {
                    {"home", Qt::Key_Home},     {"end", Qt::Key_End},         {"up", Qt::Key_Up},
                    {"down", Qt::Key_Down},     {"left", Qt::Key_Left},       {"right", Qt::Key_Right},
                    {"return", Qt::Key_Return}, {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete},
                    {"z", Qt::Key_Z},           {"a", Qt::Key_A},             {"pagedown", Qt::Key_PageDown},
                    {"pageup", Qt::Key_PageUp},
                };
                QVERIFY2(named.contains(name), qPrintable(name));
                QTest::keyClick(w, named.value(name), modifiers);
            }
        }
        // The plain text edit keeps no CR or CRLF: where ours keeps them,
        // they are read as the line feed it makes of them.
        QString ours = area->text();
        qsizetype cursor = area->cursorPosition();
        for (qsizetype i = ours.indexOf(QStringLiteral("\r\n")); i >= 0; i = ours.indexOf(QStringLiteral("\r\n"))) {
            ours.remove(i, 1);
            if (cursor > i)
                --cursor;
        }
        ours.replace(u'\r', u'\n');
        QString theirs = reference.toPlainText();
        theirs.replace(QChar(0x2029), u'\n');
        ours.replace(QChar(0x2029), u'\n');
        QCOMPARE(ours, theirs);
        QCOMPARE(cursor, qsizetype(reference.textCursor().position()));
    }
};

QTEST_MAIN(TestTextArea)
#include "tst_textarea.moc"
