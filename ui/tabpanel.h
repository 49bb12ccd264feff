#pragma once

#include <QRect>
#include <QTabWidget>

// A tab widget whose pages place their controls in the coordinates of the
// widget that holds the panel (the window's content area), not in the page's
// own. The controls follow when the pages move, whatever the style's tab
// height.
class TabPanel : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabPanel(QWidget *parent = nullptr);

    // Adds an empty page for each caption, in order.
    void AddPages(const QStringList &captions);

    // Puts `control` on page `page` (0-based) at `rect`, given in the
    // coordinates of the panel's parent.
    void AddControl(QWidget *control, int page, const QRect &rect);

    // Every control put on a page with AddControl, page by page.
    QList<QWidget *> PlacedControls() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeControls(QWidget *page);
};
