#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** The HQ switch beside the display, off or on: a lamp, the caption and a small sideways slide, opaque on
    the background copied from its place so that it joins the panel without a seam. */
juce::Image drawHqSwitch(const juce::Image& background, bool on);

} // namespace tessmark::art
