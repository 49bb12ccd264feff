#pragma once

#include <QImage>
#include <QWidget>

// Shows a backdrop picture at its top left, unscaled, and draws nothing else.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    // A null image leaves the canvas blank.
    void setBackdrop(const QImage &picture);
    QImage backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_backdrop;
};
