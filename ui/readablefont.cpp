#include "readablefont.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

// Drawn large enough that every stroke shows.
constexpr int kPixelSize = 48;

QImage draw(const QFont &font, QChar c)
{
    QImage image(kPixelSize * 2, kPixelSize * 2, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), image.size()), Qt::AlignCenter, QString(c));
    return image;
}

} // namespace

double GlyphDifference(const QFont &base, QChar a, QChar b)
{
    QFont font = base;
    font.setPixelSize(kPixelSize);
    const QImage first = draw(font, a);
    const QImage second = draw(font, b);
    qint64 either = 0;
    qint64 one = 0;
    for (int y = 0; y < first.height(); ++y) {
        const uchar *p = first.constScanLine(y);
        const uchar *q = second.constScanLine(y);
        for (int x = 0; x < first.width(); ++x) {
            const bool inkP = p[x] < 128;
            const bool inkQ = q[x] < 128;
            either += inkP || inkQ;
            one += inkP != inkQ;
        }
    }
    return either ? double(one) / double(either) : 0.0;
}

QFont ReadablePasswordFont(const QFont &base)
{
    QFont best = base;
    double bestScore = -1;
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family))
            continue;
        // Faces of ordinary weight only: hairline or heavy cuts read poorly.
        const QStringList styles = QFontDatabase::styles(family);
        const bool ordinary = std::any_of(styles.begin(), styles.end(), [&](const QString &style) {
            const int weight = QFontDatabase::weight(family, style);
            return !QFontDatabase::italic(family, style) && weight >= QFont::Normal && weight <= QFont::Medium;
        });
        if (!ordinary)
            continue;
        QFont candidate = base;
        candidate.setFamilies({family});
        candidate.setStyleHint(QFont::Monospace);
        // The face is as good as its worst pair.
        double worst = 1;
        for (const auto &[a, b] : kLookAlikes)
            worst = std::min(worst, GlyphDifference(candidate, QChar::fromLatin1(a), QChar::fromLatin1(b)));
        if (worst > bestScore) {
            bestScore = worst;
            best = candidate;
        }
    }
    return best;
}
