#include "readablefont.h"

#include "password/password.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>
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

// The faces that draw in colour (emoji faces and the like), as the font
// configuration describes them: each family with its foundry.
QList<FaceName> colourFaces()
{
    QList<FaceName> faces;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> wanted(FcObjectSetBuild(FC_FAMILY, FC_FOUNDRY, nullptr),
                                                                       &FcObjectSetDestroy);
    if (!pattern || !wanted)
        return faces;
    FcPatternAddBool(pattern.get(), FC_COLOR, FcTrue);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), wanted.get()),
                                                                  &FcFontSetDestroy);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8 *foundry = nullptr;
        FcPatternGetString(fonts->fonts[i], FC_FOUNDRY, 0, &foundry);
        FcChar8 *family = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            faces.append({QString::fromUtf8(reinterpret_cast<const char *>(family)),
                          foundry ? QString::fromUtf8(reinterpret_cast<const char *>(foundry)) : QString()});
    }
    return faces;
}

// Whether the toolkit's family is one of `faces`: by family and foundry, or
// by family alone where the toolkit names no foundry (it has only one).
bool isOneOf(const QString &toolkitFamily, const QList<FaceName> &faces)
{
    const FaceName name = SplitFaceName(toolkitFamily);
    return std::any_of(faces.begin(), faces.end(), [&name](const FaceName &face) {
        return face.family.compare(name.family, Qt::CaseInsensitive) == 0
            && (name.foundry.isEmpty() || face.foundry.compare(name.foundry, Qt::CaseInsensitive) == 0);
    });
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

FaceName SplitFaceName(const QString &toolkitFamily)
{
    const qsizetype open = toolkitFamily.lastIndexOf(QLatin1String(" ["));
    if (open <= 0 || !toolkitFamily.endsWith(u']'))
        return {toolkitFamily, QString()};
    return {toolkitFamily.left(open), toolkitFamily.mid(open + 2, toolkitFamily.size() - open - 3)};
}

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

QFont PasswordFont(const QFont &base, const QString &family)
{
    QFont font = base;
    if (!family.isEmpty()) {
        font.setFamilies({family});
        font.setStyleHint(QFont::Monospace);
    }
    // Latin text laid out without shaping: no ligature ("fi" in one glyph)
    // and no contextual alternate ("->" drawn as an arrow) in any face.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

qsizetype ReadablePasswordFamily(const QFont &base, const QStringList &families)
{
    qsizetype best = -1;
    double bestScore = -1;
    const QList<FaceName> colour = colourFaces();
    for (qsizetype i = 0; i < families.size(); ++i) {
        const QString &family = families[i];
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family) || isOneOf(family, colour))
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
            best = i;
        }
    }
    return best;
}

QFont ReadablePasswordFont(const QFont &base)
{
    const QStringList families = QFontDatabase::families();
    const qsizetype chosen = ReadablePasswordFamily(base, families);
    return PasswordFont(base, chosen < 0 ? QString() : families[chosen]);
}
