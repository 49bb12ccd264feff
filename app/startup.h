#pragma once

#include <QString>

// Starts the program and runs it until the user quits; returns the exit status.
int RunBenri(int argc, char **argv);

// Whether a display is there for the window; without one, `why` says how to
// run the program.
bool DisplayAvailable(QString *why);
