#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The program's one menu bar: File (quit) and Edit (the standard edit
// actions on the focused text field or text area).
class MenuBar1 : public QMenuBar
{
    Q_OBJECT
public:
    // The one instance, made on the first request.
    static MenuBar1 *instance();

private:
    MenuBar1();
    void Untitled0();
    void Untitled1();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, QKeySequence shortcut);
};

// The standard edit actions, applied to the focused text field or text
// area; anything else is left alone.
enum class EditAction { Undo, Cut, Copy, Paste, Clear, SelectAll };
void ApplyEditAction(EditAction action);
