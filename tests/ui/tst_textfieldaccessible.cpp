// What a screen reader gets from a TextField, checked against what it gets
// from the toolkit's own QLineEdit holding the same text: the same answers
// to every text query and the same events for the same edits.
//
// Runs on a real accessibility bus (dbus-run-session), so that the toolkit
// is active and sends its events.
//
// Where the field differs on purpose:
// - its caret never stands inside a grapheme (an emoji's surrogate pair, an
//   accented letter): a cursor put there goes to the grapheme's start;
// - its lines are the text's own lines, ended by any line break (the line
//   edit knows only LF).
#include "accessibility.h"
#include "textarea.h"
#include "textfield.h"
#include "plaintextpoint.h"
#include "typing.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QMouseEvent>
#include <functional>

namespace {

// The recorded event stream, one line per event; each test clears it before the steps it watches.
QStringList s_events;
// Only events whose object is this widget are recorded; tests set it just around their steps and
// reset it to null, so setup and teardown add nothing to s_events.
QObject *s_watched = nullptr;

// Events as text, so that two widgets' streams compare line by line.
void recordEvent(QAccessibleEvent *event)
{
    // Installed as the update handler, so it sees every accessibility event in the program; events
    // for other objects, and kinds other than the five below, are dropped.
    if (event->object() != s_watched)
        return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        s_events << QStringLiteral("inserted %1 \"%2\" cursor %3")
                        .arg(e->changePosition())
                        .arg(e->textInserted())
                        .arg(e->cursorPosition());
        break;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        s_events << QStringLiteral("removed %1 \"%2\" cursor %3")
                        .arg(e->changePosition())
                        .arg(e->textRemoved())
                        .arg(e->cursorPosition());
        break;
    }
    case QAccessible::TextUpdated: {
        auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        // An update is written with both the removed and the inserted text, so a replacement reads
        // differently from a removal followed by an insertion.
        s_events << QStringLiteral("updated %1 \"%2\" -> \"%3\"")
                        .arg(e->changePosition())
                        .arg(e->textRemoved(), e->textInserted());
        break;
    }
    case QAccessible::TextCaretMoved:
        s_events << QStringLiteral("caret %1").arg(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        // With no selection the positions come out as -1, which formats as selection -1--1, the
        // form screenReaderEdits expects.
        s_events << QStringLiteral("selection %1-%2 cursor %3")
                        .arg(e->selectionStart())
                        .arg(e->selectionEnd())
                        .arg(e->cursorPosition());
        break;
    }
    default:
        break;
    }
}

QAccessibleTextInterface *textOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    // Null when the widget has no accessible interface or that interface has no text part;
    // editableOf does the same for the editable part.
    return iface ? iface->textInterface() : nullptr;
}

QAccessibleEditableTextInterface *editableOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->editableTextInterface() : nullptr;
}

// An edit as a user or a screen reader makes it, for either widget.
using Steps = std::function<void(QWidget *)>;

// Built once and used in the long row of textQueries, placed after the four units of 日本語 and a
// space.
const QString kToken = LongToken(10000);

// Where the toolkit's textAtOffset never returns: its search back for an
// item edge runs off the start (offset 0, no item starting there), or stops
// at the very end (an item ending there).
bool toolkitNeverAnswers(const QString &text, int offset, QAccessible::TextBoundaryType type)
{
    // -1 is taken as the end of the text. Only word and sentence boundaries, and only offset 0 or
    // the end, can give true; empty text never does.
    if (offset == -1)
        offset = int(text.size());
    if (text.isEmpty() || (type != QAccessible::WordBoundary && type != QAccessible::SentenceBoundary))
        return false;
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence,
                               text);
    const auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    if (offset == 0) {
        finder.setPosition(0);
        return !(finder.boundaryReasons() & edge);
    }
    if (offset == text.size()) {
        finder.toEnd();
        return finder.boundaryReasons() & edge;
    }
    return false;
}

} // namespace

// Registers Steps with the meta-type system so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Steps)

class TestTextFieldAccessible : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Both widgets are children of window, which owns and deletes them in cleanup; these pointers
    // are only for access.
    TextField *field = nullptr;
    QLineEdit *line = nullptr;

    // Both widgets hold `text` with the cursor at `cursor`.
    // Both hold `text`, with the cursor at `cursor` or, inside a grapheme,
    // at its start.
    void load(const QString &text, int cursor)
    {
        // Example: in a😀b a cursor of 2 falls between the emoji's two units, so it becomes 1 for
        // both widgets. The text is set before the cursor, since setting the text moves the cursor
        // to the end.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(cursor);
        if (!graphemes.isAtBoundary())
            cursor = int(graphemes.toPreviousBoundary());
        field->setText(text);
        line->setText(text);
        field->setCursorPosition(cursor);
        line->setCursorPosition(cursor);
    }

private slots:
    void initTestCase()
    {
        InstallAccessibleFactory(); // as the program does at start-up
        // The toolkit turns accessibility on once it has reached the bus.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
        // The handler is installed only once accessibility is active and stays for the whole run;
        // s_watched decides which events it keeps.
        QAccessible::installUpdateHandler(recordEvent);
    }

    void init()
    {
        window = std::make_unique<QWidget>();
        field = new TextField(window.get());
        line = new QLineEdit(window.get());
        // QLineEdit cuts text at 32767 units by default; 1 << 24, 16,777,216, keeps every text
        // loaded here whole.
        line->setMaxLength(1 << 24);
        field->setGeometry(10, 10, 400, 24);
        line->setGeometry(10, 40, 400, 24);
        window->resize(420, 80);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Cleared before the widgets are destroyed, so events sent while they go away are not
        // recorded.
        s_watched = nullptr;
        window.reset();
    }

    void roleAndStates()
    {
        auto *a = QAccessible::queryAccessibleInterface(field);
        auto *b = QAccessible::queryAccessibleInterface(line);
        QVERIFY(a->textInterface());
        QVERIFY(a->editableTextInterface());
        QCOMPARE(a->role(), b->role());
        // The state flags are compared both editable and read-only, since read-only changes what
        // the interfaces report.
        for (bool readOnly : {false, true}) {
            field->setReadOnly(readOnly);
            line->setReadOnly(readOnly);
            const QAccessible::State s = a->state();
            const QAccessible::State t = b->state();
            QCOMPARE(s.editable, t.editable);
            QCOMPARE(s.readOnly, t.readOnly);
            QCOMPARE(s.multiLine, t.multiLine);
            QCOMPARE(s.selectableText, t.selectableText);
            QCOMPARE(s.focusable, t.focusable);
        }
        load(QStringLiteral("値"), 0);
        QCOMPARE(a->text(QAccessible::Value), b->text(QAccessible::Value));

        // An area as the plain text edit: read-only is not editable.
        TextArea area(window.get());
        QPlainTextEdit plain(window.get());
        auto *c = QAccessible::queryAccessibleInterface(&area);
        auto *d = QAccessible::queryAccessibleInterface(&plain);
        // The area is compared with QPlainTextEdit on role and four of the flags; focusable is not
        // among them.
        QCOMPARE(c->role(), d->role());
        for (bool readOnly : {false, true}) {
            area.setReadOnly(readOnly);
            plain.setReadOnly(readOnly);
            const QAccessible::State s = c->state();
            const QAccessible::State t = d->state();
            QCOMPARE(s.editable, t.editable);
            QCOMPARE(s.readOnly, t.readOnly);
            QCOMPARE(s.multiLine, t.multiLine);
            QCOMPARE(s.selectableText, t.selectableText);
        }
    }

    void textQueries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("offsets");
        // Every offset from -2 to one past the end, so out-of-range offsets are compared as well
        // as each position.
        auto every = [](const QString &t) {
            QList<int> all;
            for (int i = -2; i <= t.size() + 1; ++i)
                all << i;
            return all;
        };
        const QString english = QStringLiteral("Hello, world. It's 2026-12-12: ok?  Yes!");
        const QString japanese = QStringLiteral("今日は晴れ。明日は雨でしょう。カタカナとｶﾀｶﾅ、ひらがな。");
        const QString emoji = QStringLiteral("😀 a👍🏽b 🇯🇵 e\u0301 家族👨\u200d👩\u200d👧 end");
        const QString breaks = QStringLiteral("first line\nsecond line\n\nlast");
        QTest::newRow("english") << english << every(english);
        QTest::newRow("japanese") << japanese << every(japanese);
        QTest::newRow("emoji") << emoji << every(emoji);
        QTest::newRow("line breaks") << breaks << every(breaks);
        // The long text is sampled: near the start, around 256 and deep in the token, then from 12
        // before its end to one past it.
        const QString longText = QStringLiteral("日本語 ") + kToken + QStringLiteral(" 終わり。\n次");
        QList<int> sampled{-2, -1, 0, 1, 3, 4, 5, 100, 255, 256, 257, 5000, 9999};
        for (int i = int(longText.size()) - 12; i <= int(longText.size()) + 1; ++i)
            sampled << i;
        QTest::newRow("10000-character token") << longText << sampled;
    }
    void textQueries()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, offsets);
        // The cursor starts at the middle of the text, moved back to a grapheme start by load, and
        // both widgets must report it the same.
        load(text, int(text.size() / 2));
        QAccessibleTextInterface *a = textOf(field);
        QAccessibleTextInterface *b = textOf(line);
        QCOMPARE(a->characterCount(), b->characterCount());
        QCOMPARE(a->cursorPosition(), b->cursorPosition());
        QCOMPARE(a->text(0, a->characterCount()), b->text(0, b->characterCount()));
        QCOMPARE(a->text(2, 7), b->text(2, 7));

        const QAccessible::TextBoundaryType types[] = {
            QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
            QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary,
        };
        using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
        // Each offset is checked for all six boundary types with each of the three queries: 18
        // comparisons per offset.
        const std::pair<const char *, Query> queries[] = {
            {"before", &QAccessibleTextInterface::textBeforeOffset},
            {"at", &QAccessibleTextInterface::textAtOffset},
            {"after", &QAccessibleTextInterface::textAfterOffset},
        };
        for (const int offset : offsets)
            for (const auto type : types)
                for (const auto &[name, query] : queries) {
                    // -9 marks an out-parameter a query left unset, so a side that writes nothing
                    // differs from one that writes a value.
                    int s1 = -9, e1 = -9, s2 = -9, e2 = -9;
                    const QString got = (a->*query)(offset, type, &s1, &e1);
                    // queries[1] is textAtOffset. Where the toolkit would never return, the line
                    // edit is not asked at all and only the field's answer is checked.
                    if (query == queries[1].second && toolkitNeverAnswers(text, offset, type)) {
                        // Ours answers: the stretch up to the first item edge, or nothing at the end.
                        QVERIFY2(offset == 0 ? s1 == 0 && e1 > 0 && got == text.mid(0, e1)
                                             : s1 == text.size() && e1 == s1 && got.isEmpty(),
                                 qPrintable(QStringLiteral("at offset %1, boundary %2").arg(offset).arg(type)));
                        continue;
                    }
                    // Text and both bounds must match the line edit exactly, and a failure names
                    // the query, offset and boundary type.
                    const QString want = (b->*query)(offset, type, &s2, &e2);
                    const QString where = QStringLiteral("%1 offset %2, boundary %3").arg(name).arg(offset).arg(type);
                    QVERIFY2(got == want, qPrintable(where + QStringLiteral(": \"%1\" not \"%2\"").arg(got, want)));
                    QVERIFY2(s1 == s2 && e1 == e2,
                             qPrintable(where + QStringLiteral(": %1-%2 not %3-%4").arg(s1).arg(e1).arg(s2).arg(e2)));
                }
    }

    void selections()
    {
        // 日本語😀テキスト is 9 units: 日本語 at 0 to 2, the emoji at 3 and 4, テキスト from 5.
        load(QStringLiteral("日本語😀テキスト"), 0);
        QAccessibleTextInterface *a = textOf(field);
        QAccessibleTextInterface *b = textOf(line);
        // A forward range, a reversed one, one reaching a unit past the end, and an empty one;
        // after each, count, bounds and cursor must match the line edit.
        const std::pair<int, int> ranges[] = {{1, 3}, {5, 3}, {0, 10}, {5, 5}};
        for (const auto &[start, end] : ranges) {
            a->setSelection(0, start, end);
            b->setSelection(0, start, end);
            QCOMPARE(a->selectionCount(), b->selectionCount());
            int s1, e1, s2, e2;
            a->selection(0, &s1, &e1);
            b->selection(0, &s2, &e2);
            QCOMPARE(std::pair(s1, e1), std::pair(s2, e2));
            QCOMPARE(a->cursorPosition(), b->cursorPosition());
        }
        a->removeSelection(0);
        b->removeSelection(0);
        QCOMPARE(a->selectionCount(), b->selectionCount());
        a->setCursorPosition(2);
        b->setCursorPosition(2);
        QCOMPARE(a->cursorPosition(), b->cursorPosition());
    }

    // A character's rectangle on the screen leads back to that character.
    void characterRectangles()
    {
        // Offsets 0, 1, 4, 6, 8 and 10 are a, b, 日, 語, the emoji's first unit and x.
        load(QStringLiteral("abc 日本語 😀x"), 0);
        QAccessibleTextInterface *a = textOf(field);
        // characterRect answers in screen coordinates, so the field's own rectangle is mapped to
        // the screen before comparing.
        const QRect fieldOnScreen(field->mapToGlobal(QPoint(0, 0)), field->size());
        for (int i : {0, 1, 4, 6, 8, 10}) {
            const QRect r = a->characterRect(i);
            QVERIFY2(!r.isEmpty() && fieldOnScreen.contains(r), qPrintable(QString::number(i)));
            // A point a quarter of the width left of the centre lies in the character's left half
            // and must lead back to i.
            QCOMPARE(a->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), i);
        }
        // Offset 11, just past x, has no rectangle.
        QVERIFY(a->characterRect(int(field->text().size())).isEmpty());
    }

    void editsAndEvents_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<Steps>("steps");
        // Each row is an initial text and steps run unchanged on each widget; text goes through
        // the text property, which both widgets have.
        QTest::newRow("typing") << QString() << Steps([](QWidget *w) { QTest::keyClicks(w, QStringLiteral("abc")); });
        QTest::newRow("backspace and delete") << QStringLiteral("abcdef") << Steps([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Backspace);
            QTest::keyClick(w, Qt::Key_Delete);
        });
        QTest::newRow("shift-select then type") << QStringLiteral("hello") << Steps([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Home);
            QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClicks(w, QStringLiteral("J"));
        });
        QTest::newRow("select all and cut") << QStringLiteral("日本語") << Steps([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        });
        QTest::newRow("input method commit") << QStringLiteral("「」") << Steps([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Left);
            commitText(w, QStringLiteral("今日"));
        });
        // Starting at the end, 4, the Lefts go to 3, then over the emoji's pair to 1, then to 0.
        QTest::newRow("emoji cursor") << QStringLiteral("a😀b") << Steps([](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Left);
            QTest::keyClick(w, Qt::Key_Left);
        });
        QTest::newRow("set text") << QStringLiteral("old") << Steps([](QWidget *w) {
            w->setProperty("text", QStringLiteral("新しい"));
        });
    }
    void editsAndEvents()
    {
        QFETCH(QString, initial);
        QFETCH(Steps, steps);
        QStringList events[2];
        QWidget *widgets[2] = {field, line};
        for (int i = 0; i < 2; ++i) {
            QWidget *w = widgets[i];
            w->setProperty("text", initial);
            // Focus is waited for before recording, and s_watched is set only around the steps, so
            // the events from setting the text and gaining focus are not compared.
            w->activateWindow();
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
            s_events.clear();
            s_watched = w;
            steps(w);
            s_watched = nullptr;
            events[i] = s_events;
        }
        QCOMPARE(field->text(), line->text());
        QCOMPARE(textOf(field)->cursorPosition(), textOf(line)->cursorPosition());
        // The two streams must match line by line, as well as the final text and cursor.
        QCOMPARE(events[0], events[1]);
    }

    // An area's events, beside the plain text edit's for the same keys: the
    // caret and the selection are told in the same events, in the same
    // order. (Edits are told as the line edit tells them, with the removed
    // text itself where the plain text edit sends blanks.)
    void areaEventsAsThePlainTextEdit_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<Steps>("steps");
        const QString lines = QStringLiteral("first line\nsecond line\nthird");
        // The list is copied into a QList that the returned Steps holds by value, since an
        // initializer_list's elements do not outlive the call that received it.
        auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
            const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> all(list);
            return Steps([all](QWidget *w) {
                for (const auto &[k, m] : all)
                    QTest::keyClick(w, k, m);
            });
        };
        const auto shift = Qt::ShiftModifier;
        const auto ctrl = Qt::ControlModifier;
        // Default-constructed flags: no modifier.
        const Qt::KeyboardModifiers none;
        QTest::newRow("shift+right, shift+down, shift+end, left")
            << lines << keys({{Qt::Key_Right, shift}, {Qt::Key_Down, shift}, {Qt::Key_End, shift}, {Qt::Key_Left, none}});
        QTest::newRow("ctrl+shift+end, then right") << lines << keys({{Qt::Key_End, ctrl | shift}, {Qt::Key_Right, none}});
        QTest::newRow("shift+left back over the anchor")
            << lines << keys({{Qt::Key_Right, none}, {Qt::Key_Right, shift}, {Qt::Key_Left, shift}, {Qt::Key_Left, shift}});
        QTest::newRow("shift+right at the end") << lines << keys({{Qt::Key_End, ctrl}, {Qt::Key_Right, shift}});
        QTest::newRow("right, down, end, home") << lines << keys({{Qt::Key_Right, none}, {Qt::Key_Down, none},
                                                                 {Qt::Key_End, none}, {Qt::Key_Home, none}});
        QTest::newRow("left at the start") << lines << keys({{Qt::Key_Left, none}});
        QTest::newRow("ctrl+right, ctrl+shift+left") << lines << keys({{Qt::Key_Right, ctrl}, {Qt::Key_Left, ctrl | shift}});
        QTest::newRow("select all, then up") << lines << keys({{Qt::Key_A, ctrl}, {Qt::Key_Up, none}});
        QTest::newRow("typing and backspace") << lines << keys({{Qt::Key_X, none}, {Qt::Key_Backspace, none}});
        QTest::newRow("typing over a selection") << lines << keys({{Qt::Key_Right, shift}, {Qt::Key_X, none}});
        QTest::newRow("shift+up on the first line") << lines << keys({{Qt::Key_Right, none}, {Qt::Key_Up, shift}});
        QTest::newRow("shift+down on the last line") << lines << keys({{Qt::Key_End, ctrl}, {Qt::Key_Left, none}, {Qt::Key_Down, shift}});
        QTest::newRow("return, delete") << lines << keys({{Qt::Key_Right, none}, {Qt::Key_Return, none}, {Qt::Key_Delete, none}});
        QTest::newRow("typing, undo, redo") << lines << keys({{Qt::Key_X, none}, {Qt::Key_Y, none}, {Qt::Key_Z, ctrl},
                                                             {Qt::Key_Z, ctrl | shift}});
        QTest::newRow("cut and undo") << lines << keys({{Qt::Key_Down, shift}, {Qt::Key_X, ctrl}, {Qt::Key_Z, ctrl}});
        QTest::newRow("shift+page down, shift+page up") << lines << keys({{Qt::Key_PageDown, shift}, {Qt::Key_PageUp, shift}});
        QTest::newRow("ctrl+delete, ctrl+backspace") << lines << keys({{Qt::Key_Right, ctrl}, {Qt::Key_Delete, ctrl},
                                                                      {Qt::Key_Backspace, ctrl}});
        QTest::newRow("set text") << lines << Steps([](QWidget *w) {
            if (auto *area = qobject_cast<TextArea *>(w))
                area->setText(QStringLiteral("new\ntext"));
            else
                static_cast<QPlainTextEdit *>(w)->setPlainText(QStringLiteral("new\ntext"));
        });
        // The mouse, on the same characters of either.
        using Mouse = std::function<void(QWidget *, QPoint)>;
        auto mouse = [](std::initializer_list<std::pair<int, Mouse>> list) {
            const QList<std::pair<int, Mouse>> all(list);
            return Steps([all](QWidget *w) {
                for (const auto &[at, act] : all) {
                    // Each point is a quarter of a character's width left of its centre in either
                    // widget; the plain text edit is given the point on its viewport, which
                    // receives its mouse events.
                    if (auto *area = qobject_cast<TextArea *>(w)) {
                        act(area, area->characterRect(at).center() - QPoint(area->characterRect(at).width() / 4, 0));
                    } else {
                        auto *plain = static_cast<QPlainTextEdit *>(w);
                        act(plain->viewport(), QuarterIntoCharacter(*plain, at));
                    }
                }
            });
        };
        auto send = [](QEvent::Type type, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
            // The event's own button is Left except for moves, which carry none; buttons is what
            // is held afterwards, so a release passes NoButton. The global position is mapped from
            // the widget point.
            return Mouse([=](QWidget *w, QPoint p) {
                QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)),
                                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
                QApplication::sendEvent(w, &event);
            });
        };
        const Mouse press = send(QEvent::MouseButtonPress, Qt::LeftButton);
        const Mouse shiftPress = send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::ShiftModifier);
        const Mouse move = send(QEvent::MouseMove, Qt::LeftButton);
        const Mouse release = send(QEvent::MouseButtonRelease, Qt::NoButton);
        // A double click is sent as Qt delivers one: press, release, double-click, release; the
        // triple click adds one more press and release at the same character.
        const Mouse twice = send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        // Offsets 2, 3, 5 and 8 fall in the first line, 13 and 14 in the second.
        QTest::newRow("click, shift+click") << lines << mouse({{3, press}, {3, release}, {14, shiftPress}, {14, release}});
        QTest::newRow("drag over two lines") << lines << mouse({{2, press}, {5, move}, {14, move}, {14, release}});
        QTest::newRow("click in the selection") << lines << mouse({{2, press}, {8, move}, {8, release}, {5, press}, {5, release}});
        QTest::newRow("double click") << lines << mouse({{13, press}, {13, release}, {13, twice}, {13, release}});
        QTest::newRow("triple click") << lines << mouse({{13, press}, {13, release}, {13, twice}, {13, release},
                                                         {13, press}, {13, release}});
    }
    void areaEventsAsThePlainTextEdit()
    {
        QFETCH(QString, initial);
        QFETCH(Steps, steps);
        // A fresh area and plain text edit per row, placed below the field and line edit in the
        // same window.
        TextArea area(window.get());
        QPlainTextEdit plain(window.get());
        area.setGeometry(10, 70, 400, 100);
        plain.setGeometry(10, 180, 400, 100);
        area.show();
        plain.show();
        area.setText(initial);
        plain.setPlainText(initial);
        QStringList events[2];
        QWidget *widgets[2] = {&area, &plain};
        for (int i = 0; i < 2; ++i) {
            QWidget *w = widgets[i];
            w->activateWindow();
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
            s_events.clear();
            s_watched = w;
            steps(w);
            s_watched = nullptr;
            // Edits as positions alone: the plain text edit tells removed text as blanks.
            for (const QString &e : std::as_const(s_events))
                events[i] << (e.startsWith(QLatin1String("caret")) || e.startsWith(QLatin1String("selection"))
                                  ? e : e.section(u' ', 0, 1));
        }
        // Only the cursor and the event streams are compared; with edits cut to their kind and
        // position, both must report the same edits at the same places.
        QCOMPARE(textOf(&area)->cursorPosition(), textOf(&plain)->cursorPosition());
        QCOMPARE(events[0], events[1]);
    }

    // A screen reader's edits give the toolkit's text, but where its line
    // edit rewrites the whole text (the cursor jumps to the end and nothing
    // can be undone), the field edits in place, as typing does.
    void screenReaderEdits()
    {
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(line)}) {
            w->setProperty("text", QStringLiteral("0123456789"));
            // Traced: inserting あ at 2 gives 01あ23456789; deleting 5 to 7 removes 4 and 5, giving
            // 01あ236789; replacing 0 to 1 with X gives X1あ236789.
            editableOf(w)->insertText(2, QStringLiteral("あ"));
            editableOf(w)->deleteText(5, 7);
            s_events.clear();
            s_watched = w;
            editableOf(w)->replaceText(0, 1, QStringLiteral("X"));
            s_watched = nullptr;
        }
        QCOMPARE(field->text(), line->text());
        QCOMPARE(field->text(), QStringLiteral("X1あ236789"));
        // In the field the cursor ends after the X, and the replacement is one undo step that
        // brings the 0 back.
        QCOMPARE(field->cursorPosition(), 1);
        field->undo();
        QCOMPARE(field->text(), QStringLiteral("01あ236789"));

        field->setText(QStringLiteral("abc"));
        s_events.clear();
        s_watched = field;
        editableOf(field)->replaceText(1, 2, QStringLiteral("Z"));
        s_watched = nullptr;
        // A replacement is told as typing over a selection: select 1 to 2, remove b, insert Z,
        // then clear the selection.
        QCOMPARE(s_events, QStringList({"selection 1-2 cursor 2", "removed 1 \"b\" cursor 1",
                                        "inserted 1 \"Z\" cursor 2", "selection -1--1 cursor 2"}));
        field->setReadOnly(true);
        // A read-only field ignores the screen reader's insertion.
        editableOf(field)->insertText(0, QStringLiteral("no"));
        QCOMPARE(field->text(), QStringLiteral("aZc"));
    }
};

// Builds the application object and runs every private slot, with init and cleanup around each;
// initTestCase runs once first.
QTEST_MAIN(TestTextFieldAccessible)
#include "tst_textfieldaccessible.moc"
