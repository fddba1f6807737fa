#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

/** Makes the regular text face the one that every font without a family of its own resolves to (the
    plain juce::Font of JUCE's dialogs, text fields and menus), so that no look-up of a default font
    reads the system's font folders. Bold requests of such fonts get it too; a bold text names
    boldTypeface(). */
void useEmbeddedFacesAsDefaults();

} // namespace tessmark::resources
