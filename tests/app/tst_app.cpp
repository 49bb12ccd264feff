#include "app.h"
#include "deferredicons.h"
#include "memory.h"
#include "menubar1.h"
#include "startup.h"
#include "textsizecache.h"
#include "window1.h"

#include <QClipboard>
#include <QEventLoop>
#include "textarea.h"
#include "textfield.h"
#include <QMenu>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

namespace {

// The id of the program's window once it shows, found as a desktop finds
// it; empty when it has not shown within 20 seconds.
QString windowOf(const QProcess &program)
{
    for (int i = 0; i < 200; ++i) {
        QProcess find;
        find.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(program.processId()),
                                               QStringLiteral("--name"), QStringLiteral("もふりんの便利ツール")});
        find.waitForFinished();
        const QString id = QString::fromLatin1(find.readAllStandardOutput()).split(u'\n').value(0).trimmed();
        if (!id.isEmpty())
            return id;
        QTest::qWait(100);
    }
    return {};
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

    QAction *item(const char *name)
    {
        auto *action = MenuBar1::instance()->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qFatal("no menu item %s", name);
        return action;
    }

private slots:
    void versionData()
    {
        auto *app = qobject_cast<App *>(qApp);
        QVERIFY(app);
        QCOMPARE(app->MajorVersion, 2);
        QCOMPARE(app->MinorVersion, 0);
        QCOMPARE(app->BugVersion, 0);
        QCOMPARE(app->StageCode, 3);
        QCOMPARE(app->NonReleaseVersion, 0);
        QCOMPARE(app->ShortVersion, QStringLiteral("2.0.0"));
        QCOMPARE(app->LongVersion, QStringLiteral("ZORVEL"));
        QVERIFY(!app->PackageInfo.isEmpty());
        QVERIFY(!app->PackageInfo.contains(u'\n'));
    }

    void oneMenuBar()
    {
        QCOMPARE(MenuBar1::instance(), MenuBar1::instance());
    }

    void menus()
    {
        const auto top = MenuBar1::instance()->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(top[0]->objectName(), QStringLiteral("FileMenu"));
        QCOMPARE(top[1]->text(), QStringLiteral("編集 (&E)"));
        QCOMPARE(top[1]->objectName(), QStringLiteral("EditMenu"));

        struct Row
        {
            const char *name;
            const char *caption;
            QKeySequence shortcut;
        };
        const Row file[] = {{"FileQuit", "終了(&Q)", QKeySequence(QStringLiteral("Ctrl+Q"))}};
        const Row edit[] = {
            {"EditUndo", "元に戻す (&U)", QKeySequence(QStringLiteral("Ctrl+Z"))},
            {"UntitledMenu1", nullptr, {}},
            {"EditCut", "カット (&T)", QKeySequence(QStringLiteral("Ctrl+X"))},
            {"EditCopy", "コピー (&C)", QKeySequence(QStringLiteral("Ctrl+C"))},
            {"EditPaste", "貼り付け (&P)", QKeySequence(QStringLiteral("Ctrl+V"))},
            {"EditClear", "削除 (&D)", {}},
            {"UntitledMenu0", nullptr, {}},
            {"EditSelectAll", "すべてを選択 (&A)", QKeySequence(QStringLiteral("Ctrl+A"))},
        };
        auto check = [](QMenu *menu, const Row *rows, int count) {
            const auto items = menu->actions();
            QCOMPARE(items.size(), count);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(items[i]->objectName(), QString::fromLatin1(rows[i].name));
                QCOMPARE(items[i]->isSeparator(), rows[i].caption == nullptr);
                if (rows[i].caption)
                    QCOMPARE(items[i]->text(), QString::fromUtf8(rows[i].caption));
                QCOMPARE(items[i]->shortcut(), rows[i].shortcut);
                QVERIFY(items[i]->isVisible());
                QVERIFY(items[i]->isEnabled());
                QVERIFY(!items[i]->isCheckable());
            }
        };
        check(top[0]->menu(), file, int(std::size(file)));
        check(top[1]->menu(), edit, int(std::size(edit)));
        QCOMPARE(item("FileQuit")->menuRole(), QAction::QuitRole);
    }

    // The Edit items act on the focused text control, through the window's
    // real shortcuts.
    void editItemsActOnTheFocusedField()
    {
        Window1 window(MenuBar1::instance());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"));
        tabs->setCurrentIndex(1);
        auto *field = window.findChild<TextField *>(QStringLiteral("TextField1"));
        field->setText(QStringLiteral("日本語のテキスト"));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);

        item("EditSelectAll")->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("日本語のテキスト"));
        item("EditCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("日本語のテキスト"));
        item("EditCut")->trigger();
        QCOMPARE(field->text(), QString());
        item("EditUndo")->trigger();
        QCOMPARE(field->text(), QStringLiteral("日本語のテキスト"));
        field->setSelection(0, 3);
        item("EditClear")->trigger();
        QCOMPARE(field->text(), QStringLiteral("のテキスト"));
        field->end(false);
        item("EditPaste")->trigger();
        QCOMPARE(field->text(), QStringLiteral("のテキスト日本語のテキスト"));

        // The same items act on a text area, whose text keeps its line breaks.
        auto *area = window.findChild<TextArea *>(QStringLiteral("TextArea1"));
        area->setText(QStringLiteral("line 1\r\nline 2"));
        area->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), area);
        item("EditSelectAll")->trigger();
        QCOMPARE(area->selectedText(), QStringLiteral("line 1\r\nline 2"));
        item("EditCut")->trigger();
        QCOMPARE(area->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 1\r\nline 2"));
        item("EditUndo")->trigger();
        QCOMPARE(area->text(), QStringLiteral("line 1\r\nline 2"));
        area->setSelection(4, 6); // " 1\r\nli"
        item("EditClear")->trigger();
        QCOMPARE(area->text(), QStringLiteral("linene 2"));
        item("EditPaste")->trigger();
        QCOMPARE(area->text(), QStringLiteral("lineline 1\r\nline 2ne 2"));

        // Not on a text control: nothing happens.
        QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
        tabs->setCurrentIndex(0);
        auto *button = window.findChild<QWidget *>(QStringLiteral("PushButton4"));
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        item("EditSelectAll")->trigger();
        item("EditCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("unchanged"));
    }

    // Keys held with Alt open the menus from any single-line field, even
    // when Tab has just selected its whole text; nothing is typed.
    void altKeysOpenTheMenusFromFields_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"TextField1", "TextField3", "TextField4", "TextField2", "TFUNIXTIME", "TFSQLDATETIME",
                                 "TFQRText"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void altKeysOpenTheMenusFromFields()
    {
        QFETCH(QString, name);
        Window1 window(MenuBar1::instance());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"));
        auto *field = window.findChild<TextField *>(name);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(field))
                tabs->setCurrentIndex(i);
        field->setText(QStringLiteral("そのまま"));
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), field->text());

        const std::pair<Qt::Key, const char *> menus[] = {{Qt::Key_F, "FileMenu"}, {Qt::Key_E, "EditMenu"}};
        for (const auto &[key, menu] : menus) {
            QTest::keyClick(field, key, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QCOMPARE(QApplication::activePopupWidget()->objectName(), QString::fromLatin1(menu));
            QApplication::activePopupWidget()->close();
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QCOMPARE(field->text(), QStringLiteral("そのまま"));
        }
        // Alt with a key no menu takes types nothing either.
        QTest::keyClick(field, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(field->text(), QStringLiteral("そのまま"));
    }

    // The toolkit's own texts are Japanese too: the buttons of its dialogs
    // (the save dialog for QR codes is one).
    void toolkitTextsInJapanese()
    {
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QStringList captions;
        for (QAbstractButton *button : box.buttons()) {
            QString caption = button->text();
            caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            captions << caption.trimmed();
        }
        for (const char *expected : {"保存", "キャンセル", "開く"})
            QVERIFY2(captions.contains(QString::fromUtf8(expected)), qPrintable(captions.join(u'|')));
    }

    // Free memory goes back to the system once, a moment after the last
    // press, however many presses came before.
    void memoryGoesBackWhenIdle()
    {
        int released = 0;
        MemoryKeeper keeper([&released] { ++released; });
        Window1 window(new QMenuBar);
        connect(&window, &Window1::workDone, &keeper, &MemoryKeeper::workDone);
        auto *generate = window.findChild<QPushButton *>(QStringLiteral("PushButton4"));
        for (int i = 0; i < 3; ++i)
            generate->click();
        QCOMPARE(released, 0);
        QTRY_COMPARE_WITH_TIMEOUT(released, 1, 3 * MemoryKeeper::kIdleMilliseconds);
        QTest::qWait(MemoryKeeper::kIdleMilliseconds + 200);
        QCOMPARE(released, 1);
    }

    // The fitted text sizes outlive the program, the newest few kept; a
    // garbled or missing file is an empty cache, never an error.
    void textSizesAreKeptBetweenStarts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/text-size"));
        QCOMPARE(TextSizeCache(path).recall(QStringLiteral("a")), std::nullopt);
        {
            TextSizeCache cache(path);
            cache.remember(QStringLiteral("a"), 12);
            cache.remember(QStringLiteral("b"), 14);
            cache.remember(QStringLiteral("a"), 13);
        }
        TextSizeCache later(path);
        QCOMPARE(later.recall(QStringLiteral("a")), 13);
        QCOMPARE(later.recall(QStringLiteral("b")), 14);
        QCOMPARE(later.recall(QStringLiteral("c")), std::nullopt);
        for (int i = 0; i < 8; ++i)
            later.remember(QStringLiteral("k%1").arg(i), 10);
        QCOMPARE(later.recall(QStringLiteral("b")), std::nullopt); // the oldest went
        QCOMPARE(later.recall(QStringLiteral("k0")), 10);

        for (const QByteArray &garbled : {QByteArray("a 12 3\n"), QByteArray("a x\n"), QByteArray("a -4\n"),
                                          QByteArray(" 12\n"), QByteArray(8192, 'a')}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbled);
            file.close();
            QCOMPARE(later.recall(QStringLiteral("a")), std::nullopt);
        }
        later.remember(QStringLiteral("a"), 11);
        QCOMPARE(later.recall(QStringLiteral("a")), 11);
    }

    // Whatever stands at the cache's place, the cache reads only a small
    // regular file, at once, and writes only a file of its own there: a
    // pipe does not block it, a device does not fill the memory, and a
    // link's target is never written.
    void oddThingsAtTheCachePlace_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"pipe", "link to a device", "link to a file", "folder", "large file"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void oddThingsAtTheCachePlace()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text-size"));
        const QString target = dir.filePath(QStringLiteral("someone's file"));
        const QByteArray kept(20000, 'k');
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == QLatin1String("link to a device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (what == QLatin1String("link to a file"))
            QVERIFY(QFile::link(target, path));
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::copy(target, path));

        TextSizeCache cache(path);
        QCOMPARE(cache.recall(QStringLiteral("a")), std::nullopt);
        cache.remember(QStringLiteral("a"), 12);
        if (what != QLatin1String("folder"))
            QCOMPARE(cache.recall(QStringLiteral("a")), 12);
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), kept);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    }

    // The real program with such things at its cache place opens its window
    // as it always does, and leaves a link's target alone.
    void programOpensWithOddCacheFiles_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"pipe", "link to a device", "link to a file"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void programOpensWithOddCacheFiles()
    {
        QFETCH(QString, what);
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("cache/benri"))));
        const QString path = home.filePath(QStringLiteral("cache/benri/text-size"));
        const QString target = home.filePath(QStringLiteral("notes.txt"));
        const QByteArray kept(20000, 'n');
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(what == QLatin1String("link to a device") ? QStringLiteral("/dev/zero") : target, path));

        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        QVERIFY(benri.waitForStarted());
        QVERIFY2(!windowOf(benri).isEmpty(), "the window did not appear");
        benri.kill();
        benri.waitForFinished();
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), kept);
    }

    // A display that is named but does not answer, or one the toolkit has
    // no plug-in for: the program's own words and status 2, not the
    // toolkit's abort.
    void unusableDisplayIsNamed_data()
    {
        int number = 199;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("said");
        const QString display = QStringLiteral(":%1").arg(number);
        QTest::newRow("X11") << "DISPLAY" << display << QStringLiteral("表示が応答しません: DISPLAY=") + display;
        QTest::newRow("Wayland") << "WAYLAND_DISPLAY" << "benri-no-such-compositor"
                                 << QStringLiteral("表示が応答しません: WAYLAND_DISPLAY=benri-no-such-compositor");
        QTest::newRow("no plug-in") << "QT_QPA_PLATFORM" << "benri-no-such-plugin"
                                    << QStringLiteral("表示のためのプラグイン (benri-no-such-plugin) がありません");
    }
    void unusableDisplayIsNamed()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, said);
        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(variable, value);
        if (variable == QLatin1String("QT_QPA_PLATFORM"))
            env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        QVERIFY(benri.waitForFinished(20000));
        QCOMPARE(benri.exitStatus(), QProcess::NormalExit);
        QCOMPARE(benri.exitCode(), 2);
        const QString err = QString::fromUtf8(benri.readAllStandardError());
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
    }

    // The program's style hands out the desktop style's own icons, read only
    // when first used: the same sizes and the same pictures.
    void deferredIconsAreTheStylesOwn_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("which");
        QTest::newRow("menu bar overflow") << QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("warning") << QStyle::SP_MessageBoxWarning;
        QTest::newRow("save") << QStyle::SP_DialogSaveButton;
        QTest::newRow("folder") << QStyle::SP_DirIcon;
    }
    void deferredIconsAreTheStylesOwn()
    {
        QFETCH(QStyle::StandardPixmap, which);
        DeferredIconStyle deferred;
        const QIcon later = deferred.standardIcon(which);
        const QIcon now = deferred.baseStyle()->standardIcon(which);
        QCOMPARE(later.isNull(), now.isNull());
        QCOMPARE(later.availableSizes(), now.availableSizes());
        for (const int side : {16, 22, 32})
            for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
                const QPixmap ours = later.pixmap(QSize(side, side), scale);
                const QPixmap theirs = now.pixmap(QSize(side, side), scale);
                QCOMPARE(ours.toImage(), theirs.toImage());
                QCOMPARE(ours.devicePixelRatio(), theirs.devicePixelRatio());
            }
        QCOMPARE(later.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), now.pixmap(QSize(16, 16), QIcon::Disabled).toImage());
    }

    void withoutADisplayItSaysHowToRun()
    {
        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {QStringLiteral("--ignored-argument")});
        QVERIFY(benri.waitForFinished(10000));
        QCOMPARE(benri.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(benri.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("xvfb-run")), qPrintable(err));
    }

    // The real program, started on this test's display, ends at Ctrl+Q
    // without a question.
    void quitShortcutEndsTheProgram()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        QProcess benri;
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        QVERIFY(benri.waitForStarted());
        const QString id = windowOf(benri);
        QVERIFY2(!id.isEmpty(), "the window did not appear");
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
        QVERIFY(benri.waitForFinished(10000));
        QCOMPARE(benri.exitStatus(), QProcess::NormalExit);
        QCOMPARE(benri.exitCode(), 0);
    }

    // Last: the quit item ends the application's event loop.
    void quitItemEndsTheEventLoop()
    {
        QTimer::singleShot(0, item("FileQuit"), &QAction::trigger);
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(42); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

int main(int argc, char **argv)
{
    App app(argc, argv);
    app.SetVersionData();
    InstallToolkitTranslations(app);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app.moc"
