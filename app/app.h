#pragma once

#include <QApplication>
#include <QString>

// The application object, with its version data.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int &argc, char **argv);

    int MajorVersion = 0;
    int MinorVersion = 0;
    int BugVersion = 0;
    int StageCode = 0; // 3: final release
    int NonReleaseVersion = 0;
    QString ShortVersion;
    QString LongVersion;
    QString PackageInfo;

    // Colours come from the platform's palette, light or dark; no control
    // paints a colour of its own.
    bool SupportsDarkAppearance = true;

    // Sets the version data above.
    void SetVersionData();
};
