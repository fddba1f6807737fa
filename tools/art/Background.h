#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** The panel, 1300 x 896, opaque. */
juce::Image drawBackground();

} // namespace tessmark::art
