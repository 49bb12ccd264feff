// The same keys, input-method events and clicks given to a TextField and to
// the toolkit's QLineEdit holding the same text must leave the same text,
// cursor, selection and answers to the input method's questions.
//
// Where the field differs on purpose, the table says so:
// - it has no length limit, so it answers no maximum length (the line edit: 32767);
// - around a long text it shows an input method only a stretch of it around
//   the cursor, with positions within that stretch;
// - line breaks stay in its text (shown as ↵), and Backspace and Delete take
//   a CRLF whole (the line edit takes only its LF, leaving a lone CR);
// - its caret never stands inside a grapheme;
// - a drag after a double click extends by words, and a drag held past the
//   edge goes on scrolling (the line edit extends by characters, and
//   scrolls only while the mouse moves);
// - Ctrl+Home and Ctrl+End (with Shift or not) go to its start and end, as
//   Home and End do (the line edit leaves those keys to the window).
#include "textfield.h"
#include "typing.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyleHints>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>
#include <functional>

namespace {

using Steps = std::function<void(QWidget *)>;

void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, k, m);
}

void imEvent(QWidget *w, const QString &preedit, const QList<QInputMethodEvent::Attribute> &attributes,
             const QString &commit = QString(), int replaceFrom = 0, int replaceLength = 0)
{
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit, replaceFrom, replaceLength);
    QApplication::sendEvent(w, &event);
}

// Two clauses as an input method shows them: the active one highlighted.
QList<QInputMethodEvent::Attribute> clauses(int cursor)
{
    QTextCharFormat active;
    active.setBackground(Qt::darkBlue);
    active.setForeground(Qt::white);
    QTextCharFormat other;
    other.setFontUnderline(true);
    return {
        {QInputMethodEvent::TextFormat, 0, 2, active},
        {QInputMethodEvent::TextFormat, 2, 3, other},
        {QInputMethodEvent::Cursor, cursor, 1, QVariant()},
    };
}

// The x of the middle of character `i` in the field; the line edit lays
// out the same text with the same font and margins.
int xOf(QWidget *w, int i)
{
    auto *field = qobject_cast<TextField *>(w);
    if (!field)
        field = w->parentWidget()->findChild<TextField *>();
    return field->characterRect(i).center().x();
}

const QString kToken = LongToken(10000);

// Graphemes of 129, 200 and 179 UTF-16 units: an accented letter, and
// fifteen families joined into one emoji sequence.
QList<std::pair<const char *, QString>> LongGraphemes()
{
    const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
    return {
        {"e with 128 marks", QStringLiteral("e") + QString(128, QChar(0x301))},
        {"e with 199 marks", QStringLiteral("e") + QString(199, QChar(0x301))},
        {"179-unit emoji sequence", QStringList(15, family).join(QChar(0x200d))},
    };
}

// Longer than the field is wide, so that it is scrolled; short enough that
// the input method sees all of it, so that the caret's place is compared.
const QString kArabic = QStringLiteral("مرحبا بالعالم هذا نص عربي طويل ").repeated(20);
const QString kLatin = QStringLiteral("scrolled words in a field ").repeated(40);

void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestTextFieldVsLineEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    TextField *field = nullptr;
    QLineEdit *line = nullptr;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        field = new TextField(window.get());
        line = new QLineEdit(window.get());
        line->setMaxLength(32767);
        field->setGeometry(10, 10, 500, 26);
        line->setGeometry(10, 50, 500, 26);
        window->resize(520, 90);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() { window.reset(); }

    void sameAsLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Steps>("steps");

        const QString japanese = QStringLiteral("今日は 晴れ、😀絵文字 テスト.txt");
        const QString token = QStringLiteral("x ") + kToken + QStringLiteral(" y");
        QTest::newRow("ctrl+right over a 10,000-character token") << token << 2 << Steps([](QWidget *w) {
            key(w, Qt::Key_Right, Qt::ControlModifier);
        });
        QTest::newRow("ctrl+left back over it") << token << int(token.size() - 2) << Steps([](QWidget *w) {
            key(w, Qt::Key_Left, Qt::ControlModifier);
        });
        QTest::newRow("ctrl+shift+right selects the token") << token << 2 << Steps([](QWidget *w) {
            key(w, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        });
        QTest::newRow("ctrl+backspace deletes the token") << token << int(token.size() - 2) << Steps([](QWidget *w) {
            key(w, Qt::Key_Left);
            key(w, Qt::Key_Backspace, Qt::ControlModifier);
        });
        QTest::newRow("ctrl+delete deletes a word") << QStringLiteral("one two three") << 4 << Steps([](QWidget *w) {
            key(w, Qt::Key_Delete, Qt::ControlModifier);
        });
        QTest::newRow("ctrl+right through Japanese and emoji") << japanese << 0 << Steps([](QWidget *w) {
            for (int i = 0; i < 5; ++i)
                key(w, Qt::Key_Right, Qt::ControlModifier);
        });
        QTest::newRow("ctrl+left through Japanese and emoji") << japanese << int(japanese.size()) << Steps([](QWidget *w) {
            for (int i = 0; i < 4; ++i)
                key(w, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        });
        QTest::newRow("ctrl+backspace in Japanese") << japanese << 10 << Steps([](QWidget *w) {
            key(w, Qt::Key_Backspace, Qt::ControlModifier);
        });
        QTest::newRow("click and shift-click") << japanese << 0 << Steps([](QWidget *w) {
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(xOf(w, 3), w->height() / 2));
            QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(xOf(w, 9), w->height() / 2));
        });
        QTest::newRow("double click selects a word") << QStringLiteral("alpha beta-gamma delta") << 0
                                                     << Steps([](QWidget *w) {
                                                            QTest::mouseDClick(w, Qt::LeftButton, {},
                                                                               QPoint(xOf(w, 7), w->height() / 2));
                                                        });
        QTest::newRow("double click in Japanese") << japanese << 0 << Steps([](QWidget *w) {
            QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(xOf(w, 5), w->height() / 2));
        });
        QTest::newRow("composing with clauses") << QStringLiteral("「」") << 1 << Steps([](QWidget *w) {
            imEvent(w, QStringLiteral("きょうは"), clauses(2));
        });
        QTest::newRow("composing, then committing") << QStringLiteral("「」") << 1 << Steps([](QWidget *w) {
            imEvent(w, QStringLiteral("きょうは"), clauses(4));
            imEvent(w, QString(), {}, QStringLiteral("今日は"));
        });
        QTest::newRow("composing over a selection") << QStringLiteral("abcdef") << 6 << Steps([](QWidget *w) {
            key(w, Qt::Key_Left, Qt::ShiftModifier);
            key(w, Qt::Key_Left, Qt::ShiftModifier);
            imEvent(w, QStringLiteral("に"), clauses(1));
        });
        QTest::newRow("reconversion replaces the selection") << QStringLiteral("今日は晴れ") << 0
                                                               << Steps([](QWidget *w) {
                                                                      key(w, Qt::Key_Right, Qt::ShiftModifier);
                                                                      key(w, Qt::Key_Right, Qt::ShiftModifier);
                                                                      imEvent(w, QStringLiteral("きょう"), clauses(3));
                                                                      imEvent(w, QString(), {}, QStringLiteral("明日"));
                                                                  });
        QTest::newRow("commit replacing before the cursor") << QStringLiteral("今日は") << 2 << Steps([](QWidget *w) {
            imEvent(w, QString(), {}, QStringLiteral("明日"), -2, 2);
        });
        QTest::newRow("selection asked by the input method") << QStringLiteral("日本語テキスト") << 0
                                                               << Steps([](QWidget *w) {
                                                                      imEvent(w, QString(),
                                                                              {{QInputMethodEvent::Selection, 3, 4,
                                                                                QVariant()}});
                                                                  });
        // Keys whose text lies outside the Basic Multilingual Plane, as an
        // emoji picker or a typing tool sends them: one code point a key.
        QTest::newRow("emoji and a math letter typed as keys") << QStringLiteral("x") << 1 << Steps([](QWidget *w) {
            for (const QString &text : {QStringLiteral("a"), QStringLiteral("😀"), QStringLiteral("b"),
                                        QStringLiteral("𝐀"), QStringLiteral("c")}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                QApplication::sendEvent(w, &press);
            }
        });
        QTest::newRow("emoji typed and deleted") << QStringLiteral("a") << 1 << Steps([](QWidget *w) {
            imEvent(w, QString(), {}, QStringLiteral("😀👍🏽"));
            key(w, Qt::Key_Backspace);
            key(w, Qt::Key_Left);
        });

        // Right-to-left text: the arrows follow the paragraph, Home shows its
        // start at the right edge, and a short one is aligned to the right.
        QTest::newRow("right-to-left: Right goes back") << kArabic << 40 << Steps([](QWidget *w) {
            key(w, Qt::Key_Right);
            key(w, Qt::Key_Right, Qt::ShiftModifier);
            key(w, Qt::Key_Right, Qt::ControlModifier);
        });
        QTest::newRow("right-to-left: Left goes on") << kArabic << 40 << Steps([](QWidget *w) {
            key(w, Qt::Key_Left);
            key(w, Qt::Key_Left, Qt::ControlModifier);
        });
        QTest::newRow("right-to-left: Home after End") << kArabic << 0 << Steps([](QWidget *w) {
            key(w, Qt::Key_End);
            key(w, Qt::Key_Home);
        });
        QTest::newRow("right-to-left: End") << kArabic << 0 << Steps([](QWidget *w) { key(w, Qt::Key_End); });
        QTest::newRow("right-to-left: short") << QStringLiteral("مرحبا") << 2 << Steps([](QWidget *w) {
            key(w, Qt::Key_Home);
        });
        // Combining and emoji sequences move and go as one, but Backspace
        // takes one code point, as in the line edit.
        QTest::newRow("combining: right and delete") << QStringLiteral("ae\u0301\u0302z") << 1 << Steps([](QWidget *w) {
            key(w, Qt::Key_Right);
            key(w, Qt::Key_Left);
            key(w, Qt::Key_Delete);
        });
        QTest::newRow("combining: backspace") << QStringLiteral("ae\u0301z") << 3 << Steps([](QWidget *w) {
            key(w, Qt::Key_Backspace);
        });
        QTest::newRow("family emoji: right, shift+left, delete")
            << QStringLiteral("a👨\u200d👩\u200d👧b") << 1 << Steps([](QWidget *w) {
                   key(w, Qt::Key_Right);
                   key(w, Qt::Key_Left, Qt::ShiftModifier);
                   key(w, Qt::Key_Delete);
               });
        // Graphemes longer than anything looked at around the caret at first.
        for (const auto &[name, grapheme] : LongGraphemes()) {
            const QString text = grapheme + QStringLiteral("x");
            QTest::addRow("%s: home, right", name) << text << 0 << Steps([](QWidget *w) {
                key(w, Qt::Key_Home);
                key(w, Qt::Key_Right);
            });
            QTest::addRow("%s: home, shift+right", name) << text << 0 << Steps([](QWidget *w) {
                key(w, Qt::Key_Home);
                key(w, Qt::Key_Right, Qt::ShiftModifier);
            });
            QTest::addRow("%s: home, delete", name) << text << 0 << Steps([](QWidget *w) {
                key(w, Qt::Key_Home);
                key(w, Qt::Key_Delete);
            });
            QTest::addRow("%s: end, left, backspace, left", name) << text << 0 << Steps([](QWidget *w) {
                key(w, Qt::Key_End);
                key(w, Qt::Key_Left);
                key(w, Qt::Key_Backspace);
                key(w, Qt::Key_Left);
            });
        }
        QTest::newRow("flags: right twice") << QStringLiteral("🇯🇵🇫🇷x") << 0 << Steps([](QWidget *w) {
            key(w, Qt::Key_Right);
            key(w, Qt::Key_Right);
        });
        // Line breaks of one character go as the line edit takes them.
        for (const char *name : {"LF", "CR", "line separator"}) {
            const QString brk = name[0] == 'L' && name[1] == 'F' ? QStringLiteral("\n")
                                : name[0] == 'C' ? QStringLiteral("\r") : QStringLiteral("\u2028");
            QTest::addRow("%s: backspace and delete", name) << QStringLiteral("ab") + brk + QStringLiteral("cd") << 3 << Steps([](QWidget *w) {
                key(w, Qt::Key_Backspace);
                key(w, Qt::Key_Left);
                key(w, Qt::Key_Delete);
            });
        }
        // The view after the text shrinks, away from the field's start: what
        // is left shows from where the line edit shows it.
        QTest::newRow("view: select all and type") << kLatin << int(kLatin.size()) << Steps([](QWidget *w) {
            key(w, Qt::Key_A, Qt::ControlModifier);
            type(w, QStringLiteral("abc"));
        });
        QTest::newRow("view: select all and paste") << kLatin << int(kLatin.size()) << Steps([](QWidget *w) {
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
            key(w, Qt::Key_A, Qt::ControlModifier);
            key(w, Qt::Key_V, Qt::ControlModifier);
        });
        QTest::newRow("view: the tail deleted") << kLatin << int(kLatin.size()) << Steps([](QWidget *w) {
            for (int i = 0; i < 500; ++i)
                key(w, Qt::Key_Left, Qt::ShiftModifier);
            key(w, Qt::Key_Delete);
        });
        QTest::newRow("view: backspace at the end") << kLatin << int(kLatin.size()) << Steps([](QWidget *w) {
            for (int i = 0; i < 30; ++i)
                key(w, Qt::Key_Backspace);
        });
        // Undo takes back what the line edit takes back.
        QTest::newRow("undo: words with spaces are one step") << QString() << 0 << Steps([](QWidget *w) {
            type(w, QStringLiteral("ab cd ef"));
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: typing over a selection") << QStringLiteral("123") << 3 << Steps([](QWidget *w) {
            key(w, Qt::Key_A, Qt::ControlModifier);
            type(w, QStringLiteral("ABC"));
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: backspaces after typing") << QString() << 0 << Steps([](QWidget *w) {
            type(w, QStringLiteral("ab cd"));
            key(w, Qt::Key_Backspace);
            key(w, Qt::Key_Backspace);
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: twice after backspaces") << QString() << 0 << Steps([](QWidget *w) {
            type(w, QStringLiteral("ab cd"));
            key(w, Qt::Key_Backspace);
            key(w, Qt::Key_Z, Qt::ControlModifier);
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: a move between two runs") << QString() << 0 << Steps([](QWidget *w) {
            type(w, QStringLiteral("ab cd"));
            key(w, Qt::Key_Left);
            type(w, QStringLiteral("XY"));
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: a paste is a step") << QStringLiteral("x") << 1 << Steps([](QWidget *w) {
            QGuiApplication::clipboard()->setText(QStringLiteral("PASTE"));
            type(w, QStringLiteral("ab"));
            key(w, Qt::Key_V, Qt::ControlModifier);
            type(w, QStringLiteral("cd"));
            key(w, Qt::Key_Z, Qt::ControlModifier);
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("undo: a delete run") << QStringLiteral("abcdef") << 1 << Steps([](QWidget *w) {
            key(w, Qt::Key_Delete);
            key(w, Qt::Key_Delete);
            type(w, QStringLiteral("z"));
            key(w, Qt::Key_Z, Qt::ControlModifier);
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        // The mouse: a triple click selects everything, a drag well below
        // the field selects to its end, and a press in the selection places
        // the caret.
        QTest::newRow("mouse: triple click") << QStringLiteral("alpha beta gamma") << 0 << Steps([](QWidget *w) {
            const QPoint at(xOf(w, 7), w->height() / 2);
            QTest::mouseDClick(w, Qt::LeftButton, {}, at);
            QTest::mouseClick(w, Qt::LeftButton, {}, at);
        });
        QTest::newRow("mouse: drag below selects to the end") << QStringLiteral("alpha beta gamma") << 0
                                                                << Steps([](QWidget *w) {
                                                                       const QPoint at(xOf(w, 3), w->height() / 2);
                                                                       QTest::mousePress(w, Qt::LeftButton, {}, at);
                                                                       QTest::mouseMove(w, at + QPoint(0, 40));
                                                                       QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(0, 40));
                                                                   });
        QTest::newRow("mouse: drag above selects to the start") << QStringLiteral("alpha beta gamma") << 0
                                                                  << Steps([](QWidget *w) {
                                                                         const QPoint at(xOf(w, 12), w->height() / 2);
                                                                         QTest::mousePress(w, Qt::LeftButton, {}, at);
                                                                         QTest::mouseMove(w, at - QPoint(0, 40));
                                                                         QTest::mouseRelease(w, Qt::LeftButton, {}, at - QPoint(0, 40));
                                                                     });
        // The slots as a program calls them.
        QTest::newRow("clear, then undo") << QStringLiteral("alpha") << 5 << Steps([](QWidget *w) {
            type(w, QStringLiteral(" beta"));
            QMetaObject::invokeMethod(w, "clear");
            QVERIFY(w->property("text").toString().isEmpty());
            key(w, Qt::Key_Z, Qt::ControlModifier);
        });
        QTest::newRow("clear, undo, redo") << QStringLiteral("alpha") << 2 << Steps([](QWidget *w) {
            QMetaObject::invokeMethod(w, "clear");
            key(w, Qt::Key_Z, Qt::ControlModifier);
            key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        });
        for (const auto &[start, length] : {std::pair(-1, 3), std::pair(-1, -1), std::pair(6, 1), std::pair(5, -2),
                                            std::pair(2, 100)}) {
            QTest::addRow("setSelection(%d, %d)", start, length) << QStringLiteral("alpha") << 1
                                                                << Steps([start = start, length = length](QWidget *w) {
                                                                       if (auto *f = qobject_cast<TextField *>(w))
                                                                           f->setSelection(start, length);
                                                                       else
                                                                           static_cast<QLineEdit *>(w)->setSelection(start, length);
                                                                   });
        }
        QTest::newRow("mouse: press in the selection") << QStringLiteral("alpha beta gamma") << 0 << Steps([](QWidget *w) {
            key(w, Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(xOf(w, 4), w->height() / 2));
        });
    }
    void sameAsLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(Steps, steps);
        field->setText(text);
        line->setText(text);
        field->setCursorPosition(cursor);
        line->setCursorPosition(cursor);
        // Both find their view where the cursor now is, as they do on screen
        // (the line edit only when it paints).
        field->grab();
        line->grab();

        // Each widget is read while it still has the focus: losing it ends
        // a composition.
        const Qt::InputMethodQuery queries[] = {
            Qt::ImEnabled, Qt::ImReadOnly, Qt::ImHints, Qt::ImAbsolutePosition, Qt::ImSurroundingText,
            Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
            Qt::ImTextAfterCursor, Qt::ImCursorRectangle, Qt::ImMaximumTextLength,
        };
        struct State
        {
            QString text;
            int cursor;
            QString selected;
            int selectionStart;
            std::map<Qt::InputMethodQuery, QVariant> answers;
        };
        auto run = [&](QWidget *w) {
            w->setFocus();
            [&] { QTRY_VERIFY(w->hasFocus()); }();
            steps(w);
            w->grab(); // the line edit finds its view when it paints
            State state{w->property("text").toString(), w->property("cursorPosition").toInt(),
                        w->property("selectedText").toString(), 0, {}};
            state.selectionStart = field == w ? int(field->selectionStart()) : line->selectionStart();
            for (const auto query : queries)
                state.answers[query] = w->inputMethodQuery(query);
            return state;
        };
        const State got = run(field);
        const State want = run(line);
        QCOMPARE(got.text.size(), want.text.size());
        QCOMPARE(got.text, want.text);
        QCOMPARE(got.cursor, want.cursor);
        QCOMPARE(got.selected, want.selected);
        if (!want.selected.isEmpty())
            QCOMPARE(got.selectionStart, want.selectionStart);

        for (const auto query : {Qt::ImEnabled, Qt::ImReadOnly, Qt::ImHints, Qt::ImAbsolutePosition})
            QCOMPARE(got.answers.at(query), want.answers.at(query));
        const Qt::InputMethodQuery windowed[] = {Qt::ImSurroundingText, Qt::ImCursorPosition, Qt::ImAnchorPosition,
                                                 Qt::ImCurrentSelection, Qt::ImTextBeforeCursor,
                                                 Qt::ImTextAfterCursor};
        if (text.size() <= 2000) {
            for (const auto query : windowed)
                QCOMPARE(got.answers.at(query), want.answers.at(query));
            // The candidate window goes where the line edit would put it.
            const int x = got.answers.at(Qt::ImCursorRectangle).toRect().center().x();
            const int reference = want.answers.at(Qt::ImCursorRectangle).toRect().center().x();
            QVERIFY2(std::abs(x - reference) <= 1, qPrintable(QStringLiteral("%1 not %2").arg(x).arg(reference)));
        } else {
            // A stretch of the line edit's answer, around the cursor.
            const QString around = got.answers.at(Qt::ImSurroundingText).toString();
            const int at = got.answers.at(Qt::ImCursorPosition).toInt();
            QVERIFY(around.size() <= 2 * 1024 + 1);
            QCOMPARE(around, want.text.mid(want.cursor - at, around.size()));
            QVERIFY(want.answers.at(Qt::ImTextBeforeCursor).toString().endsWith(
                got.answers.at(Qt::ImTextBeforeCursor).toString()));
            QVERIFY(want.answers.at(Qt::ImTextAfterCursor).toString().startsWith(
                got.answers.at(Qt::ImTextAfterCursor).toString()));
        }
        QVERIFY(field->rect().contains(got.answers.at(Qt::ImCursorRectangle).toRect().center()));
        // No length limit, where the line edit has one.
        QVERIFY(!got.answers.at(Qt::ImMaximumTextLength).isValid());
        QCOMPARE(want.answers.at(Qt::ImMaximumTextLength).toInt(), 32767);
    }
};

// Habits around the keys and the mouse, the focus and the menu, the field
// beside the line edit in one window.
class TestTextFieldHabits : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    TextField *field = nullptr;
    QLineEdit *line = nullptr;
    QPushButton *button = nullptr;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        button = new QPushButton(QStringLiteral("b"), window.get());
        field = new TextField(window.get());
        line = new QLineEdit(window.get());
        button->setGeometry(10, 90, 60, 24);
        field->setGeometry(10, 10, 500, 26);
        line->setGeometry(10, 50, 500, 26);
        window->resize(520, 130);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() { window.reset(); }

    // The selection goes with the focus, except to a menu; tabbing in
    // selects everything unless part of it is selected already.
    void selectionOnFocusInAndOut()
    {
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setProperty("text", QStringLiteral("alpha beta"));
            QWidget::setTabOrder(button, w);
            auto selected = [w] { return w->property("selectedText").toString(); };
            // Part selected while the focus is elsewhere: Tab keeps it.
            if (w == field)
                field->setSelection(0, 5);
            else
                line->setSelection(0, 5);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Tab);
            QTRY_VERIFY(w->hasFocus());
            QCOMPARE(selected(), QStringLiteral("alpha"));
            // Leaving by Shift+Tab gives the selection up...
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_VERIFY(button->hasFocus());
            QCOMPARE(selected(), QString());
            // ...and coming back by Tab selects everything.
            QTest::keyClick(button, Qt::Key_Tab);
            QTRY_VERIFY(w->hasFocus());
            QCOMPARE(selected(), QStringLiteral("alpha beta"));
        }
    }

    // A field on a page never shown has had no resize: a text ending in a
    // long grapheme goes in (the call returns), and the keys move over it
    // as over the line edit's.
    void unsizedWithALongLastGrapheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("rainbow flag") << QStringLiteral("I ❤ 🏳️\u200d🌈z");
        QTest::newRow("family") << QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
        QTest::newRow("e with 5 marks") << QStringLiteral("e") + QString(5, QChar(0x301));
        for (const auto &[name, grapheme] : LongGraphemes())
            QTest::newRow(name) << QStringLiteral("a ") + grapheme;
    }
    void unsizedWithALongLastGrapheme()
    {
        QFETCH(QString, text);
        TextField unsized;
        QLineEdit reference;
        unsized.setText(text);
        reference.setText(text);
        QCOMPARE(unsized.cursorPosition(), reference.cursorPosition());
        for (QWidget *w : {static_cast<QWidget *>(&unsized), static_cast<QWidget *>(&reference)}) {
            key(w, Qt::Key_Left);
            key(w, Qt::Key_Left, Qt::ShiftModifier);
        }
        QCOMPARE(unsized.cursorPosition(), reference.cursorPosition());
        QCOMPARE(unsized.selectedText(), reference.selectedText());
    }

    // A selection left in a field whose window was left, while the focus
    // moved on meanwhile, goes when the window is active again.
    void selectionGoesWhenTheWindowComesBackElsewhere()
    {
        QWidget other;
        other.resize(100, 50);
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setProperty("text", QStringLiteral("alpha beta"));
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
            QTest::keyClick(w, Qt::Key_Home);
            QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QCOMPARE(w->property("selectedText").toString(), QStringLiteral("alpha beta")); // kept meanwhile
            button->setFocus();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTRY_VERIFY(button->hasFocus());
            QTest::qWait(50);
            w->setProperty("left", w->property("selectedText"));
            other.hide();
        }
        QCOMPARE(field->property("left").toString(), line->property("left").toString());
        QCOMPARE(field->property("left").toString(), QString());
        // With the focus back in the field, the selection stays.
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTRY_VERIFY(w->hasFocus());
            QTest::qWait(50);
            QCOMPARE(w->property("selectedText").toString(), QStringLiteral("alpha beta"));
            other.hide();
        }
    }

    // What Select All leaves in the X11 primary selection: the slot (the
    // Edit menu's item) and the key.
    void selectAllAndThePrimarySelection()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard->supportsSelection());
        for (const bool byKey : {false, true}) {
            QStringList left;
            for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
                w->setProperty("text", QStringLiteral("alpha beta"));
                w->setFocus();
                QTRY_VERIFY(w->hasFocus());
                clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
                if (byKey)
                    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                else
                    QMetaObject::invokeMethod(w, "selectAll");
                QCOMPARE(w->property("selectedText").toString(), QStringLiteral("alpha beta"));
                left << clipboard->text(QClipboard::Selection);
            }
            QVERIFY2(left[0] == left[1], qPrintable(left.join(u'|') + (byKey ? " by key" : " by the slot")));
        }
    }

    // A read-only field takes only the keys that move and copy: the
    // window's shortcuts for pasting, undoing and letters still work.
    void readOnlyShortcuts()
    {
        QMap<QString, int> fired;
        for (const QString &keys : {QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+Z"), QStringLiteral("X"),
                                    QStringLiteral("Ctrl+C"), QStringLiteral("Backspace")}) {
            auto *shortcut = new QShortcut(QKeySequence(keys), window.get());
            connect(shortcut, &QShortcut::activated, this, [&fired, keys] { ++fired[keys]; });
        }
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setProperty("text", QStringLiteral("fixed"));
            w->setProperty("readOnly", true);
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
            fired.clear();
            for (const QKeySequence &keys : {QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Ctrl+Z")),
                                              QKeySequence(QStringLiteral("X")), QKeySequence(QStringLiteral("Ctrl+C")),
                                              QKeySequence(QStringLiteral("Backspace"))})
                QTest::keySequence(window.get(), keys);
            w->setProperty("fired", QVariant::fromValue(fired.keys()));
            QCOMPARE(w->property("text").toString(), QStringLiteral("fixed"));
        }
        QCOMPARE(field->property("fired").toStringList(), line->property("fired").toStringList());
        QVERIFY(field->property("fired").toStringList().contains(QStringLiteral("Ctrl+V")));
        // No I-beam over text that cannot be edited.
        QCOMPARE(field->cursor().shape(), line->cursor().shape());
    }

    // A read-only field draws no caret, so it does not repaint to blink one.
    void readOnlyDoesNotBlink()
    {
        field->setReadOnly(true);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        int paints = 0;
        struct Counter : QObject
        {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                *count += e->type() == QEvent::Paint;
                return false;
            }
        } counter(&paints);
        QTest::qWait(100);
        field->installEventFilter(&counter);
        QTest::qWait(2 * QGuiApplication::styleHints()->cursorFlashTime());
        QCOMPARE(paints, 0);
    }

    // Deleting a control while its menu is open: the menu goes with it.
    void deletedWhileItsMenuIsOpen()
    {
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setFocus();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(w, &menu);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QPointer<QWidget> popup = QApplication::activePopupWidget();
            delete w;
            QTRY_VERIFY(!popup);
            QVERIFY(!QApplication::activePopupWidget());
        }
        field = nullptr;
        line = nullptr;
    }

    // A drag held past the edge goes on scrolling to the end, the mouse
    // still; the line edit scrolls only while the mouse moves.
    void dragPastTheEdgeScrollsOn()
    {
        const QString text = kLatin;
        field->setText(text);
        field->setCursorPosition(0);
        field->setFocus();
        const int y = field->height() / 2;
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(20, y));
        QTest::mouseMove(field, QPoint(field->width() + 100, y)); // far out: quickly
        const qsizetype first = field->cursorPosition();
        QTRY_VERIFY_WITH_TIMEOUT(field->cursorPosition() > first + 10, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(field->cursorPosition(), text.size(), 60000);
        QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() + 100, y));
        QCOMPARE(field->selectedText(), text.mid(field->selectionStart()));
    }

    // After a double click, a drag with the button still down selects by words.
    void doubleClickDragByWords()
    {
        field->setText(QStringLiteral("alpha beta gamma delta"));
        const int y = field->height() / 2;
        auto send = [this](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPointF at(x, field->height() / 2);
            QMouseEvent event(type, at, field->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(field, &event);
        };
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(xOf(field, 8), y));
        send(QEvent::MouseButtonDblClick, xOf(field, 8), Qt::LeftButton);
        QCOMPARE(field->selectedText(), QStringLiteral("beta"));
        send(QEvent::MouseMove, xOf(field, 13), Qt::LeftButton);
        QCOMPARE(field->selectedText(), QStringLiteral("beta gamma"));
        send(QEvent::MouseMove, xOf(field, 2), Qt::LeftButton);
        QCOMPARE(field->selectedText(), QStringLiteral("alpha beta"));
        send(QEvent::MouseButtonRelease, xOf(field, 2), Qt::NoButton);
        QCOMPARE(field->selectedText(), QStringLiteral("alpha beta"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestTextFieldVsLineEdit side;
        failed += QTest::qExec(&side, argc, argv);
    }
    {
        TestTextFieldHabits habits;
        failed += QTest::qExec(&habits, argc, argv);
    }
    return failed;
}
#include "tst_textfieldvslineedit.moc"
