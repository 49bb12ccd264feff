/*
 * Gives screen readers their view of three kinds of widget: text controls that implement
 * AccessibleTextSource, the Canvas, and combo boxes that are not editable. The factory picks an
 * interface by the object and then by class name. TextControlAccessible answers through the
 * control's TextEditor and an AccessibleText built on the same source. PopupAccessible shows the
 * current row as name and value, with its list as the only child. CanvasAccessible presents the
 * picture as an image. TellRowChanges adds a name-change event on every row change.
 */
#include "accessibility.h"

#include "canvas.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>

namespace {

QAccessibleInterface *makeInterface(const QString &className, QObject *object)
{
    // The text-source test comes first, so any control implementing AccessibleTextSource gets the
    // text interface whatever its class name.
    if (auto *source = qobject_cast<AccessibleTextSource *>(object))
        return new TextControlAccessible(static_cast<QWidget *>(object), source);
    if (className == QLatin1String("Canvas"))
        return new CanvasAccessible(static_cast<Canvas *>(object));
    // Editable combo boxes fall through to nullptr and keep the toolkit's own interface.
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox *>(object)->isEditable())
        return new PopupAccessible(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    QAccessible::installFactory(makeInterface);
}

void TellRowChanges(QComboBox *popup)
{
    // The popup is the connection's context, so the connection goes away with the popup.
    QObject::connect(popup, &QComboBox::currentIndexChanged, popup, [popup] {
        QAccessibleEvent named(popup, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    });
}

// ---- TextControlAccessible ---------------------------------------------------

TextControlAccessible::TextControlAccessible(QWidget *control, AccessibleTextSource *source)
    : QAccessibleWidget(control, QAccessible::EditableText)
    , m_source(source)
    , m_text(*source)
{
}

QString TextControlAccessible::text(QAccessible::Text t) const
{
    // The value is the editor's whole text; other roles come from the widget as usual.
    if (t == QAccessible::Value)
        return editor().text();
    return QAccessibleWidget::text(t);
}

void TextControlAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // On a read-only editor the request is dropped silently.
    if (!editor().isReadOnly())
        editor().setText(text, text.size());
}

QAccessible::State TextControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The line edit says "editable" read-only or not; the plain text edit
    // says one or the other.
    state.readOnly = editor().isReadOnly();
    state.editable = !m_source->accessibleIsMultiLine() || !state.readOnly;
    // Text is reported selectable whether the control is read-only or not.
    state.selectableText = true;
    state.multiLine = m_source->accessibleIsMultiLine();
    return state;
}

void *TextControlAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Both text interfaces are this object itself, reached through its own base classes; other
    // types go to the widget defaults.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TextControlAccessible::addSelection(int startOffset, int endOffset)
{
    // Only one selection exists, so adding one replaces selection 0.
    setSelection(0, startOffset, endOffset);
}

QString TextControlAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    return m_text.attributes(offset, startOffset, endOffset);
}

int TextControlAccessible::cursorPosition() const
{
    return int(editor().cursor());
}

QRect TextControlAccessible::characterRect(int offset) const
{
    const QRect r = m_source->accessibleCharacterRect(offset);
    // An empty rectangle gives an empty result instead of a zero-size one at the widget's screen
    // origin; otherwise the rectangle is moved to screen coordinates, keeping its size.
    if (r.isEmpty())
        return {};
    return QRect(widget()->mapToGlobal(r.topLeft()), r.size());
}

int TextControlAccessible::selectionCount() const
{
    // At most one selection, matching selection() and setSelection, which answer only index 0.
    return editor().hasSelection() ? 1 : 0;
}

int TextControlAccessible::offsetAtPoint(const QPoint &point) const
{
    // The reader's screen point is mapped into widget coordinates before the control is asked.
    return int(m_source->accessiblePositionAt(widget()->mapFromGlobal(point)));
}

void TextControlAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Any index but 0 reports the range 0 to 0.
    if (selectionIndex != 0)
        return;
    // With nothing selected there is no range, as the toolkit's line edit says.
    if (!editor().hasSelection()) {
        *startOffset = *endOffset = -1;
        return;
    }
    *startOffset = int(editor().selectionStart());
    *endOffset = int(editor().selectionEnd());
}

QString TextControlAccessible::text(int startOffset, int endOffset) const
{
    // A reversed range yields empty text; otherwise mid takes endOffset minus startOffset
    // characters, so 2 to 5 gives three.
    if (startOffset > endOffset)
        return {};
    return editor().buffer().mid(startOffset, endOffset - startOffset);
}

QString TextControlAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                int *startOffset, int *endOffset) const
{
    // Boundary searches by character, word or line are left to AccessibleText.
    return m_text.textBeforeOffset(offset, boundaryType, startOffset, endOffset);
}

QString TextControlAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int *startOffset, int *endOffset) const
{
    return m_text.textAfterOffset(offset, boundaryType, startOffset, endOffset);
}

QString TextControlAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    return m_text.textAtOffset(offset, boundaryType, startOffset, endOffset);
}

void TextControlAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        editor().deselect();
}

void TextControlAccessible::setCursorPosition(int position)
{
    editor().moveTo(position, false, TextEditor::Move::Put);
}

void TextControlAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // Offsets are clamped to 0..size, so 5 to 99 on a 10-character text selects 5 to 10. The end
    // becomes the cursor and the start the anchor.
    const qsizetype n = editor().size();
    editor().setCursorAndAnchor(std::clamp<qsizetype>(endOffset, 0, n), std::clamp<qsizetype>(startOffset, 0, n));
}

int TextControlAccessible::characterCount() const
{
    return int(editor().size());
}

void TextControlAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end is shown first and the start last, so the start is the last place brought into view.
    m_source->accessibleShow(endIndex);
    m_source->accessibleShow(startIndex);
}

void TextControlAccessible::deleteText(int startOffset, int endOffset)
{
    if (editor().isReadOnly())
        return;
    // The range is selected, clamped as setSelection does, and then removed with the editor's
    // forward delete.
    setSelection(0, startOffset, endOffset);
    editor().deleteForward();
}

void TextControlAccessible::insertText(int offset, const QString &text)
{
    if (editor().isReadOnly())
        return;
    // The cursor is put at the offset and the text entered as if typed there.
    editor().moveTo(offset, false, TextEditor::Move::Put);
    editor().insertTyped(text);
}

void TextControlAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (editor().isReadOnly())
        return;
    // Selecting the range first lets the typed insertion take its place.
    setSelection(0, startOffset, endOffset);
    editor().insertTyped(text);
}

// ---- PopupAccessible ---------------------------------------------------------

PopupAccessible::PopupAccessible(QComboBox *popup)
    : QAccessibleWidget(popup, QAccessible::ComboBox)
{
}

QComboBox *PopupAccessible::popup() const
{
    return static_cast<QComboBox *>(widget());
}

QString PopupAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        const QString what = popup()->accessibleName();
        const QString row = popup()->currentText();
        // With name "Encoding" and row "UTF8" the result is "Encoding UTF8"; if either is empty
        // the other alone is returned, and both empty give empty text.
        if (what.isEmpty() || row.isEmpty())
            return what.isEmpty() ? row : what;
        return what + QLatin1Char(' ') + row;
    }
    case QAccessible::Value:
        return popup()->currentText();
    case QAccessible::Accelerator:
        // The down arrow is offered as the popup's key, written in the platform's native form.
        return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State PopupAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // Expanded exactly while the list view is visible.
    s.expanded = popup()->view()->isVisible();
    return s;
}

void *PopupAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

int PopupAccessible::childCount() const
{
    // The single child is the list view, shown or not; child and indexOfChild agree on index 0.
    return 1;
}

QAccessibleInterface *PopupAccessible::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(popup()->view()) : nullptr;
}

int PopupAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && child->object() == popup()->view() ? 0 : -1;
}

QStringList PopupAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void PopupAccessible::doAction(const QString &actionName)
{
    // Both action names toggle the list: hidden opens, shown closes. Other names are ignored.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (popup()->view()->isVisible())
        popup()->hidePopup();
    else
        popup()->showPopup();
}

QStringList PopupAccessible::keyBindingsForAction(const QString &) const
{
    return {};
}

QVariant PopupAccessible::currentValue() const
{
    // The value is the current row index, which is -1 when nothing is chosen.
    return popup()->currentIndex();
}

void PopupAccessible::setCurrentValue(const QVariant &value)
{
    bool ok = false;
    const int row = value.toInt(&ok);
    // Values that do not convert to int, or rows outside 0..count-1, are ignored.
    if (ok && row >= 0 && row < popup()->count())
        popup()->setCurrentIndex(row);
}

QVariant PopupAccessible::maximumValue() const
{
    // An empty popup reports 0, not -1, so the range never inverts; three rows give 0..2.
    return std::max(popup()->count() - 1, 0);
}

QVariant PopupAccessible::minimumValue() const
{
    return 0;
}

QVariant PopupAccessible::minimumStepSize() const
{
    return 1;
}

// ---- CanvasAccessible --------------------------------------------------------

CanvasAccessible::CanvasAccessible(Canvas *canvas)
    : QAccessibleWidget(canvas, QAccessible::Graphic)
{
}

Canvas *CanvasAccessible::canvas() const
{
    return static_cast<Canvas *>(widget());
}

void *CanvasAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ImageInterface)
        return static_cast<QAccessibleImageInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString CanvasAccessible::imageDescription() const
{
    // The image description is the widget's Description text.
    return text(QAccessible::Description);
}

QSize CanvasAccessible::imageSize() const
{
    // The picture's size in pixels, since Canvas draws it unscaled.
    return canvas()->backdrop().size();
}

QPoint CanvasAccessible::imagePosition() const
{
    // The picture starts at the widget's origin, so its position is that origin on screen.
    return canvas()->mapToGlobal(QPoint(0, 0));
}
