// The window natively on Wayland compositors (tests/run-under-compositor.sh
// names which): it starts at its own size, its pages answer, its clipboard
// works within it, and a state the compositor imposes (maximised, full
// screen, tiled, a kiosk's) is taken at exactly the size the compositor
// gives and left at the window's own size, the text kept, with no loop and
// no request of the program's own. Each compositor is asked its own way: a
// shortcut where it has one, its IPC or scripts where it has them. The
// protocol log (WAYLAND_DEBUG, written by libwayland as it goes) is the
// reference for what the compositor asked and what the program answered.
#include "tabpanel.h"
#include "textarea.h"
#include "textfield.h"
#include "titlebar.h"
#include "window1.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <climits>

namespace {

QString compositor()
{
    return qEnvironmentVariable("BENRI_COMPOSITOR");
}

// What the protocol log says of one top-level window, in the order of the
// log's lines.
struct Toplevel
{
    struct Configure
    {
        QSize size;
        int serial = -1;
    };
    QString toplevel, surface, wlSurface; // the objects' names, "xdg_toplevel@12"
    QList<Configure> configures;
    QStringList requests; // set_maximized, unset_maximized, set_fullscreen, unset_fullscreen
    QList<QSize> minimums, maximums;
    // For each configure acknowledged: the size asked, and the window
    // geometry in force from the acknowledgement to the next commit.
    QList<std::pair<QSize, QSize>> answered;
    QList<int> answeredAt; // the log line of each acknowledgement
};

// Reads the protocol log of the whole run so far.
QList<Toplevel> readProtocol()
{
    QFile file(qEnvironmentVariable("BENRI_PROTOCOL_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "[time] object.event(...)" or "[time]  -> object.request(...)"; newer
    // libwayland names the event queue after the time ("{Default Queue}")
    // and objects with "#" for "@".
    static const QRegularExpression line(QStringLiteral(R"(^\[ *[0-9.]+\] +(?:\{[^}]*\} +)?(-> )?(\w+[@#]\d+)\.(\w+)\((.*)\)$)"));
    QList<Toplevel> toplevels;
    QHash<QString, QString> surfaceOf; // xdg_surface -> wl_surface
    auto find = [&](const QString &object) -> Toplevel * {
        for (qsizetype i = toplevels.size() - 1; i >= 0; --i)
            if (toplevels[i].toplevel == object || toplevels[i].surface == object || toplevels[i].wlSurface == object)
                return &toplevels[i];
        return nullptr;
    };
    QHash<QString, QSize> pendingSize; // per toplevel, the last configure's size
    QHash<QString, QSize> geometry; // per toplevel, the window geometry set last
    QHash<QString, qsizetype> open; // per toplevel, the answer not yet committed
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        ++lineNumber;
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const bool request = !m.captured(1).isEmpty();
        const QString object = m.captured(2), name = m.captured(3);
        const QStringList arguments = m.captured(4).split(QStringLiteral(", "));
        auto number = [&](int i) { return arguments.value(i).toInt(); };
        if (request && name == QLatin1String("get_xdg_surface")) {
            surfaceOf[arguments.value(0).section(u' ', -1)] = arguments.value(1);
        } else if (request && name == QLatin1String("get_toplevel")) {
            Toplevel t;
            t.toplevel = arguments.value(0).section(u' ', -1);
            t.surface = object;
            t.wlSurface = surfaceOf.value(object);
            toplevels.append(t);
            open.remove(t.toplevel);
            geometry.remove(t.toplevel);
        } else if (Toplevel *t = find(object)) {
            if (!request && name == QLatin1String("configure") && object == t->toplevel) {
                pendingSize[t->toplevel] = QSize(number(0), number(1));
            } else if (!request && name == QLatin1String("configure") && object == t->surface) {
                t->configures.append({pendingSize.value(t->toplevel), number(0)});
            } else if (request && name == QLatin1String("ack_configure")) {
                for (const Toplevel::Configure &c : t->configures) {
                    if (c.serial == number(0)) {
                        open[t->toplevel] = t->answered.size();
                        t->answered.append({c.size, geometry.value(t->toplevel)});
                        t->answeredAt.append(lineNumber);
                    }
                }
            } else if (request && name == QLatin1String("set_window_geometry")) {
                geometry[t->toplevel] = QSize(number(2), number(3));
                if (open.contains(t->toplevel))
                    t->answered[open.value(t->toplevel)].second = geometry[t->toplevel];
            } else if (request && name == QLatin1String("commit") && object == t->wlSurface) {
                open.remove(t->toplevel);
            } else if (request && name == QLatin1String("set_min_size")) {
                t->minimums.append(QSize(number(0), number(1)));
            } else if (request && name == QLatin1String("set_max_size")) {
                t->maximums.append(QSize(number(0), number(1)));
            } else if (request && (name.startsWith(QLatin1String("set_")) || name.startsWith(QLatin1String("unset_")))
                       && (name.endsWith(QLatin1String("maximized")) || name.endsWith(QLatin1String("fullscreen")))) {
                t->requests.append(name);
            }
        }
    }
    return toplevels;
}

// How many lines the protocol log holds so far.
int protocolLines()
{
    QFile file(qEnvironmentVariable("BENRI_PROTOCOL_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

// Runs a tool of the compositor's (xdotool on its X server, swaymsg,
// dbus-send) and returns its output.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!qEnvironmentVariableIsEmpty("BENRI_COMPOSITOR_X"))
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("BENRI_COMPOSITOR_X"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// A key or key chord on the compositor's own keyboard (the X server it lies
// in gives the keys to the window under the pointer: the compositor's).
void compositorKey(const QString &keys)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("sleep"),
                                    QStringLiteral("0.2"), QStringLiteral("key"), keys});
}

// The scripts given to KWin, read when KWin runs them.
QTemporaryDir &scripts()
{
    static QTemporaryDir folder;
    return folder;
}

// Runs a KWin script on this program's active window, `w` (or, where none
// of the program's is active, its last).
void kwinScript(const QString &action)
{
    QTemporaryFile script(scripts().filePath(QStringLiteral("XXXXXX.js")));
    script.setAutoRemove(false);
    QVERIFY(script.open());
    script.write(QStringLiteral("let w = workspace.activeClient || workspace.activeWindow;\n"
                                "if (!w || w.pid != %1) for (const each of workspace.clientList()) if (each.pid == %1) w = each;\n"
                                "if (w && w.pid == %1) { %2; }\n")
                     .arg(QCoreApplication::applicationPid())
                     .arg(action)
                     .toUtf8());
    script.flush();
    const QString name = QStringLiteral("benri%1").arg(QRandomGenerator::global()->generate());
    run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.kde.KWin"),
                                      QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting.loadScript"),
                                      QStringLiteral("string:") + script.fileName(), QStringLiteral("string:") + name});
    run(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.kde.KWin"),
                                      QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting.start")});
}

// sway's view of one of this program's windows, the one of `size`: its
// container id, whether it floats, and its window's rectangle.
QJsonObject swayView(const QSize &size)
{
    const QJsonDocument tree = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}));
    std::function<QJsonObject(const QJsonObject &, bool)> walk = [&](const QJsonObject &node, bool floating) -> QJsonObject {
        const QJsonObject rect = node.value(QStringLiteral("window_rect")).toObject();
        if (node.value(QStringLiteral("pid")).toInteger() == QCoreApplication::applicationPid()
            && QSize(rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()) == size) {
            QJsonObject found = node;
            found.insert(QStringLiteral("floating"), floating);
            return found;
        }
        for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray())
            if (QJsonObject found = walk(child.toObject(), false); !found.isEmpty())
                return found;
        for (const QJsonValue child : node.value(QStringLiteral("floating_nodes")).toArray())
            if (QJsonObject found = walk(child.toObject(), true); !found.isEmpty())
                return found;
        return {};
    };
    return walk(tree.object(), false);
}

// Runs a sway command on the container of one of this program's windows.
void swayCommand(QWidget *window, const QString &command)
{
    QJsonObject view;
    if (!QTest::qWaitFor([&] { return !(view = swayView(window->windowHandle()->size())).isEmpty(); }))
        qWarning("sway shows no window of %dx%d", window->windowHandle()->width(), window->windowHandle()->height());
    run(QStringLiteral("swaymsg"), {QStringLiteral("[con_id=%1] %2").arg(view.value(QStringLiteral("id")).toInteger()).arg(command)});
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

    std::unique_ptr<Window1> window;
    QSize own; // the window's own size

    template <typename T = QWidget>
    T *get(const char *name)
    {
        auto *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // The window's size on the screen, as the toolkit's window has it.
    static QSize sizeOf(QWidget *widget) { return widget->windowHandle()->size(); }

    // Asks the compositor, its own way, to impose a state on the focused
    // window (`on`) or to release it. Returns false where the compositor has
    // no such state to give.
    bool impose(bool on, QWidget *target)
    {
        const QString name = compositor();
        if (name == QLatin1String("weston-x11")) {
            compositorKey(QStringLiteral("super+shift+m")); // weston's maximise, a toggle
        } else if (name == QLatin1String("sway")) {
            swayCommand(target, on ? QStringLiteral("fullscreen enable") : QStringLiteral("fullscreen disable"));
        } else if (name == QLatin1String("kwin")) {
            kwinScript(on ? QStringLiteral("w.fullScreen = true") : QStringLiteral("w.fullScreen = false"));
        } else if (name == QLatin1String("weston") || name == QLatin1String("mutter")) {
            // No shortcut takes a window of a fixed size there: the window's
            // own request stands in for a script.
            target->windowHandle()->setWindowStates(on ? Qt::WindowMaximized : Qt::WindowNoState);
        } else {
            return false;
        }
        return true;
    }

    // Checks the protocol log for one imposed state: between the log lines
    // `from` (the state asked) and `to` (its release asked), the toplevel
    // `index` (from the last) answered every configure of the compositor's
    // `size` with exactly that geometry, and sent nothing else while it
    // stood there; `requests` is what the program may have asked itself.
    void checkAnswered(const QSize &size, const QStringList &requests, int from, int to = INT_MAX, qsizetype index = 1)
    {
        const QList<Toplevel> toplevels = readProtocol();
        QVERIFY(toplevels.size() >= index);
        const Toplevel &t = toplevels[toplevels.size() - index];
        bool found = false;
        for (qsizetype i = 0; i < t.answered.size(); ++i) {
            const auto &[asked, geometry] = t.answered[i];
            if (asked == size && t.answeredAt[i] > from && t.answeredAt[i] < to) {
                found = true;
                QCOMPARE(geometry, size);
            }
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no commit answered a configure of %1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(t.requests, requests);
    }

    // The compositor's latest configure size for the toplevel `index` from the last.
    static QSize lastConfigured(qsizetype index = 1)
    {
        const QList<Toplevel> toplevels = readProtocol();
        if (toplevels.size() < index)
            return {};
        for (qsizetype i = toplevels[toplevels.size() - index].configures.size() - 1; i >= 0; --i)
            if (!toplevels[toplevels.size() - index].configures[i].size.isEmpty())
                return toplevels[toplevels.size() - index].configures[i].size;
        return {};
    }

    static int configureCount(qsizetype index = 1)
    {
        const QList<Toplevel> toplevels = readProtocol();
        return toplevels.size() < index ? 0 : int(toplevels[toplevels.size() - index].configures.size());
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY(!compositor().isEmpty());
        QVERIFY2(!qEnvironmentVariableIsEmpty("BENRI_PROTOCOL_LOG"), "run with the protocol log");
    }

    void init()
    {
        // A menu bar as the program's, with its two menus.
        auto *menuBar = new QMenuBar;
        menuBar->addMenu(QStringLiteral("ファイル(&F)"))->addAction(QStringLiteral("終了(&Q)"));
        menuBar->addMenu(QStringLiteral("編集 (&E)"))->addAction(QStringLiteral("コピー (&C)"));
        window = std::make_unique<Window1>(menuBar);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Where there is a keyboard, keys go to the window once the
        // compositor has made it the active one.
        if (!qEnvironmentVariableIsEmpty("BENRI_WAYLAND_SEAT"))
            QTRY_VERIFY(window->isActiveWindow());
        // The window's own size: its content, its menu bar, and its title bar
        // where it draws one.
        own = window->minimumSize();
        QCOMPARE(window->maximumSize(), own);
    }
    void cleanup() { window.reset(); }

    // It declares its size as both its smallest and its largest from the
    // first commit on, and stands at it; a kiosk gives it the whole output.
    void startsAtItsOwnSize()
    {
        const QList<Toplevel> toplevels = readProtocol();
        QVERIFY(!toplevels.isEmpty());
        const Toplevel &t = toplevels.last();
        QVERIFY(!t.minimums.isEmpty() && !t.maximums.isEmpty());
        QCOMPARE(t.minimums.first(), t.maximums.first());
        QVERIFY(!t.minimums.first().isEmpty());
        if (compositor() == QLatin1String("cage")) {
            QTRY_VERIFY(window->windowState() & Qt::WindowMaximized);
            QTRY_COMPARE(sizeOf(window.get()), lastConfigured());
            checkAnswered(lastConfigured(), {}, 0);
            // It keeps working, and the compositor has stopped asking.
            const int asked = configureCount();
            get<TabPanel>("TabPanel1")->setCurrentIndex(0);
            QTRY_VERIFY(get("PushButton4")->isVisible());
            QTest::mouseClick(get("PushButton4"), Qt::LeftButton);
            QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);
            QTest::qWait(500);
            QVERIFY(configureCount() <= asked + 1);
            return;
        }
        QCOMPARE(t.minimums.last(), own);
        QCOMPARE(t.maximums.last(), own);
        QCOMPARE(sizeOf(window.get()), own);
        // The window draws a title bar of its own only where the compositor
        // draws none: weston, mutter. It offers no maximise button.
        const bool ownBar = compositor().startsWith(QLatin1String("weston")) || compositor() == QLatin1String("mutter");
        TitleBar *bar = TitleBar::Find(window.get());
        QCOMPARE(bar && bar->isVisible(), ownBar);
        if (ownBar) {
            QCOMPARE(own.height(), window->contentsMargins().top() + window->menuWidget()->height() + 600);
            // Across the bar the style finds a minimise and a close button,
            // and nothing that maximises, restores or shades.
            const QStyleOptionTitleBar option = bar->option();
            QSet<QStyle::SubControl> found;
            for (int x = 0; x < bar->width(); ++x)
                found << bar->style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, QPoint(x, bar->height() / 2), bar);
            QVERIFY(found.contains(QStyle::SC_TitleBarMinButton));
            QVERIFY(found.contains(QStyle::SC_TitleBarCloseButton));
            for (const QStyle::SubControl other : {QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarNormalButton,
                                                   QStyle::SC_TitleBarShadeButton, QStyle::SC_TitleBarUnshadeButton})
                QVERIFY(!found.contains(other));
        }
        if (compositor() == QLatin1String("sway")) {
            QJsonObject view;
            QTRY_VERIFY2(!(view = swayView(own)).isEmpty(), "sway shows no window of the window's own size");
            QVERIFY2(view.value(QStringLiteral("floating")).toBool(), "sway tiled the window");
        }
    }

    // weston's edge drag (its resize binding, the super key and the right
    // button) leaves the window at its own size.
    void edgeDragKeepsTheSize()
    {
        if (compositor() != QLatin1String("weston-x11"))
            QSKIP("weston with a seat only");
        // From the middle of the output, always inside the window, down and
        // to the right, once the pointer is in the window. Injected input
        // can race the compositor's grab: tried again while weston has
        // asked for no other size.
        auto askedOther = [this] {
            const QList<Toplevel> toplevels = readProtocol();
            if (toplevels.isEmpty())
                return false;
            for (const auto &[asked, geometry] : toplevels.last().answered)
                if (!asked.isEmpty() && asked != own)
                    return true;
            return false;
        };
        for (int attempt = 0; attempt < 3 && !askedOther(); ++attempt) {
            // weston takes the X pointer's motion from where it entered its
            // window: out of it (the X server is larger than the output)
            // and back in.
            run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("1300"),
                                            QStringLiteral("1040"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                            QStringLiteral("640"), QStringLiteral("512")});
            if (!QTest::qWaitFor([this] { return window->underMouse(); }, 2000))
                continue;
            run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("sleep"),
                                            QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("3"),
                                            QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                                            QStringLiteral("740"), QStringLiteral("612"), QStringLiteral("sleep"),
                                            QStringLiteral("0.3"), QStringLiteral("mousemove"), QStringLiteral("840"),
                                            QStringLiteral("712"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                            QStringLiteral("mouseup"), QStringLiteral("3"), QStringLiteral("keyup"),
                                            QStringLiteral("super")});
            QTest::qWait(300);
        }
        QTest::qWait(300);
        QCOMPARE(sizeOf(window.get()), own);
        // weston asked for other sizes meanwhile; every answer was the own
        // size. (An X server under load may hand weston the injected button
        // before the modifier, which weston then gives to the window.)
        if (!askedOther())
            QSKIP("weston took none of three injected drags for its resize binding");
        const QList<Toplevel> toplevels = readProtocol();
        QVERIFY(!toplevels.isEmpty());
        for (const auto &[asked, geometry] : toplevels.last().answered)
            QCOMPARE(geometry, own);
    }

    // A press on each page, through the real compositor.
    void pagesAnswer()
    {
        auto press = [this](int page, const char *button) {
            get<TabPanel>("TabPanel1")->setCurrentIndex(page);
            QTRY_VERIFY(get(button)->isVisible());
            QTest::mouseClick(get(button), Qt::LeftButton);
        };
        press(0, "PushButton4");
        QCOMPARE(get<TextArea>("TextArea4")->text().size(), 63);
        get<TextField>("TextField1")->setText(QStringLiteral("日本語"));
        press(1, "PushButton1");
        QCOMPARE(get<TextArea>("TextArea1")->text(), QStringLiteral("5pel5pys6Kqe"));
        get<TextField>("TextField3")->setText(QStringLiteral("foobar"));
        press(2, "PushButton5");
        QCOMPARE(get<TextField>("TextField4")->text(), QStringLiteral("MZXW6YTBOI"));
        get<TextField>("TextField2")->setText(QStringLiteral("[0-9]+"));
        get<TextArea>("TextArea2")->setText(QStringLiteral("注文 12345 番"));
        press(3, "PushButton3");
        QCOMPARE(get<TextArea>("TextArea3")->text(), QStringLiteral("12345"));
        get<TextField>("TFUNIXTIME")->setText(QStringLiteral("1700000000"));
        press(4, "PushButton9");
        QVERIFY2(get<TextField>("TFSQLDATETIME")->text().contains(QStringLiteral("2023")),
                 qPrintable(get<TextField>("TFSQLDATETIME")->text()));
        get<TextField>("TFQRText")->setText(QStringLiteral("abc"));
        press(5, "PushButton10");
        QCOMPARE(get("QRCanvas")->accessibleDescription(), QStringLiteral("「abc」のQRコード"));
    }

    // What the program copies, it pastes back, through the compositor's
    // clipboard.
    void clipboardWithinTheProgram()
    {
        if (qEnvironmentVariableIsEmpty("BENRI_WAYLAND_SEAT"))
            QSKIP("a compositor without a seat has no clipboard; the runs with a seat check it");
        if (compositor() == QLatin1String("mutter"))
            QSKIP("mutter takes the clipboard only with a real input event's serial; the test clicks for itself");
        get<TabPanel>("TabPanel1")->setCurrentIndex(0);
        QTRY_VERIFY(get("PushButton6")->isVisible());
        QTest::mouseClick(get("PushButton6"), Qt::LeftButton);
        const QString password = get<TextArea>("TextArea4")->text();
        QCOMPARE(password.size(), 63);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), password);
        get<TabPanel>("TabPanel1")->setCurrentIndex(1);
        auto *field = get<TextField>("TextField1");
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), password);
    }

    // The compositor's own maximise (or full screen, where it has no
    // maximise), twice over: the window takes exactly the size given, keeps
    // its text, and comes back to its own size.
    void imposedStateIsTaken()
    {
        get<TextField>("TextField1")->setText(QStringLiteral("日本語のテキスト"));
        QStringList asked;
        for (int round = 0; round < 2; ++round) {
            const int asking = protocolLines();
            if (!impose(true, window.get()))
                QSKIP("this compositor imposes its state from the start (startsAtItsOwnSize)");
            if (compositor() == QLatin1String("weston") || compositor() == QLatin1String("mutter"))
                asked << QStringLiteral("set_maximized");
            QTRY_VERIFY(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
            QTRY_VERIFY(sizeOf(window.get()) != own);
            const QSize given = lastConfigured();
            QTRY_COMPARE(sizeOf(window.get()), given);
            QTRY_COMPARE(window->size(), given);
            QCOMPARE(get<TextField>("TextField1")->text(), QStringLiteral("日本語のテキスト"));
            // The content keeps its size, in the middle of the window.
            QCOMPARE(get("ContentArea")->size(), QSize(800, 600));
            const QPoint at = get("ContentArea")->mapTo(window.get(), QPoint(0, 0));
            QVERIFY2(at.x() > 0, qPrintable(QString::number(at.x())));
            // No loop: the compositor's configures stop.
            QTest::qWait(300);
            const int asks = configureCount();
            QTest::qWait(500);
            QCOMPARE(configureCount(), asks);
            const int releasing = protocolLines();
            impose(false, window.get());
            if (compositor() == QLatin1String("weston") || compositor() == QLatin1String("mutter"))
                asked << QStringLiteral("unset_maximized");
            QTRY_COMPARE(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
            QTRY_COMPARE(sizeOf(window.get()), own);
            checkAnswered(given, asked, asking, releasing);
            // The compositor ends its own transaction before it is asked again.
            if (compositor() == QLatin1String("sway"))
                QTRY_VERIFY(swayView(own).value(QStringLiteral("fullscreen_mode")).toInt() == 0
                            && swayView(own).value(QStringLiteral("floating")).toBool());
            QTest::qWait(300);
        }
        QCOMPARE(get<TextField>("TextField1")->text(), QStringLiteral("日本語のテキスト"));
        const QList<Toplevel> toplevels = readProtocol();
        QVERIFY(!toplevels.isEmpty() && !toplevels.last().minimums.isEmpty() && !toplevels.last().maximums.isEmpty());
        QCOMPARE(toplevels.last().minimums.last(), own);
        QCOMPARE(toplevels.last().maximums.last(), own);
    }

    // Where the compositor refuses to maximise a window of a fixed size
    // (mutter, KWin), its shortcut changes nothing; the same shortcut
    // maximises a window that may be resized.
    void maximiseShortcutRefused()
    {
        QString keys;
        if (compositor() == QLatin1String("mutter"))
            keys = QStringLiteral("super+Up");
        else if (compositor() == QLatin1String("kwin"))
            keys = QStringLiteral("super+Prior");
        else
            QSKIP("this compositor's maximise is imposed, or it has none");
        {
            QWidget resizable;
            resizable.setWindowTitle(QStringLiteral("resizable"));
            resizable.resize(400, 300);
            resizable.show();
            QVERIFY(QTest::qWaitForWindowExposed(&resizable));
            QTRY_VERIFY(resizable.isActiveWindow());
            compositorKey(keys);
            QTRY_VERIFY(resizable.windowState() & Qt::WindowMaximized);
        }
        QTRY_VERIFY(window->isActiveWindow());
        QTest::qWait(300);
        const int asks = configureCount();
        compositorKey(keys);
        QTest::qWait(500);
        QCOMPARE(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
        QCOMPARE(sizeOf(window.get()), own);
        QVERIFY(configureCount() <= asks + 1);
    }

    // sway tiles the window when asked: it takes the tile, however small,
    // its content scrolling, and floats back at its own size.
    void tiledBySway()
    {
        if (compositor() != QLatin1String("sway"))
            QSKIP("sway only");
        const int tiling = protocolLines();
        swayCommand(window.get(), QStringLiteral("floating disable"));
        QTRY_VERIFY(sizeOf(window.get()) != own);
        QTRY_COMPARE(sizeOf(window.get()), lastConfigured());
        QVERIFY(!swayView(sizeOf(window.get())).value(QStringLiteral("floating")).toBool());
        checkAnswered(lastConfigured(), {}, tiling);
        // A second window below it, in a split above and below: a tile lower
        // than the window's own size.
        swayCommand(window.get(), QStringLiteral("layout splitv"));
        const int splitting = protocolLines();
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        swayCommand(&other, QStringLiteral("floating disable"));
        QTRY_VERIFY(sizeOf(window.get()).height() < own.height());
        QTRY_COMPARE(sizeOf(window.get()), lastConfigured(2));
        checkAnswered(lastConfigured(2), {}, splitting, INT_MAX, 2);
        auto *scroller = window->findChild<QScrollArea *>();
        QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
        other.hide();
        swayCommand(window.get(), QStringLiteral("floating enable"));
        QTRY_COMPARE(sizeOf(window.get()), own);
        QTRY_VERIFY(swayView(own).value(QStringLiteral("floating")).toBool());
    }

    // An error's message box under a state the compositor imposes behaves
    // the same: it takes the size, keeps its text, comes back, and closes
    // when answered; the program goes on.
    void messageBoxUnderImposedState()
    {
        get<TabPanel>("TabPanel1")->setCurrentIndex(3);
        get<TextField>("TextField2")->setText(QStringLiteral("("));
        get<TextArea>("TextArea2")->setText(QStringLiteral("abc"));
        QPointer<QMessageBox> box;
        bool taken = false, back = false;
        QString text;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            QTRY_VERIFY(box->windowHandle() && box->windowHandle()->isExposed());
            QTest::qWait(200);
            const QSize boxSize = sizeOf(box);
            text = box->text();
            if (compositor() == QLatin1String("cage")) {
                // The kiosk gives it a size of its own choosing from the start.
                taken = back = true;
            } else if (impose(true, box)) {
                taken = QTest::qWaitFor([&] { return sizeOf(box) != boxSize; })
                    && QTest::qWaitFor([&] { return sizeOf(box) == lastConfigured(); });
                impose(false, box);
                back = QTest::qWaitFor([&] { return sizeOf(box) == boxSize; });
            }
            box->accept();
        });
        QTest::mouseClick(get("PushButton3"), Qt::LeftButton); // the box runs its own loop meanwhile
        QVERIFY(taken);
        QVERIFY(back);
        QVERIFY(!text.isEmpty());
        QTRY_VERIFY(!box);
        QCOMPARE(get<TextField>("TextField2")->text(), QStringLiteral("("));
    }
};

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
