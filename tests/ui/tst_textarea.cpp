// The text area: one very long line behaves as an ordinary text does, and
// on ordinary text the keys do what they do in the toolkit's plain text edit.
#include "accessibility.h"
#include "textarea.h"
#include "plaintextpoint.h"
#include "typing.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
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
        // Graphemes of 129, 200 and 179 UTF-16 units, longer than anything
        // looked at around the caret at first.
        const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
        const std::pair<const char *, QString> long_graphemes[] = {
            {"e with 128 marks", QStringLiteral("e") + QString(128, QChar(0x301))},
            {"e with 199 marks", QStringLiteral("e") + QString(199, QChar(0x301))},
            {"179-unit emoji sequence", QStringList(15, family).join(QChar(0x200d))},
        };
        for (const auto &[name, grapheme] : long_graphemes) {
            const QString text = QStringLiteral("ab\n") + grapheme + QStringLiteral("x\ncd");
            QTest::addRow("%s: home, right", name) << text << QStringLiteral("[^home][down][home][right]Y");
            QTest::addRow("%s: home, shift+right", name) << text << QStringLiteral("[^home][down][home][+right]Y");
            QTest::addRow("%s: home, delete", name) << text << QStringLiteral("[^home][down][home][delete]");
            QTest::addRow("%s: end, left, backspace", name) << text << QStringLiteral("[^home][down][end][left][backspace][left]Y");
        }
        // Keys whose text lies outside the Basic Multilingual Plane.
        QTest::newRow("emoji and a math letter typed") << lines << QStringLiteral("[^home]a😀b𝐀c[return]😀");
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

        // At the edge of two pieces of a long line, and away from one: the
        // rows are the whole line's, so Down, End, Home and typing land
        // where they land in the plain text edit.
        QString words;
        for (int i = 0; words.size() < 2 * 2048 + 300; ++i)
            words += QStringLiteral("word%1 ").arg(i % 97);
        const QString downToEdge = QStringLiteral("[^home]") + QStringLiteral("[down]").repeated(40);
        QTest::newRow("piece edge: down over it") << words << downToEdge + QStringLiteral("[down][down]X");
        QTest::newRow("piece edge: end and home") << words << downToEdge + QStringLiteral("[end]Y[home]Z");
        QTest::newRow("piece edge: up from past it") << words << downToEdge + QStringLiteral("[down][down][down][up][up]W");
        QTest::newRow("away from an edge: end") << words << QStringLiteral("[^home][down][down][end]Y");
        // (Right-to-left rows at a piece edge are checked against the
        // toolkit's layout in tst_wrappedlayout: the plain text edit's own
        // Down stops moving after a few rows of a wrapped right-to-left line.)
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
                if (keys.at(i).isHighSurrogate()) {
                    // A key that types a character of another plane.
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, keys.mid(i, 2));
                    QApplication::sendEvent(w, &press);
                    ++i;
                    continue;
                }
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

// The area's habits beside the plain text edit's, each in a window of the
// same size and font.
class TestTextAreaHabits : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    TextArea *area = nullptr;
    QPlainTextEdit *reference = nullptr;

    // A mouse event with the left button as given, sent to `w` at `at`.
    static void send(QWidget *w, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // Where the plain text edit's character `position` is, in its viewport.
    QPoint theirs(int position) const { return QuarterIntoCharacter(*reference, position); }
    QPoint ours(qsizetype position) const
    {
        const QRect r = area->characterRect(position);
        return QPoint(r.left() + r.width() / 4, r.center().y());
    }
    std::pair<int, int> theirSelection() const
    {
        return {reference->textCursor().selectionStart(), reference->textCursor().selectionEnd()};
    }
    std::pair<int, int> ourSelection() const
    {
        return {int(area->selectionStart()), int(area->selectionStart() + area->selectionLength())};
    }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        area = new TextArea(window.get());
        reference = new QPlainTextEdit(window.get());
        reference->setFont(area->font());
        reference->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setGeometry(0, 0, 400, 200);
        reference->setGeometry(0, 210, 400, 200);
        window->resize(400, 420);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() { window.reset(); }

    // An area never shown has had no resize: a text with long graphemes
    // goes in, and the keys move over them as over the plain text edit's.
    void unsizedWithLongGraphemes()
    {
        const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
        const QString text = QStringLiteral("I ❤ 🏳️\u200d🌈z\ne") + QString(199, QChar(0x301)) + QStringLiteral("\n")
            + QStringList(15, family).join(QChar(0x200d));
        TextArea unsized;
        QPlainTextEdit plain;
        unsized.setText(text);
        plain.setPlainText(text);
        for (QWidget *w : {static_cast<QWidget *>(&unsized), static_cast<QWidget *>(&plain)}) {
            QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
        }
        QCOMPARE(unsized.cursorPosition(), plain.textCursor().position());
        QCOMPARE(unsized.selectedText(), plain.textCursor().selectedText().replace(QChar(0x2029), u'\n'));
    }

    // A triple click selects the line with its break.
    void tripleClickSelectsTheLine()
    {
        const QString text = QStringLiteral("first line\nsecond line here\nthird");
        area->setText(text);
        reference->setPlainText(text);
        const int at = int(text.indexOf(QStringLiteral("line here")));
        for (auto [w, point] : {std::pair<QWidget *, QPoint>{area, ours(at)},
                                std::pair<QWidget *, QPoint>{reference->viewport(), theirs(at)}}) {
            QTest::mouseDClick(w, Qt::LeftButton, {}, point);
            QTest::mouseClick(w, Qt::LeftButton, {}, point);
        }
        QCOMPARE(ourSelection(), theirSelection());
        QCOMPARE(area->selectedText(), QStringLiteral("second line here\n"));
    }

    // After a double click, a drag with the button held selects by words.
    void doubleClickDragByWords()
    {
        const QString text = QStringLiteral("alpha beta gamma delta epsilon");
        area->setText(text);
        reference->setPlainText(text);
        const int word = 7, later = 20; // in "beta", at the end of "delta"
        send(area, QEvent::MouseButtonPress, ours(word), Qt::LeftButton);
        send(area, QEvent::MouseButtonRelease, ours(word), Qt::NoButton);
        send(area, QEvent::MouseButtonDblClick, ours(word), Qt::LeftButton);
        send(area, QEvent::MouseMove, ours(later), Qt::LeftButton);
        send(area, QEvent::MouseButtonRelease, ours(later), Qt::NoButton);
        QWidget *viewport = reference->viewport();
        send(viewport, QEvent::MouseButtonPress, theirs(word), Qt::LeftButton);
        send(viewport, QEvent::MouseButtonRelease, theirs(word), Qt::NoButton);
        send(viewport, QEvent::MouseButtonDblClick, theirs(word), Qt::LeftButton);
        send(viewport, QEvent::MouseMove, theirs(later), Qt::LeftButton);
        send(viewport, QEvent::MouseButtonRelease, theirs(later), Qt::NoButton);
        QCOMPARE(ourSelection(), theirSelection());
        QCOMPARE(area->selectedText(), QStringLiteral("beta gamma delta"));
    }

    // A drag held under the area goes on scrolling, the mouse still, and
    // reaches the end of the text; the plain text edit scrolls too.
    void dragHeldBelowScrollsOn()
    {
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        area->setText(text);
        reference->setPlainText(text);
        area->setFocus();
        send(area, QEvent::MouseButtonPress, ours(2), Qt::LeftButton);
        send(area, QEvent::MouseMove, QPoint(50, area->height() + 150), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(area->cursorPosition(), text.size(), 20000);
        send(area, QEvent::MouseButtonRelease, QPoint(50, area->height() + 150), Qt::NoButton);
        QCOMPARE(area->selectedText(), text.mid(2));

        QWidget *viewport = reference->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, theirs(2));
        QTest::mouseMove(viewport, QPoint(50, viewport->height() + 150));
        QTRY_VERIFY_WITH_TIMEOUT(reference->verticalScrollBar()->value() > 5, 5000);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, viewport->height() + 150));
    }

    // A press in the selection that does not drag puts the caret there.
    void pressInTheSelectionPlacesTheCaret()
    {
        const QString text = QStringLiteral("alpha beta gamma");
        area->setText(text);
        reference->setPlainText(text);
        area->setFocus();
        area->selectAll();
        reference->selectAll();
        QTest::mouseClick(area, Qt::LeftButton, {}, ours(8));
        QTest::mouseClick(reference->viewport(), Qt::LeftButton, {}, theirs(8));
        QCOMPARE(ourSelection(), theirSelection());
        QCOMPARE(area->cursorPosition(), qsizetype(reference->textCursor().position()));
    }

    // After the end of a scrolled text is deleted, the view is filled down
    // to the last row, no blank space under it while rows above are
    // hidden, from about the line the plain text edit shows first.
    void viewAfterTheTextShrinks()
    {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        area->setText(text);
        reference->setPlainText(text);
        for (QWidget *w : {static_cast<QWidget *>(area), static_cast<QWidget *>(reference)}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 250; ++i)
                QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
            QTest::keyClick(w, Qt::Key_Delete);
        }
        reference->grab();
        const int theirFirst = reference->cursorForPosition(QPoint(2, 2)).blockNumber();
        const QString ourText = area->text();
        const int ourFirst = int(ourText.left(area->positionAt(QPoint(10, 6))).count(u'\n'));
        QVERIFY2(std::abs(ourFirst - theirFirst) <= 1, qPrintable(QStringLiteral("%1 not %2").arg(ourFirst).arg(theirFirst)));
        QVERIFY(ourFirst > 0);
        const QRect last = area->characterRect(ourText.size() - 2);
        QVERIFY(!last.isEmpty());
        QVERIFY2(area->height() - last.bottom() < 2 * last.height(), qPrintable(QString::number(last.bottom())));
    }

    // Without the focus the area keeps its selection but does not draw it;
    // it draws it again when the focus comes back.
    void selectionShownOnlyWithTheFocus()
    {
        area->setText(QStringLiteral("selected text here"));
        area->setFocus();
        QTRY_VERIFY(area->hasFocus());
        // Pixels in the highlight's colours, focused or not.
        auto highlighted = [this] {
            const QImage shot = area->grab().toImage();
            const QRgb active = area->palette().color(QPalette::Active, QPalette::Highlight).rgb();
            const QRgb inactive = area->palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
            int count = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    count += shot.pixel(x, y) == active || shot.pixel(x, y) == inactive;
            return count;
        };
        const int frame = highlighted(); // a style may draw the focus frame in that colour
        area->setSelection(0, 13);
        QVERIFY(highlighted() > frame + 100);
        reference->setFocus();
        QTRY_VERIFY(!area->hasFocus());
        QCOMPARE(area->selectedText(), QStringLiteral("selected text"));
        QVERIFY(highlighted() < 100);
        area->setFocus();
        QTRY_VERIFY(area->hasFocus());
        QVERIFY(highlighted() > frame + 100);
    }

    // Read-only, the area takes only the keys that move and copy.
    void readOnlyShortcuts()
    {
        QStringList fired;
        for (const QString &keys : {QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+Z"), QStringLiteral("X")}) {
            auto *shortcut = new QShortcut(QKeySequence(keys), window.get());
            connect(shortcut, &QShortcut::activated, this, [&fired, keys] { fired << keys; });
        }
        QStringList firedFor[2];
        int i = 0;
        for (QWidget *w : {static_cast<QWidget *>(area), static_cast<QWidget *>(reference)}) {
            w->setProperty("plainText", QStringLiteral("fixed"));
            area->setText(QStringLiteral("fixed"));
            w->setProperty("readOnly", true);
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
            fired.clear();
            for (const char *keys : {"Ctrl+V", "Ctrl+Z", "X"})
                QTest::keySequence(window.get(), QKeySequence(QString::fromLatin1(keys)));
            firedFor[i++] = fired;
        }
        QCOMPARE(firedFor[0], firedFor[1]);
        QCOMPARE(area->text(), QStringLiteral("fixed"));
        // Its text can still be selected: the I-beam over it.
        QCOMPARE(area->cursor().shape(), reference->viewport()->cursor().shape());
        area->setReadOnly(false);
        reference->setReadOnly(false);
        QCOMPARE(area->cursor().shape(), reference->viewport()->cursor().shape());
    }

    // What Select All leaves in the X11 primary selection: the slot (the
    // Edit menu's item) and the key.
    void selectAllAndThePrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard->supportsSelection());
        for (const bool byKey : {false, true}) {
            QStringList left;
            area->setText(QStringLiteral("alpha\nbeta"));
            reference->setPlainText(QStringLiteral("alpha\nbeta"));
            for (QWidget *w : {static_cast<QWidget *>(area), static_cast<QWidget *>(reference)}) {
                w->setFocus();
                QTRY_VERIFY(w->hasFocus());
                clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
                if (byKey)
                    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                else
                    QMetaObject::invokeMethod(w, "selectAll");
                left << clipboard->text(QClipboard::Selection);
            }
            QCOMPARE(area->selectedText(), QStringLiteral("alpha\nbeta"));
            QVERIFY2(left[0] == left[1], qPrintable(left.join(u'|') + (byKey ? " by key" : " by the slot")));
        }
    }

    // Deleting the area while its menu is open: the menu goes with it.
    void deletedWhileItsMenuIsOpen()
    {
        area->setText(QStringLiteral("text"));
        area->setFocus();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area, &menu);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QPointer<QWidget> popup = QApplication::activePopupWidget();
        // It shows the shortcuts of its items.
        QStringList captions;
        for (QAction *action : popup->actions())
            captions << action->text();
        QVERIFY2(captions.join(u'|').contains(QStringLiteral("\t") + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText)),
                 qPrintable(captions.join(u'|')));
        delete area;
        area = nullptr;
        QTRY_VERIFY(!popup);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallAccessibleFactory(); // as the program does at start-up
    int failed = 0;
    {
        TestTextArea area;
        failed += QTest::qExec(&area, argc, argv);
    }
    {
        TestTextAreaHabits habits;
        failed += QTest::qExec(&habits, argc, argv);
    }
    return failed;
}
#include "tst_textarea.moc"
