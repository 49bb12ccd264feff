#pragma once

#include <QString>

class QCoreApplication;

// Loads the toolkit's own Japanese texts (context menus, dialog buttons),
// whatever the system's language: the whole window speaks Japanese.
// Returns whether they were found.
bool InstallToolkitTranslations(QCoreApplication &app);

// Starts the program and runs it until the user quits; returns the exit status.
int RunBenri(int argc, char **argv);

// Whether a display is there for the window; without one, `why` says how to
// run the program.
bool DisplayAvailable(QString *why);
