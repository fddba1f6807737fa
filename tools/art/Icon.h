#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** The application icon as an SVG document (256 x 256 user units): the panel's charcoal tile, a knob's
    amber value arc on its dark track, and a cream "K" on the cap. Desktops draw it at any size. */
juce::String drawIconSvg();

/** The same icon rendered as a square image of `size` pixels. */
juce::Image drawIcon(int size);

} // namespace tessmark::art
