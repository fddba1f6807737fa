#pragma once

#include <juce_graphics/juce_graphics.h>

/** Texts, colours and places of the about box, in the editor window's base units. */
namespace tessmark::aboutbox
{
constexpr int kPanelWidth = 570;
constexpr int kPanelHeight = 680;
constexpr juce::uint32 kDimColour = 0x33000000;
constexpr juce::uint32 kPanelColour = 0xff393a3c;
constexpr juce::uint32 kFrameColour = 0xffffffff;
constexpr float kCornerSize = 12.0f;
constexpr float kFrameThickness = 3.0f;
constexpr int kLogoTop = 20;

constexpr juce::uint32 kTextColour = 0xffffffff;
constexpr juce::uint32 kEditingTextColour = 0xff000000;

// Labels: the look and feel picks their fonts by these names.
constexpr const char* kTitleName = "about_title";
constexpr const char* kVersionName = "about_versionLabel";
constexpr const char* kContentName = "about_contentBox";
constexpr const char* kFooterName = "about_footerLabel";
constexpr const char* kCloseName = "about_closeButton";

constexpr int kTitleTop = 100;
constexpr int kVersionBelowTitle = 36;
inline juce::Rectangle<int> titleBounds(int width)
{
    return {0, kTitleTop, width, 30};
}
inline juce::Rectangle<int> versionBounds(int width)
{
    return {0, kTitleTop + kVersionBelowTitle, width, 80};
}
inline juce::Rectangle<int> contentBounds(int width)
{
    return {10, 200, width - 10, 320};
}
inline juce::Rectangle<int> footerBounds(int width)
{
    return {0, 640, width, 30};
}
inline juce::Rectangle<int> closeBounds(int width)
{
    return {width - 50, 0, 48, 48};
}

constexpr const char* kCloseText = "x";
constexpr float kCloseFontHeight = 24.0f;
constexpr juce::uint32 kCloseTextColour = 0xffffffff;
constexpr juce::uint32 kCloseButtonColour = 0x00000000;

constexpr const char* kTitleText = "Kelvane";
constexpr const char* kVersion = "1.5.1";
constexpr const char* kBuild = "b0034.de4cc8f";
constexpr const char* kFrameworkBuild = "b0770.9619cc2";
constexpr const char* kDescription = "Multiple algorithms reverb.";
// What follows the description, one entry a line.
constexpr const char* kContentLines[] = {
    "Eleven algorithms: Room, Room B, Hall, Plate 1, Plate 2,",
    "Springy, Glass, Flow, Shimmer, Bode and Formant.",
    "",
    "Param 1 and Param 2 change with the algorithm.",
    "HQ runs the reverb at twice the host's sample rate.",
    "",
    "Kelvane is free software under the GNU General Public",
    "License, version 3 or later.",
};
constexpr const char* kFooterText = "Tessmark - tessmark.example";
} // namespace tessmark::aboutbox
