/*
 * Keeps page controls placed by rects given in the coordinates of the panel's parent. AddControl
 * stores each control's rect as a dynamic property and reparents the control to its page.
 * placeControls shifts that rect by the page's offset inside the parent. The event filter, on the
 * page stack and on each page that holds controls, runs placeControls again on every move or
 * resize, so the controls follow the pages.
 */
#include "tabpanel.h"

#include <QEvent>
#include <QStackedWidget>

namespace {
// Controls keep their rect under this name; pages keep a marker here once they carry the filter.
constexpr char kPlacedRect[] = "benriPlacedRect";
}

TabPanel::TabPanel(QWidget *parent)
    : QTabWidget(parent)
{
    // The stack moves and resizes with the tab bar's height, so watching it lets every page be
    // placed again.
    if (auto *stack = findChild<QStackedWidget *>())
        stack->installEventFilter(this);
}

void TabPanel::AddPages(const QStringList &captions)
{
    // The tab bar lays its tabs out again at every insertion, measuring each
    // caption: with the pages added unnamed and named once all are in, the
    // captions are measured once, when the bar is first laid out.
    const int first = count();
    for (qsizetype i = 0; i < captions.size(); ++i)
        addTab(new QWidget, QString());
    for (qsizetype i = 0; i < captions.size(); ++i)
        setTabText(first + int(i), captions[i]);
}

void TabPanel::AddControl(QWidget *control, int page, const QRect &rect)
{
    QWidget *pageWidget = widget(page);
    Q_ASSERT(pageWidget);
    control->setProperty(kPlacedRect, rect);
    control->setParent(pageWidget);
    // The marker keeps a second control on the same page from installing the filter twice.
    if (!pageWidget->property(kPlacedRect).isValid()) {
        pageWidget->setProperty(kPlacedRect, true);
        pageWidget->installEventFilter(this);
    }
    placeControls(pageWidget);
}

QList<QWidget *> TabPanel::PlacedControls() const
{
    QList<QWidget *> controls;
    for (int i = 0; i < count(); ++i)
        for (QObject *child : widget(i)->children())
            if (auto *control = qobject_cast<QWidget *>(child); control && control->property(kPlacedRect).isValid())
                controls << control;
    return controls;
}

void TabPanel::placeControls(QWidget *page)
{
    QWidget *outer = parentWidget();
    // Without a parent the rects have no coordinate space, so the controls stay where they are.
    if (!outer)
        return;
    // Example: a page at (10, 30) in the parent puts a control with rect (50, 40, w, h) at (40,
    // 10) on the page.
    const QPoint origin = page->mapTo(outer, QPoint(0, 0));
    for (QObject *child : page->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control)
            continue;
        const QVariant placed = control->property(kPlacedRect);
        if (placed.isValid())
            control->setGeometry(placed.toRect().translated(-origin));
    }
}

bool TabPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (qobject_cast<QStackedWidget *>(watched)) {
            for (int i = 0; i < count(); ++i)
                placeControls(widget(i));
        } else if (auto *page = qobject_cast<QWidget *>(watched)) {
            placeControls(page);
        }
    }
    // Move and resize events are only watched, never consumed.
    return QTabWidget::eventFilter(watched, event);
}
