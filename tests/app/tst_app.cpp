/*
 * Exercises the application both in this process and as a child process started from
 * BENRI_EXECUTABLE. In-process slots share the App built in main and the MenuBar1 singleton, whose
 * items they look up by object name and trigger directly. Child-process slots set the environment,
 * locate the program's window with xdotool, and read its exit status, standard error or X
 * properties. The text-size cache is checked for what it keeps, where it lives and what it does
 * with odd files at its place. QTest runs slots in declaration order, so quitItemEndsTheEventLoop,
 * which ends the event loop, is declared last.
 */
#include "app.h"
#include "deferredicons.h"
#include "memory.h"
#include "menubar1.h"
#include "startup.h"
#include "textsizecache.h"
#include "window1.h"
#include "windowicon.h"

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
#include <QRandomGenerator>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Unix socket that takes connections and never answers them, as a display
// server that has stopped does.
class SilentSocket
{
public:
    // Binds a listening Unix stream socket at the path and never accepts or reads. Connections
    // therefore queue in the kernel, and a client waiting for a reply waits on. Any failure of
    // socket, bind or listen ends the whole run through qFatal.
    explicit SilentSocket(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sockaddr_un was zero-initialised and one byte is held back, so an over-long path is cut
        // short but still ends in a NUL.
        std::strncpy(address.sun_path, m_path.constData(), sizeof address.sun_path - 1);
        // The descriptor is checked first, and the || short-circuits, so bind and listen never see
        // -1.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 8) != 0)
            qFatal("cannot listen at %s", m_path.constData());
    }
    // Unlinking matters: a socket file left under /tmp/.X11-unix would look like a live display to
    // the number search in unusableDisplayIsNamed, and a later bind at the same path would fail.
    ~SilentSocket()
    {
        ::close(m_socket);
        ::unlink(m_path.constData());
    }
    // Copying is forbidden because two copies would close the same descriptor and unlink the same
    // path twice.
    SilentSocket(const SilentSocket &) = delete;
    SilentSocket &operator=(const SilentSocket &) = delete;

private:
    // The encoded path is kept so the destructor can unlink it.
    QByteArray m_path;
    int m_socket = -1;
};

// The id of the program's window once it shows, found as a desktop finds
// it; empty when it has not shown within 20 seconds.
QString windowOf(const QProcess &program)
{
    // Polls up to 200 times with 100 ms waits, plus the time each xdotool run takes. It matches
    // the process id, a visible window and the window title. When several windows match, the first
    // line of output wins.
    for (int i = 0; i < 200; ++i) {
        QProcess find;
        find.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--pid"), QString::number(program.processId()),
                                               QStringLiteral("--name"), QStringLiteral("もふりんの便利ツール")});
        find.waitForFinished();
        const QString id = QString::fromLatin1(find.readAllStandardOutput()).split(u'\n').value(0).trimmed();
        if (!id.isEmpty())
            return id;
        // qWait also processes this process's events between polls.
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
        // Searches every descendant of the menu bar singleton by object name. A missing item stops
        // the run here, before a later trigger() could run on a null pointer.
        auto *action = MenuBar1::instance()->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qFatal("no menu item %s", name);
        return action;
    }

private slots:
    void versionData()
    {
        // QVERIFY returns from the slot on failure, so the member reads below never touch a null
        // pointer. The cast succeeds only because main built an App.
        auto *app = qobject_cast<App *>(qApp);
        QVERIFY(app);
        QCOMPARE(app->MajorVersion, 2);
        QCOMPARE(app->MinorVersion, 0);
        QCOMPARE(app->BugVersion, 0);
        QCOMPARE(app->StageCode, 3);
        QCOMPARE(app->NonReleaseVersion, 0);
        QCOMPARE(app->ShortVersion, QStringLiteral("2.0.0"));
        QCOMPARE(app->LongVersion, QStringLiteral("ZORVEL"));
        // PackageInfo must be present and a single line.
        QVERIFY(!app->PackageInfo.isEmpty());
        QVERIFY(!app->PackageInfo.contains(u'\n'));
    }

    void oneMenuBar()
    {
        // instance() must hand out the same object on every call.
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

        // A null caption marks a row that must be a separator. A default QKeySequence marks an
        // item that must have no shortcut.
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
        // A failed QCOMPARE returns only from this lambda. The second check call therefore still
        // runs after the first fails.
        auto check = [](QMenu *menu, const Row *rows, int count) {
            const auto items = menu->actions();
            // The count is compared first so that the indexing below stays within items.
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
        // QuitRole lets the platform treat this item as its application's quit item.
        QCOMPARE(item("FileQuit")->menuRole(), QAction::QuitRole);
    }

    // The Edit items act on the focused text control, through the window's
    // real shortcuts.
    void editItemsActOnTheFocusedField()
    {
        // The window shares the singleton menu bar, so the items triggered below are the ones the
        // window's shortcuts use.
        Window1 window(MenuBar1::instance());
        window.show();
        window.activateWindow();
        // Focus and shortcuts only apply in the active window, so the slot waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("TabPanel1"));
        // Makes the second tab current so the field on it is shown before it is asked to take
        // focus.
        tabs->setCurrentIndex(1);
        auto *field = window.findChild<TextField *>(QStringLiteral("TextField1"));
        field->setText(QStringLiteral("日本語のテキスト"));
        field->setFocus();
        // Focus changes arrive through events, so QTRY waits for them instead of checking at once.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        item("EditSelectAll")->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("日本語のテキスト"));
        item("EditCopy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("日本語のテキスト"));
        // The clipboard already holds the text from Copy, and Cut empties the field.
        item("EditCut")->trigger();
        QCOMPARE(field->text(), QString());
        item("EditUndo")->trigger();
        QCOMPARE(field->text(), QStringLiteral("日本語のテキスト"));
        // This selects the first three characters, 日本語, so Clear leaves のテキスト and does not touch
        // the clipboard.
        field->setSelection(0, 3);
        item("EditClear")->trigger();
        QCOMPARE(field->text(), QStringLiteral("のテキスト"));
        // end(false) moves the cursor to the end without selecting, so Paste appends the
        // clipboard's 日本語のテキスト left there by Cut.
        field->end(false);
        item("EditPaste")->trigger();
        QCOMPARE(field->text(), QStringLiteral("のテキスト日本語のテキスト"));

        // The same items act on a text area, whose text keeps its line breaks.
        auto *area = window.findChild<TextArea *>(QStringLiteral("TextArea1"));
        area->setText(QStringLiteral("line 1\r\nline 2"));
        area->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), area);
        item("EditSelectAll")->trigger();
        // selectedText and the clipboard keep the \r\n pair as given.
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
        // Tab 0 holds PushButton4, which is not a text control.
        tabs->setCurrentIndex(0);
        auto *button = window.findChild<QWidget *>(QStringLiteral("PushButton4"));
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        item("EditSelectAll")->trigger();
        item("EditCopy")->trigger();
        // The clipboard still holds what was set just before, so neither Select All nor Copy acted
        // on the button.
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
        // Makes current whichever tab contains the field, so it is shown before it takes focus.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(field))
                tabs->setCurrentIndex(i);
        field->setText(QStringLiteral("そのまま"));
        // TabFocusReason reproduces focus by Tab, and the next check confirms that it selected the
        // whole text.
        field->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), field->text());

        const std::pair<Qt::Key, const char *> menus[] = {{Qt::Key_F, "FileMenu"}, {Qt::Key_E, "EditMenu"}};
        for (const auto &[key, menu] : menus) {
            // The mnemonics in the captions, ファイル(&F) and 編集 (&E), are what Alt+F and Alt+E must
            // reach. The popup's object name tells which menu opened.
            QTest::keyClick(field, key, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QCOMPARE(QApplication::activePopupWidget()->objectName(), QString::fromLatin1(menu));
            // The popup is closed and the slot waits for it to go, so the next key goes to the
            // field and not to an open menu.
            QApplication::activePopupWidget()->close();
            QTRY_VERIFY(!QApplication::activePopupWidget());
            // With the whole text selected, any typed letter would have replaced it, so unchanged
            // text means nothing was typed.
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
        // Three standard buttons whose captions come from the toolkit's translations, installed in
        // main.
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QStringList captions;
        for (QAbstractButton *button : box.buttons()) {
            QString caption = button->text();
            // Strips a mnemonic such as "(&S)" or a lone '&'. For example, 保存(&S) becomes 保存, and
            // trimming removes a space left before the suffix.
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
        // The callback counts releases, so the checks below can see both none and exactly one.
        int released = 0;
        MemoryKeeper keeper([&released] { ++released; });
        // The window gets its own QMenuBar rather than the singleton.
        Window1 window(new QMenuBar);
        connect(&window, &Window1::workDone, &keeper, &MemoryKeeper::workDone);
        auto *generate = window.findChild<QPushButton *>(QStringLiteral("PushButton4"));
        // The three clicks run back to back with no event processing between them. Nothing can
        // have been released by the next check.
        for (int i = 0; i < 3; ++i)
            generate->click();
        QCOMPARE(released, 0);
        // Waits up to three idle periods for the single release.
        QTRY_COMPARE_WITH_TIMEOUT(released, 1, 3 * MemoryKeeper::kIdleMilliseconds);
        // A further idle period plus 200 ms must pass with no second release.
        QTest::qWait(MemoryKeeper::kIdleMilliseconds + 200);
        QCOMPARE(released, 1);
    }

    // The fitted text sizes outlive the program, the newest few kept; a
    // garbled or missing file is an empty cache, never an error.
    void textSizesAreKeptBetweenStarts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/text-size"));
        // The folder cache/ does not exist yet, and reading still gives nothing rather than an
        // error.
        QCOMPARE(TextSizeCache(path).recall(QStringLiteral("a")), std::nullopt);
        {
            // This instance goes out of scope before later is built, so the values must reach the
            // file by then.
            TextSizeCache cache(path);
            cache.remember(QStringLiteral("a"), 12);
            cache.remember(QStringLiteral("b"), 14);
            // Remembering a again replaces 12 with 13.
            cache.remember(QStringLiteral("a"), 13);
        }
        TextSizeCache later(path);
        QCOMPARE(later.recall(QStringLiteral("a")), 13);
        QCOMPARE(later.recall(QStringLiteral("b")), 14);
        QCOMPARE(later.recall(QStringLiteral("c")), std::nullopt);
        // b was remembered before the second a, so it is the oldest entry and the first to go. k0
        // must stay.
        for (int i = 0; i < 8; ++i)
            later.remember(QStringLiteral("k%1").arg(i), 10);
        QCOMPARE(later.recall(QStringLiteral("b")), std::nullopt); // the oldest went
        QCOMPARE(later.recall(QStringLiteral("k0")), 10);

        // The garbled cases are: a line with an extra field, a non-number, a negative size, a
        // missing key, and one 8192-byte line with no newline.
        for (const QByteArray &garbled : {QByteArray("a 12 3\n"), QByteArray("a x\n"), QByteArray("a -4\n"),
                                          QByteArray(" 12\n"), QByteArray(8192, 'a')}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(garbled);
            file.close();
            // later already held a, so an empty result shows that recall reads the file each time.
            QCOMPARE(later.recall(QStringLiteral("a")), std::nullopt);
        }
        // After garbage, remember must still write a file that recall can read.
        later.remember(QStringLiteral("a"), 11);
        QCOMPARE(later.recall(QStringLiteral("a")), 11);
    }

    // Where the cache lives, as the XDG rules say: a relative
    // XDG_CACHE_HOME is ignored, and without a usable HOME there is no
    // cache, so nothing is written in the working folder or under "/".
    void cachePlace_data()
    {
        QTest::addColumn<QString>("cacheHome"); // null: unset
        QTest::addColumn<QString>("home");      // "@" stands for a folder that exists
        QTest::addColumn<QString>("path");      // "@" as above; empty: no cache
        // @ is replaced by the temporary folder's path before use.
        QTest::newRow("XDG_CACHE_HOME") << "@/xdg" << "@" << "@/xdg/benri/text-size";
        QTest::newRow("HOME") << QString() << "@" << "@/.cache/benri/text-size";
        QTest::newRow("empty XDG_CACHE_HOME") << "" << "@" << "@/.cache/benri/text-size";
        QTest::newRow("relative XDG_CACHE_HOME") << "relcache" << "@" << "@/.cache/benri/text-size";
        // Each row that ends in "" expects DefaultPath to give an empty path, and no file to be
        // written anywhere.
        QTest::newRow("no HOME") << QString() << QString() << "";
        QTest::newRow("relative HOME") << QString() << "home" << "";
        QTest::newRow("HOME that is no folder") << QString() << "@/missing" << "";
        QTest::newRow("relative XDG_CACHE_HOME, no HOME") << "relcache" << QString() << "";
    }
    void cachePlace()
    {
        QFETCH(QString, cacheHome);
        QFETCH(QString, home);
        QFETCH(QString, path);
        QTemporaryDir folder;
        QTemporaryDir working;
        // The process environment is shared with the other slots, so HOME and XDG_CACHE_HOME are
        // saved for restoring.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
        const bool hadCacheHome = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        const QString before = QDir::currentPath();
        // The working folder is an empty temporary one, so any file written relative to it shows
        // up in the check below.
        QVERIFY(QDir::setCurrent(working.path()));
        // A null value unsets the variable, and an empty one sets it to "". This keeps the "empty
        // XDG_CACHE_HOME" row apart from the unset one.
        auto set = [](const char *name, const QString &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        };
        set("XDG_CACHE_HOME", cacheHome.isNull() ? QString() : cacheHome.replace(u'@', folder.path()));
        set("HOME", home.isNull() ? QString() : home.replace(u'@', folder.path()));
        const QString found = TextSizeCache::DefaultPath();
        // The write happens while the odd environment and working folder are still in place. With
        // an empty path it must write nothing.
        TextSizeCache(found).remember(QStringLiteral("a"), 12);
        // The environment and folder are restored before any QCOMPARE, because a failing one
        // returns from the slot and would leave them changed.
        QDir::setCurrent(before);
        qputenv("HOME", savedHome);
        if (hadCacheHome)
            qputenv("XDG_CACHE_HOME", savedCacheHome);
        else
            qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(found, path.replace(u'@', folder.path()));
        // Hidden entries count as well, so no stray dot-file can slip past.
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // Only rows that expect a cache inside the temporary folder have a file to read back.
        if (path.startsWith(folder.path())) {
            QCOMPARE(TextSizeCache(found).recall(QStringLiteral("a")), 12);
            // The folder holding the cache file must not be readable by group or others.
            QCOMPARE(QFileInfo(QFileInfo(found).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        }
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
        // Stands for another file that the cache must never write through a link.
        const QString target = dir.filePath(QStringLiteral("someone's file"));
        const QByteArray kept(20000, 'k');
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        // A FIFO with no writer would block a plain open for reading. /dev/zero never ends. "large
        // file" is a 20000-byte copy at the cache's own place.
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
        // In every case reading gives nothing, promptly.
        QCOMPARE(cache.recall(QStringLiteral("a")), std::nullopt);
        cache.remember(QStringLiteral("a"), 12);
        // For a folder nothing is required after remember. In every other case the value must read
        // back.
        if (what != QLatin1String("folder"))
            QCOMPARE(cache.recall(QStringLiteral("a")), 12);
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The target's bytes are unchanged, so a link was never followed for writing.
        QCOMPARE(after.readAll(), kept);
        // Exactly the target and the thing at path remain; no temporary files are left behind.
        // System is listed so that a FIFO or a link to a device counts.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    }

    // The real program with such things at either of its cache places (the
    // text size, the password's face) opens its window as it always does,
    // and leaves a link's target alone.
    void programOpensWithOddCacheFiles_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QString>("what");
        for (const char *cache : {"text-size", "password-face"})
            for (const char *what : {"pipe", "link to a device", "link to a file"})
                QTest::addRow("%s: %s", cache, what) << QString::fromLatin1(cache) << QString::fromLatin1(what);
    }
    void programOpensWithOddCacheFiles()
    {
        QFETCH(QString, cache);
        QFETCH(QString, what);
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        QTemporaryDir home;
        // The program's cache place is <XDG_CACHE_HOME>/benri/<name>, matching the paths expected
        // in cachePlace. The folder is made first so the odd thing can be put there.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("cache/benri"))));
        const QString path = home.filePath(QStringLiteral("cache/benri/") + cache);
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
        // The window appearing shows that startup was not blocked by the FIFO nor held up reading
        // /dev/zero.
        QVERIFY2(!windowOf(benri).isEmpty(), "the window did not appear");
        QTest::qWait(500); // the password's face is searched, and kept, once the window is up
        benri.kill();
        benri.waitForFinished();
        QFile after(target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // After the program has run, the linked file still holds its 20000 bytes.
        QCOMPARE(after.readAll(), kept);
    }

    // A display that cannot be used, for each reason there is: the
    // program's own words, naming the cause, with nothing of the toolkit's
    // before them, and status 2 within 10 seconds, not the toolkit's abort
    // nor a wait for ever. The environment names the display systems
    // (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM are cleared first; a name
    // alone is removed); %RUNTIME% is a runtime folder of the test's and %X%
    // the display number of its fixture: a socket that takes connections
    // and never answers, as a Wayland compositor or an X server, or an X
    // server that refuses a client without its cookie.
    void unusableDisplayIsNamed_data()
    {
        // An entry with '=' sets a variable. A bare name, such as XDG_RUNTIME_DIR in one row,
        // removes it.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("said");
        QTest::newRow("no X server") << QStringList{QStringLiteral("DISPLAY=:%X%")} << QString()
                                     << QStringLiteral("DISPLAY=:%X% の X サーバーがありません");
        QTest::newRow("no Wayland socket")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=benri-no-such-compositor"), QStringLiteral("XDG_RUNTIME_DIR=%RUNTIME%")}
            << QString() << QStringLiteral("WAYLAND_DISPLAY=benri-no-such-compositor のソケット %RUNTIME%/benri-no-such-compositor がありません");
        QTest::newRow("Wayland without WAYLAND_DISPLAY")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("XDG_RUNTIME_DIR=%RUNTIME%")} << QString()
            << QStringLiteral("WAYLAND_DISPLAY が設定されていません");
        QTest::newRow("no XDG_RUNTIME_DIR")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"), QStringLiteral("XDG_RUNTIME_DIR")} << QString()
            << QStringLiteral("XDG_RUNTIME_DIR が設定されていない");
        QTest::newRow("silent Wayland socket")
            << QStringList{QStringLiteral("WAYLAND_DISPLAY=silent"), QStringLiteral("XDG_RUNTIME_DIR=%RUNTIME%")}
            << QStringLiteral("silent-wayland") << QStringLiteral("WAYLAND_DISPLAY=silent のコンポジターが応答しません");
        QTest::newRow("silent X socket") << QStringList{QStringLiteral("DISPLAY=:%X%")} << QStringLiteral("silent-x11")
                                         << QStringLiteral("DISPLAY=:%X% の X サーバーが応答しません");
        QTest::newRow("X server refusing")
            << QStringList{QStringLiteral("DISPLAY=:%X%"), QStringLiteral("XAUTHORITY=%RUNTIME%/none")}
            << QStringLiteral("refusing-x11") << QStringLiteral("DISPLAY=:%X% の X サーバーが接続を認めませんでした");
        // The plug-in name is taken from the message, so the row must match what the program
        // reports.
        QTest::newRow("no plug-in") << QStringList{QStringLiteral("QT_QPA_PLATFORM=benri-no-such-plugin")} << QString()
                                    << QStringLiteral("表示のためのプラグイン (benri-no-such-plugin) がありません");
    }
    void unusableDisplayIsNamed()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, fixture);
        QFETCH(QString, said);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // Owner-only access, as a runtime folder is expected to have.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A display number no server holds: drawn above the usual ones.
        int number = 2000 + QRandomGenerator::global()->bounded(20000);
        while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            ++number;
        // Both fixtures live until the slot returns. The socket's destructor then unlinks its
        // path.
        std::unique_ptr<SilentSocket> silent;
        QProcess server;
        if (fixture == QLatin1String("silent-wayland")) {
            // The name matches WAYLAND_DISPLAY=silent in the runtime folder.
            silent = std::make_unique<SilentSocket>(runtime.filePath(QStringLiteral("silent")));
        } else if (fixture == QLatin1String("silent-x11")) {
            silent = std::make_unique<SilentSocket>(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
        } else if (fixture == QLatin1String("refusing-x11")) {
            // An X server that lets in only the holders of its cookie.
            const QString cookies = runtime.filePath(QStringLiteral("cookies"));
            // 32 hex digits, from two 64-bit draws each padded to 16, for xauth's hexkey.
            QString cookie;
            for (int i = 0; i < 2; ++i)
                cookie += QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');
            QCOMPARE(QProcess::execute(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), cookies,
                                                                 QStringLiteral("add"), QStringLiteral(":%1").arg(number),
                                                                 QStringLiteral("."), cookie}),
                     0);
            // Xvfb is given the cookie file, so it admits only clients that present that cookie.
            // The program gets XAUTHORITY pointing at a file that does not exist, so it has no
            // cookie.
            server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-auth"), cookies,
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            QVERIFY(server.waitForStarted());
            // The socket file appearing is the sign that Xvfb is ready for connections.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)), 10000);
        }
        auto fill = [&](QString text) {
            return text.replace(QStringLiteral("%RUNTIME%"), runtime.path()).replace(QStringLiteral("%X%"), QString::number(number));
        };
        said = fill(said);

        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Also removes the debugging variables, which would put toolkit lines before the program's
        // own.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS", "QT_LOGGING_RULES", "WAYLAND_DEBUG"})
            env.remove(QString::fromLatin1(name));
        for (const QString &entry : environment) {
            const qsizetype equals = entry.indexOf(u'=');
            if (equals < 0)
                env.remove(entry);
            else
                env.insert(entry.left(equals), fill(entry.mid(equals + 1)));
        }
        // For the missing-plug-in row, this process's DISPLAY is put back, so the plug-in is the
        // only thing missing.
        if (fixture.isEmpty() && environment.first().startsWith(QLatin1String("QT_QPA_PLATFORM=benri")))
            env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        // The result is noted before cleanup, so the server and the program are ended even when
        // the check below fails.
        const bool ended = benri.waitForFinished(10000);
        server.kill();
        server.waitForFinished();
        // A program still running after 10 seconds is killed so it does not outlive the slot.
        if (!ended) {
            benri.kill();
            benri.waitForFinished();
        }
        QVERIFY2(ended, "the program did not give up within 10 seconds");
        // A normal exit with code 2 rules out an abort by signal. The "benri: " prefix at the very
        // start rules out any toolkit output before it.
        QCOMPARE(benri.exitStatus(), QProcess::NormalExit);
        QCOMPARE(benri.exitCode(), 2);
        const QString err = QString::fromUtf8(benri.readAllStandardError());
        QVERIFY2(err.startsWith(QLatin1String("benri: ")), qPrintable(err));
        QVERIFY2(err.contains(said), qPrintable(err));
    }

    // Asked for debugging output, the toolkit's own lines come before the
    // program's.
    void toolkitLinesOnlyWhenDebugging()
    {
        QTemporaryDir runtime;
        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES", "WAYLAND_DEBUG"})
            env.remove(QString::fromLatin1(name));
        // An empty runtime folder and a compositor name with no socket in it make the display
        // unusable.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("benri-no-such-compositor"));
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        QVERIFY(benri.waitForFinished(10000));
        QCOMPARE(benri.exitCode(), 2);
        const QString err = QString::fromUtf8(benri.readAllStandardError());
        const qsizetype ours = err.indexOf(QStringLiteral("benri: ウィンドウを開けません"));
        // ours > 0 requires the program's line to be present and not first, so the plug-in
        // debugging lines come before it.
        QVERIFY2(ours > 0, qPrintable(err.right(600)));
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
        // The base style's icon is read at once, as the reference for the deferred one.
        const QIcon now = deferred.baseStyle()->standardIcon(which);
        QCOMPARE(later.isNull(), now.isNull());
        QCOMPARE(later.availableSizes(), now.availableSizes());
        // Three sizes at five scales give 15 pixmap pairs, compared by image and by device pixel
        // ratio.
        for (const int side : {16, 22, 32})
            for (const qreal scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
                const QPixmap ours = later.pixmap(QSize(side, side), scale);
                const QPixmap theirs = now.pixmap(QSize(side, side), scale);
                QCOMPARE(ours.toImage(), theirs.toImage());
                QCOMPARE(ours.devicePixelRatio(), theirs.devicePixelRatio());
            }
        // The disabled mode must match as well, not only the normal one.
        QCOMPARE(later.pixmap(QSize(16, 16), QIcon::Disabled).toImage(), now.pixmap(QSize(16, 16), QIcon::Disabled).toImage());
    }

    // The desktop is given the program's icon at every size it is drawn
    // at, pixel for pixel, read back from the X server as a taskbar reads
    // it; a size in between is scaled from them.
    void windowIconReachesTheDesktop()
    {
        for (const QString &tool : {QStringLiteral("xdotool"), QStringLiteral("xprop")})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        QProcess benri;
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {});
        QVERIFY(benri.waitForStarted());
        const QString id = windowOf(benri);
        QVERIFY2(!id.isEmpty(), "the window did not appear");
        // Set once the window is up: 32-bit cardinals, each picture its
        // width, its height, then its pixels as ARGB.
        QList<quint32> values;
        // The macro re-evaluates the expression on each retry, so xprop is rerun until the
        // property is set. -len lifts xprop's output limit so large pictures are not cut off, and
        // 32c asks for 32-bit cardinals.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("4000000"),
                                                      QStringLiteral("-notype"), QStringLiteral("-id"), id,
                                                      QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"),
                                                      QStringLiteral("32c"), QStringLiteral("_NET_WM_ICON")});
                xprop.waitForFinished();
                const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
                // xprop prints "name = v, v, ...", so the values follow the first '='.
                const qsizetype equals = out.indexOf(u'=');
                values.clear();
                if (equals < 0)
                    return false;
                for (const QString &value : out.mid(equals + 1).split(u','))
                    values.append(value.trimmed().toUInt());
                // More than two values means at least one header and some pixels.
                return values.size() > 2;
            }(),
            10000);
        // The program is ended once the property is read, before the pixel checks, which may stop
        // the slot early.
        benri.kill();
        benri.waitForFinished();
        QList<int> sides;
        // Each picture takes 2 + width*height values. For example, a 16×16 picture takes 258, so
        // the next one starts 258 values on.
        for (qsizetype at = 0; at + 2 <= values.size();) {
            const int width = int(values[at]);
            const int height = int(values[at + 1]);
            QCOMPARE(width, height);
            // Guards against reading past the end when a header claims more pixels than were sent.
            QVERIFY(at + 2 + qsizetype(width) * height <= values.size());
            QImage picture(QStringLiteral(BENRI_ICONS) + QStringLiteral("/benri-%1.png").arg(width));
            QVERIFY2(!picture.isNull(), qPrintable(QStringLiteral("no picture drawn at %1").arg(width)));
            // As a pixmap holds it, with its alpha premultiplied, which the
            // faintest pixels do not survive exactly.
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(picture.size(), QSize(width, height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    QCOMPARE(values[at + 2 + qsizetype(y) * width + x], quint32(picture.pixel(x, y)));
            sides.append(width);
            at += 2 + qsizetype(width) * height;
        }
        std::sort(sides.begin(), sides.end());
        // The set of sizes must be exactly these six, in any order.
        QCOMPARE(sides, (QList<int>{16, 32, 48, 64, 128, 256}));

        const QIcon icon = WindowIcon();
        // 24 and 100 are not among the drawn sizes, so the icon must scale to exactly the size
        // asked for.
        for (const int side : {24, 100})
            QCOMPARE(icon.pixmap(QSize(side, side), 1.0).size(), QSize(side, side));
    }

    void withoutADisplayItSaysHowToRun()
    {
        QProcess benri;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variable set at all, the program must say how to run without a display.
        // The extra argument must not change that.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        benri.setProcessEnvironment(env);
        benri.start(QStringLiteral(BENRI_EXECUTABLE), {QStringLiteral("--ignored-argument")});
        QVERIFY(benri.waitForFinished(10000));
        QCOMPARE(benri.exitCode(), 2);
        // The message must name xvfb-run, a way to run with a virtual display.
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
        // --sync waits until the window has focus, so the key below reaches it.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
        QVERIFY(benri.waitForFinished(10000));
        QCOMPARE(benri.exitStatus(), QProcess::NormalExit);
        // Exit code 0 after the key, with no further input, shows that no question held the
        // program open.
        QCOMPARE(benri.exitCode(), 0);
    }

    // Last: the quit item ends the application's event loop.
    void quitItemEndsTheEventLoop()
    {
        // The trigger runs only once exec() below has started the event loop.
        QTimer::singleShot(0, item("FileQuit"), &QAction::trigger);
        // A guard: if the quit item does nothing, the loop ends after 10 seconds with 42, which
        // the comparison tells apart from 0.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(42); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

int main(int argc, char **argv)
{
    // A real App is needed, since versionData casts qApp to it. Its version data and the toolkit's
    // translations are set before any slot runs.
    App app(argc, argv);
    app.SetVersionData();
    InstallToolkitTranslations(app);
    TestApp test;
    // argc and argv are passed so QTest's own options, such as choosing slots, still apply.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app.moc"
