#include "resources/Typefaces.h"

#include "resources/EmbeddedTypeface.h"

#include <KelvaneFonts.h>

namespace tessmark::resources
{

namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return new EmbeddedTypeface(data, static_cast<size_t>(size));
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

void useEmbeddedFacesAsDefaults()
{
    // JUCE resolves every font that names no family of its own through the default look and feel,
    // whichever look and feel the component has. Setting the same face again costs nothing.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(regularTypeface());
}

} // namespace tessmark::resources
