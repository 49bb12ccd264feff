// A Japanese typist's input method, for real: fcitx5 with Mozc (started by
// run-with-input-method.sh), keys from the X server. "tesuto", converted and
// committed, gives テスト in a single-line field, and the candidate window
// opens at the caret.
#include "textarea.h"
#include "textfield.h"

#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The input method's own windows that are showing, with their geometry.
QList<QRect> inputMethodWindows()
{
    QList<QRect> windows;
    const QStringList ids = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "fcitx"})
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QString shell = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", id});
        QMap<QString, int> values;
        for (const QString &line : shell.split(u'\n', Qt::SkipEmptyParts))
            values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
        windows << QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }
    return windows;
}

} // namespace

class TestInputMethod : public QObject
{
    Q_OBJECT

private slots:
    // Reconversion of a committed word, and a click while composing, as
    // fcitx5 sends them: the word is replaced, and what was composed goes in
    // once, where it stood; in a field and in an area alike.
    void reconversionAndClicks_data()
    {
        QTest::addColumn<bool>("area");
        QTest::newRow("field") << false;
        QTest::newRow("area") << true;
    }
    void reconversionAndClicks()
    {
        QFETCH(bool, area);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *control = area ? static_cast<QWidget *>(new TextArea) : static_cast<QWidget *>(new TextField);
        layout->addWidget(control);
        window.resize(500, area ? 200 : 80);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::number(window.winId())});
        QTRY_VERIFY(window.isActiveWindow());
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        QTRY_VERIFY((run(QStringLiteral("fcitx5-remote"), {"-o"}), run(QStringLiteral("fcitx5-remote"), {}).trimmed()
                     == QStringLiteral("2")));
        auto text = [control] { return control->property("text").toString(); };

        run(QStringLiteral("xdotool"), {"type", "--delay", "80", "nihongo"});
        run(QStringLiteral("xdotool"), {"key", "space"});
        QTest::qWait(300);
        run(QStringLiteral("xdotool"), {"key", "Return"});
        QTRY_COMPARE(text(), QStringLiteral("日本語"));
        run(QStringLiteral("xdotool"), {"key", "ctrl+a"});
        QTRY_COMPARE(control->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("日本語"));
        run(QStringLiteral("xdotool"), {"key", "Henkan"});
        QTest::qWait(500);
        run(QStringLiteral("xdotool"), {"key", "Return"});
        QTest::qWait(500);
        QCOMPARE(text(), QStringLiteral("日本語"));

        run(QStringLiteral("xdotool"), {"key", "ctrl+End"});
        const int caret = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        run(QStringLiteral("xdotool"), {"type", "--delay", "80", "ka"});
        QTRY_VERIFY(control->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > caret + 5); // composing
        QTest::qWait(500); // "か", the input method done with both keys
        QCOMPARE(text(), QStringLiteral("日本語"));
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, area ? 10 : control->height() / 2));
        QTRY_COMPARE(text(), QStringLiteral("日本語か"));
        QTest::qWait(500); // and no second one comes
        QCOMPARE(text(), QStringLiteral("日本語か"));
    }

    void typesJapanese()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new TextField;
        layout->addWidget(field);
        field->setText(QStringLiteral("「」"));
        window.resize(500, 80);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        run(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::number(window.winId())});
        QTRY_VERIFY(window.isActiveWindow());
        field->setFocus();
        field->setCursorPosition(1);
        QTRY_VERIFY(field->hasFocus());
        // Mozc on, as the 半角/全角 key does, once the input method knows the field.
        QTRY_VERIFY((run(QStringLiteral("fcitx5-remote"), {"-o"}), run(QStringLiteral("fcitx5-remote"), {}).trimmed()
                     == QStringLiteral("2")));

        const int caretBefore = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
        run(QStringLiteral("xdotool"), {"type", "--delay", "80", "tesuto"});
        // Composing: the text is untouched while the caret follows the preedit.
        QTRY_VERIFY(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > caretBefore + 20);
        QCOMPARE(field->text(), QStringLiteral("「」"));
        run(QStringLiteral("xdotool"), {"key", "space"});
        // The candidate window opens just below the caret.
        const QRect caret(field->mapToGlobal(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft()),
                          field->inputMethodQuery(Qt::ImCursorRectangle).toRect().size());
        QList<QRect> shown;
        QTRY_VERIFY((shown = inputMethodWindows(), !shown.isEmpty()));
        const QRect candidates = shown.first();
        QVERIFY2(std::abs(candidates.left() - caret.left()) <= 40 && candidates.top() >= caret.top()
                     && candidates.top() <= caret.bottom() + 40,
                 qPrintable(QStringLiteral("candidates at %1,%2, caret at %3,%4-%5")
                                .arg(candidates.left())
                                .arg(candidates.top())
                                .arg(caret.left())
                                .arg(caret.top())
                                .arg(caret.bottom())));
        run(QStringLiteral("xdotool"), {"key", "Return"});
        QTRY_COMPARE(field->text(), QStringLiteral("「テスト」"));
        QCOMPARE(field->cursorPosition(), 4);
    }
};

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
