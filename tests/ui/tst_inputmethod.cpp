// A Japanese typist's input method, for real: fcitx5 with Mozc (started by
// run-with-input-method.sh), keys from the X server. "tesuto", converted and
// committed, gives テスト in a single-line field, and the candidate window
// opens at the caret.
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
