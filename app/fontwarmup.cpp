#include "fontwarmup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <system_error>

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The family of the face fontconfig matches to `family`, as the toolkit asks
// (configuration and default substitutions made); with `language`, only a
// face that covers that language counts. Empty where there is none.
std::string matchedFamily(const char *family, const char *language = nullptr)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    if (language) {
        FcLangSet *languages = FcLangSetCreate();
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8 *>(language));
        FcPatternAddLangSet(pattern.get(), FC_LANG, languages);
        FcLangSetDestroy(languages);
    }
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    FcLangSet *covered = nullptr;
    if (language
        && (FcPatternGetLangSet(match.get(), FC_LANG, 0, &covered) != FcResultMatch
            || FcLangSetHasLang(covered, reinterpret_cast<const FcChar8 *>(language)) != FcLangEqual))
        return {};
    FcChar8 *name = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch)
        return {};
    return reinterpret_cast<const char *>(name);
}

} // namespace

FontConfigWarmUp::FontConfigWarmUp()
{
    auto read = [this] {
        if (!FcInit())
            return;
        m_japanese = matchedFamily("sans-serif", "ja");
        // Each match weighs every installed face: made here, this one keeps
        // off the path to the window's first text.
        m_toolkitDefault = matchedFamily(kToolkitDefaultFamily);
    };
    try {
        m_thread = std::thread(read);
    } catch (const std::system_error &) {
        // No thread to be had: read here, as the toolkit would.
        read();
    }
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    wait();
}

void FontConfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

DesktopFaces FontConfigWarmUp::faces()
{
    wait();
    return {QString::fromStdString(m_japanese), QString::fromStdString(m_toolkitDefault)};
}

void PreferJapaneseFace(const DesktopFaces &faces)
{
    if (faces.japanese.isEmpty())
        return;
    QFont font = QApplication::font();
    QString family = font.family();
    // A generic name (the toolkit's own default is "Sans Serif") is no
    // installed family: the toolkit would look for a face through every
    // installed font, once for each script it meets, and the substitute
    // below would stand in for the Latin face too. Named here as fontconfig
    // resolves it, which is the face the toolkit would find.
    if (!QFontDatabase::hasFamily(family)) {
        const QString resolved = family == QLatin1String(kToolkitDefaultFamily) && !faces.toolkitDefault.isEmpty()
                                     ? faces.toolkitDefault
                                     : QString::fromStdString(matchedFamily(family.toUtf8().constData()));
        if (!resolved.isEmpty() && QFontDatabase::hasFamily(resolved)) {
            family = resolved;
            font.setFamilies({family});
            QApplication::setFont(font);
        }
    }
    if (family.compare(faces.japanese, Qt::CaseInsensitive) != 0)
        QFont::insertSubstitution(family, faces.japanese);
}
