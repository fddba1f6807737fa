#pragma once

#include <juce_graphics/juce_graphics.h>

/** Texts, colours and places of the settings window, in the window's own pixels (it is a desktop window of
    its own and never scaled). Everything sits on one grid: rows of one height with equal gaps, labels
    right-aligned to one edge, fields and buttons starting at one column. */
namespace tessmark::settingswindow
{
constexpr const char* kWindowTitle = "Settings";

constexpr int kWidth = 620;
constexpr int kHeight = 458;

// The grid.
constexpr int kMargin = 24;
constexpr int kRowHeight = 32;
constexpr int kRowGap = 12;
constexpr int kRowPitch = kRowHeight + kRowGap;
constexpr int kLabelWidth = 84; // right-aligned, ending at the field column
constexpr int kColumnGap = 12;
constexpr int kFieldX = kMargin + kLabelWidth + kColumnGap;
constexpr int kBrowseWidth = 44;
constexpr int kButtonWidth = 104;
constexpr int kHeadingHeight = 20;
constexpr int kHeadingGap = 10;

constexpr float kTextHeight = 15.0f;

constexpr const char* kTitleText = "PATHS";
constexpr const char* kOptionsText = "OPTIONS";
constexpr float kHeadingFontHeight = 13.0f;
constexpr float kHeadingTracking = 0.14f;
constexpr float kHeadingInk = 0.62f;
constexpr const char* kNoteText = "(Please restart the plugin after saving)";
constexpr float kNoteInk = 0.62f;

/** The tops of the heading, the four folder rows, the second heading, the three switches and the
    button row. */
constexpr int kPathsHeadingY = 20;
constexpr int kFirstRowY = kPathsHeadingY + kHeadingHeight + kHeadingGap;
constexpr int rowY(int row)
{
    return kFirstRowY + row * kRowPitch;
}
constexpr int kOptionsHeadingY = rowY(4) + 6;
constexpr int kFirstToggleY = kOptionsHeadingY + kHeadingHeight + kHeadingGap;
constexpr int toggleY(int toggle)
{
    return kFirstToggleY + toggle * kRowPitch;
}
constexpr int kButtonsY = toggleY(3) + 8;
static_assert(kButtonsY + kRowHeight + kMargin == kHeight, "the button row ends one margin above the bottom");

struct Row
{
    const char* label;
    int row;
};
constexpr Row kSettingsRow{"Settings:", 0};
constexpr Row kPresetsRow{"Presets:", 1};
constexpr Row kSamplesRow{"Samples:", 2};
constexpr Row kIrRow{"IR:", 3};

constexpr const char* kLegacyText = "Use Legacy Parameters";
constexpr const char* kNewsfeedText = "Disable Newsfeed";
constexpr const char* kGuiSizeText = "Save GUI Size";

constexpr const char* kBrowseText = "...";
constexpr const char* kChooserTitle = "Select new path...";

// Messages, shown in the product's name.
constexpr const char* kMessageTitle = "Kelvane";
constexpr const char* kRestartMessage = "Please, restart your DAW to apply the new saved settings.";
constexpr const char* kFailureMessageStart = "The settings could not be saved to:";
constexpr const char* kFailureMessageEnd =
    "Check that this folder exists and can be written, then save again.";
} // namespace tessmark::settingswindow
