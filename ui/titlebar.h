#pragma once

#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>


// A window's own title bar, for Wayland desktops whose compositor leaves the
// frame to the window: the title, a minimise and a close button, drawn as
// the style draws a title bar. Dragging it moves the window; a double click
// does nothing, for the windows that carry it have a fixed size and no
// maximise button. It lies above the window's contents, which start below
// it while it shows.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    // The bar of `window`, made (hidden) on first asking.
    static TitleBar *Of(QWidget *window);
    static TitleBar *Find(const QWidget *window);

    // The height the bar takes, shown.
    int barHeight() const;
    // Shows or hides the bar, moving the window's contents below it or back.
    void setShown(bool shown);

    // How the bar is drawn: the title, the buttons, the window's state.
    QStyleOptionTitleBar option() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    explicit TitleBar(QWidget *window);
    QStyle::SubControl controlAt(const QPoint &position) const;
    void place();

    QWidget *m_window;
    QStyle::SubControl m_pressed = QStyle::SC_None;
};
