#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::resources
{

// Each face is built once per process from the font file embedded at build time, on first use (the
// statics' initialisation is thread-safe), and shared by every editor instance after that.

/** The text family at regular weight: preset and logo menus, version and about texts. */
juce::Typeface::Ptr regularTypeface();

/** The same family at bold weight: captions, most labels, value pop-ups. */
juce::Typeface::Ptr boldTypeface();

/** The LED-style display face of the algorithm readout. */
juce::Typeface::Ptr displayTypeface();

/** The icon font (FontAwesome 4.7.0): the preset-bar glyphs and the news bell. */
juce::Typeface::Ptr iconTypeface();

} // namespace tessmark::resources
