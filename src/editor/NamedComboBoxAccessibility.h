#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** What a screen reader hears of the editor's combo boxes: their title as the name ("Preset",
    "Algorithm") and the text shown as the value. JUCE's own handler names a combo box by its text, so a
    box showing nothing (the logo menu, an empty preset list) would have no name at all. Press and "show
    menu" open the popup. */
std::unique_ptr<juce::AccessibilityHandler> createNamedComboBoxHandler(juce::ComboBox& box);

} // namespace tessmark
