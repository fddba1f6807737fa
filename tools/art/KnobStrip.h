#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** The knob film strip: 128 frames of 107 x 103 top to bottom, frame 0 at the minimum, on transparent. */
juce::Image drawKnobStrip();

} // namespace tessmark::art
