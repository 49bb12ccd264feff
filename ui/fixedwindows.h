#pragma once

#include <QObject>

// Windows of a fixed size (the main window, message boxes) never take a
// maximised or full-screen state: where the desktop asks for one (a title
// bar button, a tiling shortcut) it is undone at once. A Wayland
// compositor checks that a window in such a state fills the size it was
// given, and ends the program when it does not.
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
