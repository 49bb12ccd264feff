#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// Shows a backdrop picture at its top left, unscaled; without one, a message
// (why there is no picture) in the window's text colour, or nothing.
// The picture can leave it: a click gives the canvas the focus (it is never
// reached with Tab), Ctrl+C copies the picture, and it can be dragged out.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // A null image leaves the canvas blank, but for its message.
    void setBackdrop(const QImage &picture);
    QImage backdrop() const { return m_backdrop; }
    // Shown where there is no picture; empty for none.
    void setMessage(const QString &message);
    QString message() const { return m_message; }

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
    QString m_message;
    QPoint m_pressPoint;
    bool m_pressed = false;
};
