#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark::resources
{

// The editor's artwork, drawn by tools/art at build time and embedded as PNG and SVG. The images come
// through juce::ImageCache, so every caller shares one copy of each (the eight knobs share one strip).

/** The panel, 1300 x 896: everything the editor shows behind its controls. */
juce::Image background();

/** The knob film strip, 107 x 13184: 128 frames of 107 x 103 stacked top to bottom, frame 0 = minimum. */
juce::Image knobStrip();

enum class SwitchArt
{
    active,
    freeze,
    limiter,
    hq
};

/** One of the switch images: 142 x 228 for Active, Freeze and Limit, 200 x 70 for HQ. */
juce::Image switchImage(SwitchArt which, bool on);

enum class Plate
{
    size, // the Param 1 plates, 121 x 37
    midGain,
    chirp,
    bloom,
    pitchA,
    freq,
    formant,
    lfCut, // the Param 2 plates, 120 x 37
    pitchB,
    bandMix,
    peak
};

/** The name plate shown under the Param 1 or Param 2 knob. */
juce::Image plate(Plate);

/** The word mark as a drawable, single-coloured in black so that the window can recolour it. */
std::unique_ptr<juce::Drawable> logo();

/** The about box's logo, 165 x 32, cream on transparent. */
juce::Image aboutLogo();

} // namespace tessmark::resources
