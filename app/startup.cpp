#include "startup.h"

#include "accessibility.h"
#include "app.h"
#include "deferredicons.h"
#include "displayopen.h"
#include "fontwarmup.h"
#include "memory.h"
#include "textsizecache.h"
#include "menubar1.h"
#include "window1.h"
#include "windowicon.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <QTimer>

bool DisplayAvailable(QString *why)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (why)
        *why = QStringLiteral(
            "benri: ウィンドウを開く表示がありません (DISPLAY も WAYLAND_DISPLAY もありません)。\n"
            "デスクトップのセッションから起動するか、仮想 X サーバーの上で起動してください:\n"
            "    xvfb-run -a benri\n");
    return false;
#else
    Q_UNUSED(why);
    return true;
#endif
}

bool InstallToolkitTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}

int RunBenri(int argc, char **argv)
{
    QString why;
    if (!DisplayAvailable(&why)) {
        std::fputs(why.toLocal8Bit().constData(), stderr);
        return 2;
    }
    MemoryKeeper::TuneAllocator();
    // The font configuration is read on a second thread meanwhile.
    std::optional<FontConfigWarmUp> fontConfig(std::in_place);
    // High-resolution displays: use the screen's exact scale factor.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    // Starting the program with arguments is starting it without them: the
    // toolkit, which reads its own from the command line (-reverse, -style,
    // -qwindowgeometry ...), is given none. The display is still chosen
    // through the environment (QT_QPA_PLATFORM).
    static char programName[] = "benri";
    static char *toolkitArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    static int toolkitArgc = 1;

    // A display that is not there, refuses the program or does not answer
    // ends the program here, with its reason.
    DisplayOpening opening;
    App app(toolkitArgc, toolkitArgv);
    opening.done();
    app.setStyle(new DeferredIconStyle); // the desktop's style, its icons read when first shown
    app.SetVersionData();
    InstallToolkitTranslations(app);
    InstallAccessibleFactory();
    // The icon the launcher shows is the window's too; desktops match the
    // window to its launcher entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("benri"));
    MenuBar1 *menuBar = MenuBar1::instance();

    // The text size fitted at the last start, so that the window can open
    // without measuring every caption first.
    TextSizeCache textSizes;
    // The password's face chosen at the last start on the same fonts, so
    // that the window need not load and draw every monospace face.
    TextSizeCache passwordFaces(TextSizeCache::DefaultPath(QStringLiteral("password-face")));
    // Before the window measures its first text: kanji in the Japanese
    // face the desktop gives kana.
    PreferJapaneseFace(fontConfig->faces());
    fontConfig.reset();
    Window1 window(menuBar, nullptr, textSizes.memo(), passwordFaces.memo());
    MemoryKeeper memory;
    QObject::connect(&window, &Window1::workDone, &memory, &MemoryKeeper::workDone);
    window.show();
    // What opening the window allocated and freed goes back to the system
    // once it has settled, as after any other piece of work.
    memory.workDone();
    // Reading the pictures loads every image format plug-in: done once the
    // window is up, and the desktop takes the icon from then on.
    QTimer::singleShot(0, &window, [] { QGuiApplication::setWindowIcon(WindowIcon()); });
    return app.exec();
}
