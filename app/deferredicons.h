#pragma once

#include <QProxyStyle>

// The desktop's style, but with its standard icons read from their files
// only when first drawn or measured. The menu bar gives its (hidden)
// overflow button such an icon when it is made, and reading a picture file
// loads every image format plug-in: with this style that waits until the
// button is ever shown.
class DeferredIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
