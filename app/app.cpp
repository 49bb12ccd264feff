/*
 * Builds the application object and fills its version fields, then hands the short version and
 * names to the toolkit's own application metadata.
 */
#include "app.h"

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void App::SetVersionData()
{
    MajorVersion = 2;
    MinorVersion = 0;
    BugVersion = 0;
    StageCode = 3;
    NonReleaseVersion = 0;
    ShortVersion = QStringLiteral("2.0.0");
    LongVersion = QStringLiteral("ZORVEL");
    PackageInfo = QStringLiteral("もふりんの便利ツール: パスワード生成, BASE64/URI, BASE32, 正規表現, 時刻変換, QRコード");
    setApplicationName(QStringLiteral("benri"));
    setApplicationDisplayName(QStringLiteral("もふりんの便利ツール"));
    setApplicationVersion(ShortVersion);
}
