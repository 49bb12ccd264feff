/*
 * Tells whether a control's caption would be drawn whole in a given font. CaptionOf picks the text
 * to measure and CaptionRect the space the style gives it. CaptionFits compares the text's width
 * with that rectangle's width, and the font's line height with the control's height.
 */
#include "captionfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

QString CaptionOf(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (auto *popup = qobject_cast<const QComboBox *>(control)) {
        QString longest;
        // The longest row by drawn width in the popup's font, not by character count; on ties the
        // earlier row stays, and an empty popup gives empty text.
        for (int i = 0; i < popup->count(); ++i)
            if (QFontMetrics(popup->font()).horizontalAdvance(popup->itemText(i))
                > QFontMetrics(popup->font()).horizontalAdvance(longest))
                longest = popup->itemText(i);
        return longest;
    }
    return {};
}

QRect CaptionRect(const QWidget *control)
{
    QStyle *style = control->style();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->contentsRect();
    if (auto *box = qobject_cast<const QCheckBox *>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        // The option is filled from the widget as for painting, so the style returns the contents
        // rectangle it would draw into.
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto *button = qobject_cast<const QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The default-button flag goes in because a style may give such a button a different
        // frame, changing its contents rectangle.
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto *popup = qobject_cast<const QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(popup);
        option.editable = popup->isEditable();
        // Only the edit field holds the row text, not the arrow part.
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, popup);
    }
    return control->contentsRect();
}

bool CaptionFits(const QWidget *control, const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString caption = CaptionOf(control);
    // Text 120 pixels wide fits a rectangle 120 wide but not one 119 wide; the rectangle comes
    // from the control's own style, whatever font is measured.
    return metrics.horizontalAdvance(caption) <= CaptionRect(control).width() && metrics.height() <= control->height();
}
