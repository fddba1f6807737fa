/*
 * Hands out the editor's embedded PNG artwork as images, and the SVG word mark as a drawable. Each
 * accessor maps its enum value (and, for switches, the on or off state) to one embedded byte array
 * and passes it to png, which goes through juce::ImageCache, so repeated calls get the cached
 * image instead of decoding again. The logo is instead parsed afresh on every call, and each
 * caller owns what it gets. Apart from the cache, nothing is kept between calls.
 */
#include "resources/Artwork.h"

#include <KelvaneArt.h>

namespace tessmark::resources
{

namespace
{
// An image that cannot be decoded comes back as an invalid juce::Image rather than throwing.
juce::Image png(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

juce::Image background()
{
    return png(KelvaneArt::background_png, KelvaneArt::background_pngSize);
}

juce::Image knobStrip()
{
    return png(KelvaneArt::knob_strip_png, KelvaneArt::knob_strip_pngSize);
}

juce::Image switchImage(SwitchArt which, bool on)
{
    using namespace KelvaneArt;
    switch (which)
    {
    case SwitchArt::active:
        return on ? png(switch_active_on_png, switch_active_on_pngSize)
                  : png(switch_active_off_png, switch_active_off_pngSize);
    case SwitchArt::freeze:
        return on ? png(switch_freeze_on_png, switch_freeze_on_pngSize)
                  : png(switch_freeze_off_png, switch_freeze_off_pngSize);
    case SwitchArt::limiter:
        return on ? png(switch_limiter_on_png, switch_limiter_on_pngSize)
                  : png(switch_limiter_off_png, switch_limiter_off_pngSize);
    case SwitchArt::hq:
        return on ? png(switch_hq_on_png, switch_hq_on_pngSize)
                  : png(switch_hq_off_png, switch_hq_off_pngSize);
    }
    // Reached only for a value outside the listed cases, e.g. one cast from an int; it gives a
    // null image.
    return {};
}

juce::Image plate(Plate which)
{
    using namespace KelvaneArt;
    switch (which)
    {
    case Plate::size:
        return png(plate_size_png, plate_size_pngSize);
    case Plate::midGain:
        return png(plate_mid_gain_png, plate_mid_gain_pngSize);
    case Plate::chirp:
        return png(plate_chirp_png, plate_chirp_pngSize);
    case Plate::bloom:
        return png(plate_bloom_png, plate_bloom_pngSize);
    case Plate::pitchA:
        return png(plate_pitch_a_png, plate_pitch_a_pngSize);
    case Plate::freq:
        return png(plate_freq_png, plate_freq_pngSize);
    case Plate::formant:
        return png(plate_formant_png, plate_formant_pngSize);
    case Plate::lfCut:
        return png(plate_lf_cut_png, plate_lf_cut_pngSize);
    case Plate::pitchB:
        return png(plate_pitch_b_png, plate_pitch_b_pngSize);
    case Plate::bandMix:
        return png(plate_band_mix_png, plate_band_mix_pngSize);
    case Plate::peak:
        return png(plate_peak_png, plate_peak_pngSize);
    }
    // Reached only for a value outside the listed cases; it gives a null image.
    return {};
}

std::unique_ptr<juce::Drawable> logo()
{
    // Parsed on every call and not cached, unlike the PNGs; JUCE returns nullptr when the data
    // cannot be read.
    return juce::Drawable::createFromImageData(KelvaneArt::logo_svg,
                                               static_cast<size_t>(KelvaneArt::logo_svgSize));
}

juce::Image aboutLogo()
{
    return png(KelvaneArt::about_logo_png, KelvaneArt::about_logo_pngSize);
}

} // namespace tessmark::resources
