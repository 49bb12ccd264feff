#pragma once

// The program's own icon, as the window gives it to the desktop.
#include <QIcon>

// The icon drawn at 16, 32, 48, 64, 128 and 256 pixels, read from the
// program's resources each time the toolkit asks for a size, and never
// kept: the desktop takes its copy when the window's icon is set, and the
// larger pictures would otherwise stay in memory for the life of the
// program (over a third of a MiB). A size between those is scaled down from
// the next larger picture. Every mode and state draws the same picture.
QIcon WindowIcon();
