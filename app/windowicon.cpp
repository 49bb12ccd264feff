/*
 * Builds the window icon on a custom icon engine that loads one of six square PNG pictures from
 * the program's resources on every request. A requested size is cut to a square no larger than
 * 256, the picture of that side or the next larger one is chosen, and the image reader scales it
 * down while decoding. paint asks pixmap for the size in device pixels and centres the result in
 * the target rectangle.
 */
#include "windowicon.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>

namespace {

// Kept in ascending order: lower_bound in pixmap depends on it, and back() must be the largest
// side.
constexpr std::array kSides = {16, 32, 48, 64, 128, 256};

// The largest square that fits in `size`, no larger than the largest picture.
QSize squareIn(const QSize &size)
{
    const int side = std::min({size.width(), size.height(), kSides.back()});
    return QSize(side, side);
}

class ResourceIconEngine : public QIconEngine
{
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize shown = squareIn(size);
        if (shown.isEmpty())
            return {};
        // The picture drawn at that size, or else the next larger one, scaled down.
        const int side = *std::lower_bound(kSides.begin(), kSides.end(), shown.width());
        QImageReader reader(QStringLiteral(":/icons/benri-%1.png").arg(side), "png");
        if (shown.width() != side)
            reader.setScaledSize(shown);
        return QPixmap::fromImageReader(&reader);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // A 20x20 rect on a device with ratio 2.0 asks for 40x40 device pixels; setting the ratio
        // on the result makes it cover 20x20 logical pixels again.
        QPixmap picture = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
        picture.setDevicePixelRatio(scale);
        QRect place(QPoint(), picture.deviceIndependentSize().toSize());
        place.moveCenter(rect.center());
        painter->drawPixmap(place, picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return squareIn(size); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : kSides)
            sizes.append(QSize(side, side));
        return sizes;
    }

    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("ResourceIconEngine"); }
    QIconEngine *clone() const override { return new ResourceIconEngine; }
};

} // namespace

QIcon WindowIcon()
{
    Q_INIT_RESOURCE(icons); // kept in a static library, so registered by hand
    return QIcon(new ResourceIconEngine);
}
