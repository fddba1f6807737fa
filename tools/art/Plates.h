#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** A name plate for the Param 1 (121 wide) or Param 2 (120 wide) knob, 37 high, on transparent. */
juce::Image drawPlate(const juce::String& caption, int width);

} // namespace tessmark::art
