#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// The caption a control shows (a label's text, a button's or check box's
// caption, a popup's longest row), or the empty text for controls without one.
QString CaptionOf(const QWidget *control);

// Where the control draws its caption, as its style lays it out; text wider
// than this is cut.
QRect CaptionRect(const QWidget *control);

// Whether `control`'s caption fits it when drawn in `font`: no wider than
// its caption rectangle, no taller than the control.
bool CaptionFits(const QWidget *control, const QFont &font);
