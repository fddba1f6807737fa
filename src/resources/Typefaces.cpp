#include "resources/Typefaces.h"

#include <KelvaneFonts.h>

namespace tessmark::resources
{

namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}
} // namespace

juce::Typeface::Ptr regularTypeface()
{
    static const juce::Typeface::Ptr face =
        load(KelvaneFonts::InterRegular_otf, KelvaneFonts::InterRegular_otfSize);
    return face;
}

juce::Typeface::Ptr boldTypeface()
{
    static const juce::Typeface::Ptr face =
        load(KelvaneFonts::InterBold_otf, KelvaneFonts::InterBold_otfSize);
    return face;
}

juce::Typeface::Ptr displayTypeface()
{
    static const juce::Typeface::Ptr face =
        load(KelvaneFonts::DSEG14ClassicBold_ttf, KelvaneFonts::DSEG14ClassicBold_ttfSize);
    return face;
}

juce::Typeface::Ptr iconTypeface()
{
    static const juce::Typeface::Ptr face =
        load(KelvaneFonts::fontawesomewebfont_ttf, KelvaneFonts::fontawesomewebfont_ttfSize);
    return face;
}

} // namespace tessmark::resources
