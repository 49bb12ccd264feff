#pragma once

#include "accessibletext.h"

#include <QAccessibleWidget>

class Canvas;

// Registers the accessibility interfaces of our own widgets with Qt, once.
// The widgets call it themselves when they are made.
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
