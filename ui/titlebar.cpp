/*
 * Draws the window's own title bar with the current style and turns presses on it into window
 * actions. The constructor makes the bar a hidden child of the window and filters the window's
 * events, so the bar keeps the window's width and repaints when the title, activation or state
 * changes. option() describes the bar for painting, hit-testing and height alike. A press on the
 * label or on empty bar starts a system move; a press on a button is held, drawn sunken, and acts
 * only if released over that same button.
 */
#include "titlebar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTitleBar>
#include <QWindow>

// Stays hidden until setShown; the event filter on the window is what keeps its geometry and
// drawing current.
TitleBar::TitleBar(QWidget *window)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("TitleBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    window->installEventFilter(this);
}

TitleBar *TitleBar::Find(const QWidget *window)
{
    // Of relies on this lookup by object name among direct children to give each window one bar at
    // most.
    return window->findChild<TitleBar *>(QStringLiteral("TitleBar"), Qt::FindDirectChildrenOnly);
}

TitleBar *TitleBar::Of(QWidget *window)
{
    if (TitleBar *bar = Find(window))
        return bar;
    return new TitleBar(window);
}

QStyleOptionTitleBar TitleBar::option() const
{
    QStyleOptionTitleBar option;
    option.initFrom(this);
    // Spans the window's full width at the bar's own height, so the hit tests in controlAt match
    // what paintEvent draws.
    option.rect = QRect(0, 0, m_window->width(), height());
    option.text = m_window->windowTitle();
    // No system menu icon: the close button alone, beside minimise.
    option.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarMinButton | QStyle::SC_TitleBarCloseButton;
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint;
    option.titleBarState = m_window->windowState();
    if (m_window->isActiveWindow()) {
        option.state |= QStyle::State_Active;
        option.titleBarState |= QStyle::State_Active;
        option.palette.setCurrentColorGroup(QPalette::Active);
    } else {
        option.state &= ~QStyle::State_Active;
        option.palette.setCurrentColorGroup(QPalette::Inactive);
    }
    // The label is not a button, so it is never drawn sunken.
    if (m_pressed != QStyle::SC_None && m_pressed != QStyle::SC_TitleBarLabel) {
        option.activeSubControls = m_pressed;
        option.state |= QStyle::State_Sunken;
    }
    return option;
}

QStyle::SubControl TitleBar::controlAt(const QPoint &position) const
{
    const QStyleOptionTitleBar titleBar = option();
    return style()->hitTestComplexControl(QStyle::CC_TitleBar, &titleBar, position, this);
}

void TitleBar::place()
{
    setGeometry(0, 0, m_window->width(), barHeight());
    raise();
}

int TitleBar::barHeight() const
{
    const QStyleOptionTitleBar titleBar = option();
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, &titleBar, this);
}

void TitleBar::setShown(bool shown)
{
    // Returns early when the bar is already in the asked state, so the top margin is never shifted
    // twice.
    if (shown == !isHidden())
        return;
    // Placing before the margin change makes height() the current bar height. For example, a top
    // margin of 0 with a 30-pixel bar becomes 30 on showing and goes back to 0 on hiding.
    place();
    setVisible(shown);
    QMargins margins = m_window->contentsMargins();
    margins.setTop(margins.top() + (shown ? height() : -height()));
    m_window->setContentsMargins(margins);
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
        case QEvent::WindowStateChange:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TitleBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QStyleOptionTitleBar titleBar = option();
    style()->drawComplexControl(QStyle::CC_TitleBar, &titleBar, &painter, this);
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = controlAt(event->position().toPoint());
    // m_pressed is cleared here so that the following release does nothing.
    if (m_pressed == QStyle::SC_TitleBarLabel || m_pressed == QStyle::SC_None) {
        m_pressed = QStyle::SC_None;
        if (QWindow *handle = m_window->windowHandle())
            handle->startSystemMove();
        return;
    }
    update();
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed == QStyle::SC_None)
        return;
    const QStyle::SubControl pressed = m_pressed;
    // Cleared and repainted before the hit test, so the button is drawn raised again whether or
    // not the release acts.
    m_pressed = QStyle::SC_None;
    update();
    // Releasing away from the pressed button cancels it.
    if (controlAt(event->position().toPoint()) != pressed)
        return;
    if (pressed == QStyle::SC_TitleBarMinButton)
        m_window->showMinimized();
    else if (pressed == QStyle::SC_TitleBarCloseButton)
        m_window->close();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept(); // a fixed window is neither maximised nor shaded
}
