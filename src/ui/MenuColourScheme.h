#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** Which rows of the scheme a look and feel takes. The algorithm section's look and feel keeps its own
    menu header and text-editor text colours. */
enum class MenuColourRows
{
    all,
    withoutHeaderAndEditorText,
};

/** Colours the menus, bubbles, value pop-ups and text fields of a look and feel from a dark and a light
    colour. The translucent rows use the two colours with their alpha replaced by `alpha`. */
void applyMenuColourScheme(juce::LookAndFeel& laf, juce::Colour dark, juce::Colour light,
                           juce::uint8 alpha = 0xd9, MenuColourRows rows = MenuColourRows::all);

} // namespace tessmark
