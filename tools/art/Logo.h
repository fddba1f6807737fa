#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** The word mark as an SVG document: one black path, so that the window can recolour it. */
juce::String drawLogoSvg();

/** A path as SVG path data, at a fixed precision so that the document is the same on every run. */
juce::String svgPathData(const juce::Path& path);

/** The about box's 165 x 32 logo: the same mark in cream on transparent. */
juce::Image drawAboutLogo();

} // namespace tessmark::art
