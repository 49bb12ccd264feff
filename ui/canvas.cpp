/*
 * A widget that shows a picture unscaled at its top left, or a wrapped message when there is none,
 * and lets the picture be copied or dragged out. Setting either value schedules a repaint. Copies
 * and drags carry the enlarged image from EnlargeForExport, while the drag's cursor shows the
 * picture as drawn. A press arms the drag only when it is the left button and lands on the
 * picture.
 */
#include "canvas.h"

#include "qrcode/qrcode.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{
    // Click focus only, so Ctrl+C reaches keyPressEvent once the canvas has been clicked.
    setFocusPolicy(Qt::ClickFocus);
}

void Canvas::setBackdrop(const QImage &picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::setMessage(const QString &message)
{
    m_message = message;
    update();
}

void Canvas::copy() const
{
    // With no picture the clipboard is left as it was.
    if (!m_backdrop.isNull())
        QGuiApplication::clipboard()->setImage(benri::EnlargeForExport(m_backdrop));
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backdrop.isNull()) {
        if (!m_message.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            // The message is inset 8 pixels on every side and wrapped at words.
            painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             m_message);
        }
        return;
    }
    // One picture pixel per point; on a high-resolution screen each is
    // repeated, never smoothed, so module edges stay hard.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), m_backdrop.size()), m_backdrop);
}

void Canvas::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    // Any other button, or a press outside the picture, disarms the drag.
    m_pressed = event->button() == Qt::LeftButton
        && QRect(QPoint(0, 0), m_backdrop.size()).contains(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    // A move shorter than the platform's drag distance keeps waiting; the flag is cleared first,
    // so one press starts at most one drag.
    if (!m_pressed || (event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    auto *data = new QMimeData;
    data->setImageData(benri::EnlargeForExport(m_backdrop));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(m_backdrop));
    // A copy action only, so the canvas keeps its picture.
    drag->exec(Qt::CopyAction);
}
