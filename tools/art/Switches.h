#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** One switch image, 142 x 228, opaque: the panel behind it is copied from the background at the switch's
    place (index 0..2: Active, Freeze, Limiter), so the image joins the panel without a seam. */
juce::Image drawSwitch(const juce::Image& background, int index, const juce::String& caption, bool on);

} // namespace tessmark::art
