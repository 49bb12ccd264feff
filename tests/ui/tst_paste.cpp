// Pasting from other programs as a user meets them, in the real window:
// owners of the clipboard and of the primary selection that never answer,
// stop after the first piece, die in the middle, send a large text slowly,
// offer only COMPOUND_TEXT, or mislabel what they send (the selection owner
// of tests/support, over xcb). Whatever they do, the window goes on
// answering, gives up only on five seconds of silence, and leaves the
// control as it was when nothing comes.
#include "textarea.h"
#include "textfield.h"
#include "window1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// About `bytes` of Japanese text with ASCII between, in lines.
QByteArray japaneseText(qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes + 200);
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("%1行目：日本語のテキストとASCII text、全角ＡＢＣ\n").arg(i).toUtf8();
    text.truncate(bytes);
    while (!text.isEmpty() && (uchar(text.back()) & 0xC0) == 0x80)
        text.chop(1); // whole characters only
    if (!text.isEmpty() && uchar(text.back()) >= 0xC0)
        text.chop(1);
    return text;
}

// A control as the tests use it, field or area.
struct Control
{
    QWidget *widget = nullptr;
    QString text() const { return widget->property("text").toString(); }
    QString selected() const { return widget->property("selectedText").toString(); }
    qsizetype cursor() const { return widget->property("cursorPosition").toLongLong(); }
    void setText(const QString &text) const { widget->setProperty("text", text); }
    void select(qsizetype start, qsizetype length) const
    {
        if (auto *field = qobject_cast<TextField *>(widget))
            field->setSelection(start, length);
        else
            qobject_cast<TextArea *>(widget)->setSelection(start, length);
    }
    bool canUndo() const
    {
        auto *field = qobject_cast<TextField *>(widget);
        return field ? field->isUndoAvailable() : qobject_cast<TextArea *>(widget)->isUndoAvailable();
    }
    void undo() const { QMetaObject::invokeMethod(widget, "undo"); }
};

const QString kBefore = QStringLiteral("keep THIS text");

} // namespace

class TestPaste : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window1> window;
    QStringList errors;
    QTemporaryDir dir;
    std::unique_ptr<QProcess> owner;

    Control control(const QString &name)
    {
        auto *w = window->findChild<QWidget *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("TabPanel1"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        return {w};
    }

    // Starts the selection owner in `mode` holding `text`; true once it
    // owns the selection.
    bool startOwner(const QString &mode, const char *selection, const QByteArray &text, const QStringList &extra = {})
    {
        const QString path = dir.filePath(QStringLiteral("text"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        owner = std::make_unique<QProcess>();
        owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner->start(QStringLiteral(BENRI_SELECTION_OWNER),
                     QStringList{mode, QString::fromLatin1(selection), path} + extra);
        // The window goes on meanwhile: a drag waits for its answers.
        QElapsedTimer waited;
        waited.start();
        while (!owner->canReadLine() && waited.elapsed() < 10000 && owner->state() != QProcess::NotRunning)
            QTest::qWait(20);
        return owner->canReadLine() && owner->readLine() == "ready\n";
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        window = std::make_unique<Window1>(new QMenuBar);
        errors.clear();
        window->setErrorReporter([this](const QString &m) { errors << m; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        window.reset();
        if (owner) {
            owner->kill();
            owner->waitForFinished();
            owner.reset();
        }
    }

    // For each owner: the window keeps answering while it waits (the paste
    // request returns at once, a timer keeps ticking, another control takes
    // typing, the pointer over the control is busy), the wait ends when it
    // should, and the control ends with the text pasted, or as it was.
    void owners_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("way"); // Ctrl+V, or the middle button for the primary selection
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("other"); // a control on the same page, typed into meanwhile
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("atMostMs");
        QTest::addColumn<bool>("told"); // the user reads why it failed

        const QByteArray japanese = QStringLiteral("日本語のテキスト、ｶﾀｶﾅ、Ünïcödé").toUtf8();
        const QByteArray large = japaneseText(256 * 1024);
        QTest::newRow("never answers, Ctrl+V")
            << "silent" << "Ctrl+V" << "TextField1" << "TextArea1" << japanese << QStringList() << false << 5000 << 9000 << true;
        QTest::newRow("never answers, middle button")
            << "silent" << "middle" << "TextArea2" << "TextField2" << japanese << QStringList() << false << 5000 << 9000 << true;
        QTest::newRow("stalls after the first piece")
            << "stall" << "Ctrl+V" << "TextArea1" << "TextField1" << large << QStringList() << false << 5000 << 9000 << true;
        // It dies a second after its first piece: given up at once, not
        // after five seconds.
        QTest::newRow("dies in the middle")
            << "die" << "Ctrl+V" << "TextField1" << "TextArea1" << large << QStringList{"4096", "1000"} << false << 900 << 3500 << true;
        // 8 MiB in 64 KiB pieces, one every 60 ms: more than five seconds
        // in all, never five seconds of silence.
        QTest::newRow("slow, healthy 8 MiB")
            << "utf8" << "Ctrl+V" << "TextArea2" << "TextField2" << japaneseText(8 * 1024 * 1024)
            << QStringList{"65536", "60"} << true << 5000 << 60000 << false;
        QTest::newRow("only COMPOUND_TEXT")
            << "compound" << "Ctrl+V" << "TFQRText" << "" << japanese << QStringList() << true << 0 << 3000 << false;
        QTest::newRow("only COMPOUND_TEXT, middle button")
            << "compound" << "middle" << "TextArea1" << "TextField1" << japanese << QStringList() << true << 0 << 3000 << false;
        QTest::newRow("INTEGER, format 32")
            << "integer" << "Ctrl+V" << "TextField1" << "TextArea1" << japanese << QStringList() << false << 0 << 3000 << false;
        QTest::newRow("16-bit units")
            << "utf16" << "Ctrl+V" << "TextArea2" << "TextField2" << QStringLiteral("日本語").toUtf8() << QStringList() << false << 0 << 3000 << false;
    }
    void owners()
    {
        QFETCH(QString, mode);
        QFETCH(QString, way);
        QFETCH(QString, target);
        QFETCH(QString, other);
        QFETCH(QByteArray, offered);
        QFETCH(QStringList, extra);
        QFETCH(bool, pasted);
        QFETCH(int, atLeastMs);
        QFETCH(int, atMostMs);
        QFETCH(bool, told);

        const Control c = control(target);
        c.setText(kBefore);
        c.select(5, 4); // THIS
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        c.widget->setFocus();
        const bool middle = way == QLatin1String("middle");
        QVERIFY(startOwner(mode, middle ? "PRIMARY" : "CLIPBOARD", offered, extra));

        // The longest the event loop went without running, from the request on.
        QElapsedTimer tick;
        qint64 longestGap = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, tick.restart());
        });
        const QPoint point = c.widget->rect().center();
        const qsizetype clickedAt = middle ? (qobject_cast<TextField *>(c.widget)
                                                  ? qobject_cast<TextField *>(c.widget)->positionAt(point)
                                                  : qobject_cast<TextArea *>(c.widget)->positionAt(point))
                                           : -1;
        QElapsedTimer since;
        since.start();
        tick.start();
        ticker.start(20);
        if (middle)
            QTest::mouseClick(c.widget, Qt::MiddleButton, {}, point);
        else
            QTest::keyClick(c.widget, Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(since.elapsed() < 1000, qPrintable(QString::number(since.elapsed()))); // asked, not waited for

        if (atLeastMs >= 1000) {
            QCOMPARE(c.widget->cursor().shape(), Qt::BusyCursor);
            // Other input is taken meanwhile, and the paste stays on its way.
            const Control o = control(other);
            o.setText(QString());
            QTest::keyClicks(o.widget, QStringLiteral("ok"));
            QCOMPARE(o.text(), QStringLiteral("ok"));
            QTest::qWait(300);
            QCOMPARE(c.widget->cursor().shape(), Qt::BusyCursor);
            QCOMPARE(c.text(), kBefore);
        }
        QTRY_VERIFY_WITH_TIMEOUT(c.widget->cursor().shape() != Qt::BusyCursor, 90000);
        const qint64 took = since.elapsed();
        QVERIFY2(took >= atLeastMs && took <= atMostMs, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QVERIFY2(longestGap < 2000, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestGap)));
        QCOMPARE(c.widget->cursor().shape(), Qt::IBeamCursor);

        const QString text = QString::fromUtf8(offered);
        if (pasted) {
            const QString expected = middle ? QString(kBefore).insert(clickedAt, text) : QString(kBefore).replace(5, 4, text);
            QCOMPARE(c.text().size(), expected.size());
            QCOMPARE(c.text(), expected);
            QCOMPARE(c.cursor(), (middle ? clickedAt : 5) + text.size());
            c.undo(); // one step
            QCOMPARE(c.text(), kBefore);
        } else {
            // Nothing changed: the text, the selection (which the middle
            // button gives up, as it does before any paste) and the history.
            QCOMPARE(c.text(), kBefore);
            QCOMPARE(c.selected(), middle ? QString() : QStringLiteral("THIS"));
            QVERIFY(!c.canUndo());
        }
        QCOMPARE(errors.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(errors[0].contains(QStringLiteral("貼り付け")), qPrintable(errors[0]));
    }

    // An edit of the control while the paste is on its way takes it over:
    // the paste is dropped, whenever its text comes.
    void editingMeanwhileCancels()
    {
        const Control c = control(QStringLiteral("TextArea2"));
        c.setText(kBefore);
        c.select(5, 4);
        c.widget->setFocus();
        const QByteArray text = japaneseText(1024 * 1024);
        QVERIFY(startOwner(QStringLiteral("utf8"), "CLIPBOARD", text, {QStringLiteral("65536"), QStringLiteral("100")}));
        QTest::keyClick(c.widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(c.widget->cursor().shape(), Qt::BusyCursor);
        QTest::keyClicks(c.widget, QStringLiteral("x"));
        QCOMPARE(c.widget->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(c.text(), QStringLiteral("keep x text"));
        QTest::qWait(3000); // the owner has sent everything by now
        QCOMPARE(c.text(), QStringLiteral("keep x text"));
        QVERIFY(errors.isEmpty());
    }

    // Moving the caret meanwhile does not move the paste: it replaces what
    // was selected when it was asked for, and the caret goes after it.
    void movingMeanwhileKeepsItsPlace()
    {
        const Control c = control(QStringLiteral("TextField1"));
        c.setText(kBefore);
        c.select(5, 4);
        c.widget->setFocus();
        const QByteArray text = japaneseText(512 * 1024);
        QVERIFY(startOwner(QStringLiteral("utf8"), "CLIPBOARD", text, {QStringLiteral("65536"), QStringLiteral("100")}));
        QTest::keyClick(c.widget, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(c.widget, Qt::Key_Home);
        QTest::keyClick(c.widget, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(c.widget->cursor().shape(), Qt::BusyCursor);
        QTRY_VERIFY_WITH_TIMEOUT(c.widget->cursor().shape() != Qt::BusyCursor, 30000);
        const QString pasted = QString::fromUtf8(text);
        QCOMPARE(c.text(), QString(kBefore).replace(5, 4, pasted));
        QCOMPARE(c.cursor(), 5 + pasted.size());
        QCOMPARE(c.selected(), QString());
    }

    // Text dropped from another program keeps every character, a leading
    // U+FEFF included, when it offers UTF8_STRING alone (which the toolkit
    // would decode itself, dropping that mark).
    void dropFromAnotherProgram_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("field, leading U+FEFF") << "TextField1" << QStringLiteral("\ufeffab");
        QTest::newRow("area, leading U+FEFF") << "TextArea2" << QStringLiteral("\ufeff日本語😀\n");
    }
    void dropFromAnotherProgram()
    {
        QFETCH(QString, target);
        QFETCH(QString, text);
        const Control c = control(target);
        c.setText(QString());
        const QPoint at = c.widget->mapToGlobal(c.widget->rect().center());
        QVERIFY(startOwner(QStringLiteral("drag"), "XdndSelection", text.toUtf8(),
                           {QString::number(window->winId()), QString::number(at.x()), QString::number(at.y())}));
        QTRY_COMPARE(c.text(), text);
        QCOMPARE(c.cursor(), text.size());
    }
};

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
