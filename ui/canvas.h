#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// Shows a backdrop picture at its top left, unscaled, and draws nothing else.
// The picture can leave it: a click gives the canvas the focus (it is never
// reached with Tab), Ctrl+C copies the picture, and it can be dragged out.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // A null image leaves the canvas blank.
    void setBackdrop(const QImage &picture);
    QImage backdrop() const { return m_backdrop; }

public slots:
    // Puts the picture, enlarged to print crisply, on the clipboard.
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_backdrop;
    QPoint m_pressPoint;
    bool m_pressed = false;
};
