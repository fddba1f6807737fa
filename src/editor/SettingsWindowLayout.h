#pragma once

#include <juce_graphics/juce_graphics.h>

/** Texts, colours and places of the settings window, in the window's own units (it is never scaled). */
namespace tessmark::settingswindow
{
constexpr const char* kWindowTitle = "Settings";
constexpr juce::uint32 kWindowBackground = 0xff808080;
constexpr juce::uint32 kPanelColour = 0xff393a3c;
constexpr juce::uint32 kTextColour = 0xffffffff;
constexpr juce::uint32 kEditingTextColour = 0xff000000;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

constexpr const char* kTitleText = "PATHS";
constexpr float kTitleFontHeight = 12.0f;
constexpr const char* kNoteText = "(Please restart the plugin after saving)";
constexpr float kNoteFontHeight = 10.0f;
inline juce::Rectangle<int> titleBounds(int width)
{
    return {0, 10, width, 15};
}
inline juce::Rectangle<int> noteBounds(int width)
{
    return {0, 25, width, 15};
}

// The four folder rows: their label, and the top of the row.
struct Row
{
    const char* label;
    int y;
};
constexpr Row kSettingsRow{"Settings:", 50};
constexpr Row kPresetsRow{"Presets:", 80};
constexpr Row kSamplesRow{"Samples:", 140};
constexpr Row kIrRow{"IR:", 170};

constexpr const char* kLegacyText = "Use Legacy Parameters";
constexpr const char* kNewsfeedText = "Disable Newsfeed";
constexpr const char* kGuiSizeText = "Save GUI Size";
inline juce::Rectangle<int> legacyBounds()
{
    return {10, 190, 200, 20};
}
inline juce::Rectangle<int> newsfeedBounds()
{
    return {10, 220, 200, 20};
}
inline juce::Rectangle<int> guiSizeBounds(int width)
{
    return {width / 2, 220, 150, 20};
}
inline juce::Rectangle<int> saveBounds()
{
    return {110, 260, 80, 24};
}
inline juce::Rectangle<int> cancelBounds()
{
    return {200, 260, 80, 24};
}

// One folder row.
constexpr int kRowWidth = 400;
constexpr int kRowHeight = 30;
constexpr float kRowLabelFontHeight = 15.0f;
inline juce::Rectangle<int> rowLabelBounds()
{
    return {8, 8, 64, 24};
}
inline juce::Rectangle<int> rowEditorBounds()
{
    return {80, 8, 240, 24};
}
inline juce::Rectangle<int> rowBrowseBounds()
{
    return {336, 8, 31, 24};
}
constexpr const char* kBrowseText = "...";
constexpr const char* kChooserTitle = "Select new path...";

// Messages, shown in the product's name.
constexpr const char* kMessageTitle = "Kelvane";
constexpr const char* kRestartMessage = "Please, restart your DAW to apply the new saved settings.";
constexpr const char* kFailureMessageStart = "The settings could not be saved to:";
constexpr const char* kFailureMessageEnd =
    "Check that this folder exists and can be written, then save again.";
} // namespace tessmark::settingswindow
