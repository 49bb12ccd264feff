// The same keys, input-method events and clicks given to a TextField and to
// the toolkit's QLineEdit holding the same text must leave the same text,
// cursor, selection and answers to the input method's questions.
//
// Where the field differs on purpose, the table says so:
// - it has no length limit, so it answers no maximum length (the line edit: 32767);
// - around a long text it shows an input method only a stretch of it around
//   the cursor, with positions within that stretch;
// - line breaks stay in its text (shown as ↵).
#include "textfield.h"
#include "typing.h"

#include <QApplication>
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
        QTest::newRow("emoji typed and deleted") << QStringLiteral("a") << 1 << Steps([](QWidget *w) {
            imEvent(w, QString(), {}, QStringLiteral("😀👍🏽"));
            key(w, Qt::Key_Backspace);
            key(w, Qt::Key_Left);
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

QTEST_MAIN(TestTextFieldVsLineEdit)
#include "tst_textfieldvslineedit.moc"
