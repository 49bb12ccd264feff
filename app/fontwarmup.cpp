#include "fontwarmup.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace {

void warmUp()
{
    if (!FcInit())
        return;
    // The fonts a sans-serif Japanese text falls back to, as the toolkit
    // asks for them: this touches the parts of the font cache it reads.
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcFontSet *sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result))
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
}

} // namespace

FontConfigWarmUp::FontConfigWarmUp()
{
    try {
        m_thread = std::thread(warmUp);
    } catch (const std::system_error &) {
        // No thread to be had: the toolkit reads the configuration itself.
    }
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}
