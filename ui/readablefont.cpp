#include "readablefont.h"

#include "password/password.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>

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

// The families whose faces draw in colour (emoji faces and the like), as the
// font configuration describes them.
QSet<QString> colourFamilies()
{
    QSet<QString> families;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> wanted(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                       &FcObjectSetDestroy);
    if (!pattern || !wanted)
        return families;
    FcPatternAddBool(pattern.get(), FC_COLOR, FcTrue);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), wanted.get()),
                                                                  &FcFontSetDestroy);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8 *family = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            families.insert(QString::fromUtf8(reinterpret_cast<const char *>(family)));
    }
    return families;
}

// Whether the face itself, with no other face standing in, has a glyph for
// every character a password can hold.
bool drawsEveryPoolCharacter(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    for (const char *pool : {benri::NUMBRE, benri::NUMBRE_M, benri::LOWER, benri::LOWER_M, benri::UPPER,
                             benri::UPPER_M, benri::KIGOU})
        for (const char *c = pool; *c; ++c)
            if (!raw.supportsCharacter(QChar::fromLatin1(*c)))
                return false;
    return true;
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
    const QSet<QString> colour = colourFamilies();
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family) || colour.contains(family))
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
        // A glyph another face lends would be judged, and shown, in that
        // face's design: a face must draw every character itself.
        if (!drawsEveryPoolCharacter(candidate))
            continue;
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
