/*
 * Builds the program's single menu bar with File and Edit menus. Edit items carry only an
 * EditAction; when one is triggered, ApplyEditAction acts on whichever widget has focus at that
 * moment, so one bar serves every field. instance() creates the bar on first use and keeps it in a
 * QPointer.
 */
#include "menubar1.h"

#include "canvas.h"
#include "textarea.h"
#include "textfield.h"

#include <QApplication>
#include <QPointer>

MenuBar1 *MenuBar1::instance()
{
    // If the bar is destroyed, the QPointer reads null and the next call builds a fresh one.
    static QPointer<MenuBar1> bar;
    if (!bar)
        bar = new MenuBar1;
    return bar;
}

MenuBar1::MenuBar1()
{
    setObjectName(QStringLiteral("MenuBar1"));
    Untitled0();
    Untitled1();
}

QAction *MenuBar1::addItem(QMenu *menu, const char *name, const QString &caption, QKeySequence shortcut)
{
    // A caption of "-" makes a separator, and the object name is set on it as on any item.
    QAction *action = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setVisible(true);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void MenuBar1::Untitled0()
{
    QMenu *file = addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    QAction *quit = addItem(file, "FileQuit", QStringLiteral("終了(&Q)"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets platforms with an application menu move this item there.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
}

void MenuBar1::Untitled1()
{
    QMenu *edit = addMenu(QStringLiteral("編集 (&E)"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    struct Item
    {
        const char *name;
        const char *caption;
        QKeySequence shortcut;
        EditAction action;
    };
    // Separators carry Undo only to fill the field; the loop never connects them.
    const Item items[] = {
        {"EditUndo", "元に戻す (&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), EditAction::Undo},
        {"UntitledMenu1", "-", {}, EditAction::Undo},
        {"EditCut", "カット (&T)", QKeySequence(Qt::CTRL | Qt::Key_X), EditAction::Cut},
        {"EditCopy", "コピー (&C)", QKeySequence(Qt::CTRL | Qt::Key_C), EditAction::Copy},
        {"EditPaste", "貼り付け (&P)", QKeySequence(Qt::CTRL | Qt::Key_V), EditAction::Paste},
        {"EditClear", "削除 (&D)", {}, EditAction::Clear},
        {"UntitledMenu0", "-", {}, EditAction::Undo},
        {"EditSelectAll", "すべてを選択 (&A)", QKeySequence(Qt::CTRL | Qt::Key_A), EditAction::SelectAll},
    };
    for (const Item &item : items) {
        const QString caption = QString::fromUtf8(item.caption);
        QAction *action = addItem(edit, item.name, caption, item.shortcut);
        if (caption != QLatin1String("-"))
            connect(action, &QAction::triggered, this, [a = item.action] { ApplyEditAction(a); });
    }
}

namespace {

// The edit actions of a text field or area.
template <typename Field>
void applyToField(Field *field, EditAction action)
{
    switch (action) {
    case EditAction::Undo: field->undo(); break;
    case EditAction::Cut: field->cut(); break;
    case EditAction::Copy: field->copy(); break;
    case EditAction::Paste: field->paste(); break;
    case EditAction::Clear:
        // With no selection, Clear does nothing.
        if (field->hasSelectedText())
            field->del();
        break;
    case EditAction::SelectAll: field->selectAll(); break;
    }
}

} // namespace

void ApplyEditAction(EditAction action)
{
    QWidget *focus = QApplication::focusWidget();
    // Checked in order: a text field, then a text area, then a canvas, which takes only Copy; any
    // other focus is ignored.
    if (auto *field = qobject_cast<TextField *>(focus)) {
        applyToField(field, action);
    } else if (auto *area = qobject_cast<TextArea *>(focus)) {
        applyToField(area, action);
    } else if (auto *canvas = qobject_cast<Canvas *>(focus)) {
        if (action == EditAction::Copy)
            canvas->copy();
    }
}
