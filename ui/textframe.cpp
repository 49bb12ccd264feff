/*
 * Draws the style's sunken line-edit panel for a widget, and defines an overlay that draws a
 * frame's four lines one device pixel wide. The overlay finds its place in its window so that, at
 * fractional scales, the lines fall on the centres of whole device pixels.
 */
#include "textframe.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

void DrawTextPanel(QWidget *widget, QPainter &painter, bool readOnly)
{
    QStyleOptionFrame panel;
    panel.initFrom(widget);
    panel.rect = widget->rect();
    panel.lineWidth = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, widget);
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (readOnly)
        panel.state |= QStyle::State_ReadOnly;
    widget->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, widget);
}

FrameLines::FrameLines(QWidget *parent)
    : QWidget(parent)
{
    // The overlay takes no clicks or focus, so the controls beneath it keep getting them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FrameLines::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Window).darker(140));
    pen.setCosmetic(true);
    pen.setWidth(1);
    painter.setPen(pen);
    // Lines through the centres of the first and last whole device
    // pixels, found from where the widget sits in its window.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    // For example, at ratio 1.5 with the widget at window x=1, first gives (2+0.5)/1.5−1 ≈ 0.667.
    // With a width of 10, last gives (16−0.5)/1.5−1 ≈ 9.333.
    auto first = [ratio](int at) { return (std::ceil(at * ratio) + 0.5) / ratio - at; };
    auto last = [ratio](int at, int length) { return (std::floor((at + length) * ratio) - 0.5) / ratio - at; };
    const qreal left = first(origin.x());
    const qreal top = first(origin.y());
    const qreal right = last(origin.x(), width());
    const qreal bottom = last(origin.y(), height());
    painter.drawLine(QPointF(left, top), QPointF(right, top));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
    painter.drawLine(QPointF(left, top), QPointF(left, bottom));
    painter.drawLine(QPointF(right, top), QPointF(right, bottom));
}
