#pragma once

#include <QObject>

// Windows of a fixed size (the main window, message boxes) do not stay
// maximised or full screen: where the desktop asks for it (a title bar
// button, a shortcut of the desktop's) the state is undone and the window
// returns to its size. A Wayland compositor checks that a window in such a
// state fills the size it was given, and ends the program when it does not:
// there the window fills it until the state is undone.
class FixedWindowStates : public QObject
{
public:
    // Watches every window of the program, once.
    static void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
