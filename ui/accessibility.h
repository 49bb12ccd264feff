#pragma once

#include "accessibletext.h"

#include <QAccessibleWidget>

class Canvas;
class QComboBox;

// Installs the factory through which the toolkit asks for the
// accessibility interfaces of our own widgets (and of the popup menu, whose
// own it replaces). Called once, at start-up, once the application object
// is made: the toolkit asks the factories installed last first.
void InstallAccessibleFactory();

// What a screen reader sees of a text control (a field or an area): an
// editable text, as the toolkit's own controls present themselves. The
// control is asked through AccessibleTextSource; every call looks only at
// the stretch of text it is asked about.
class TextControlAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface
{
public:
    TextControlAccessible(QWidget *control, AccessibleTextSource *source);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface
    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    int cursorPosition() const override;
    QRect characterRect(int offset) const override;
    int selectionCount() const override;
    int offsetAtPoint(const QPoint &point) const override;
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    void removeSelection(int selectionIndex) override;
    void setCursorPosition(int position) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int characterCount() const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    TextEditor &editor() const { return m_source->accessibleEditor(); }

    AccessibleTextSource *m_source;
    AccessibleText m_text;
};

// Makes a popup menu tell screen readers of each new row as a change of its
// name (which carries the row, see PopupAccessible) just before the toolkit
// tells the new value. Readers that keep the names they were told (Orca 48)
// then speak the new row, not the row that was left; readers that speak a
// combo box's value only (Orca 43) are not disturbed. The hidden list's
// selection is left alone: moved on Qt 6.4, it takes Orca 43 into the list.
// Call once a popup.
void TellRowChanges(QComboBox *popup);

// A popup menu as a screen reader reads it, here and in the screen readers
// of this platform: named after what it chooses and its current row
// ("文字コード UTF8"), with the row's number as its value. A new row then
// reaches the reader as a change of value, which it speaks, where a change
// of name alone or a label beside the popup would leave some readers
// silent (TellRowChanges sends both).
class PopupAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PopupAccessible(QComboBox *popup);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // The list it opens, as the toolkit's own popup has it.
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    // QAccessibleValueInterface
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QComboBox *popup() const;
};

// The QR canvas as a picture; its description says what it shows, or why
// it is blank.
class CanvasAccessible : public QAccessibleWidget, public QAccessibleImageInterface
{
public:
    explicit CanvasAccessible(Canvas *canvas);

    void *interface_cast(QAccessible::InterfaceType t) override;

    QString imageDescription() const override;
    QSize imageSize() const override;
    QPoint imagePosition() const override;

private:
    Canvas *canvas() const;
};
