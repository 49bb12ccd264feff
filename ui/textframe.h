#pragma once

// How a text control's frame is drawn: the sunken panel the style draws for
// a line edit, and, at fractional scales, its lines drawn again on whole
// device pixels above what the control holds.
#include <QWidget>

class QPainter;

// The sunken frame and background of an editable text, as the style draws
// a line edit's.
void DrawTextPanel(QWidget *widget, QPainter &painter, bool readOnly);

// Draws a frame's four lines one device pixel wide on the outermost whole
// device pixels of its parent, above the parent's scroll bar and text.
class FrameLines final : public QWidget
{
public:
    explicit FrameLines(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
