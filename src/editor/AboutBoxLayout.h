#pragma once

#include <juce_graphics/juce_graphics.h>

/** Texts, colours, faces and places of the about box, in the editor window's base units: the box lies in
    the window and shrinks with it to a third, so no text is below 32 units (10.7 px at the smallest
    editor). */
namespace tessmark::aboutbox
{
constexpr int kPanelWidth = 1040;
constexpr int kPanelHeight = 800;

// The panel's palette: its charcoal, its cream ink and its accent.
constexpr juce::uint32 kDimColour = 0xa60b0d0b;
constexpr juce::uint32 kPanelTop = 0xff323833;
constexpr juce::uint32 kPanelBottom = 0xff262a27;
constexpr juce::uint32 kInk = 0xffe8e0cb;
constexpr juce::uint32 kAccent = 0xfff0a830;
constexpr float kSecondaryInk = 0.62f; // alpha of the build line, the headings and the licences
constexpr float kEdgeInk = 0.28f;
constexpr float kRuleInk = 0.2f;
constexpr float kCornerSize = 18.0f;
constexpr float kEdgeThickness = 2.0f;
constexpr int kShadowRadius = 24;

// Component names, which tests and screen readers find them by.
constexpr const char* kTitleName = "about_title";
constexpr const char* kVersionName = "about_versionLabel";
constexpr const char* kBuildName = "about_buildLabel";
constexpr const char* kContentName = "about_contentBox";
constexpr const char* kCreditsName = "about_credits";
constexpr const char* kFooterName = "about_footerLabel";
constexpr const char* kCloseName = "about_closeButton";

constexpr int kMargin = 70;
inline const juce::Rectangle<int> kLogoArea{320, 46, 400, 74};
inline const juce::Rectangle<int> kVersionArea{kMargin, 140, kPanelWidth - 2 * kMargin, 50};
inline const juce::Rectangle<int> kBuildArea{kMargin, 192, kPanelWidth - 2 * kMargin, 36};
inline const juce::Rectangle<int> kDescriptionArea{kMargin, 246, kPanelWidth - 2 * kMargin, 84};
constexpr int kRuleY = 350;
inline const juce::Rectangle<int> kCreditsHeadingArea{kMargin, 370, kPanelWidth - 2 * kMargin, 34};
constexpr int kCreditsTop = 414;
constexpr int kCreditRowHeight = 46;
constexpr int kCreditNameWidth = 300;
inline const juce::Rectangle<int> kFooterArea{kMargin, 656, kPanelWidth - 2 * kMargin, 120};
inline const juce::Rectangle<int> kCloseArea{kPanelWidth - 86, 14, 72, 72};

constexpr float kVersionFontHeight = 44.0f;
constexpr float kBuildFontHeight = 32.0f;
constexpr float kDescriptionFontHeight = 34.0f;
constexpr float kHeadingFontHeight = 32.0f;
constexpr float kCreditFontHeight = 32.0f;
constexpr float kFooterFontHeight = 32.0f;
constexpr float kCloseFontHeight = 44.0f;
constexpr float kHeadingTracking = 0.14f;

constexpr const char* kTitleText = "Kelvane";
constexpr const char* kCloseText = "x";
constexpr const char* kBuild = "b0034.de4cc8f";
constexpr const char* kDescription =
    "A stereo algorithmic reverb: eleven algorithms, from small rooms and plates to shimmer and "
    "frequency-shifted tails.";
constexpr const char* kCreditsHeadingText = "BUILT WITH";

struct Credit
{
    const char* name;
    const char* licence;
};
/** What the product ships or is built on, with the licence it is used under. */
constexpr Credit kCredits[] = {
    {"JUCE 7", "GPL-3.0, Raw Material Software"},
    {"VST3 SDK", "GPL-3.0, Steinberg Media Technologies"},
    {"Inter", "SIL Open Font License 1.1, Rasmus Andersson"},
    {"DSEG14", "SIL Open Font License 1.1, keshikan"},
    {"Font Awesome 4.7", "SIL Open Font License 1.1, Dave Gandy"},
};
constexpr const char* kFooterText = "Kelvane is free software under the GNU General Public License,\n"
                                    "version 3 or later.  \xc2\xb7  Tessmark, tessmark.example";
} // namespace tessmark::aboutbox
