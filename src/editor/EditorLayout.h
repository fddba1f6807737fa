#pragma once

#include "core/ParameterTable.h"
#include "resources/Artwork.h"

#include <juce_graphics/juce_graphics.h>

namespace tessmark::editorlayout
{
// The window is laid out once at its base size; the editor shows it through one scale transform.
constexpr int kBaseWidth = 1300;
constexpr int kBaseHeight = 896;

struct Size
{
    int width, height;
};
constexpr Size kDefaultSize{650, 448}; // a half of the base size
constexpr Size kMinimumSize{433, 298}; // a third, truncated
constexpr Size kMaximumSize{975, 672}; // three quarters
constexpr int kCornerSize = 20;
/** 650 / 448 in single precision, widened, as the constrainer has always used it. */
constexpr double kAspectRatio = static_cast<double>(650.0f / 448.0f);

/** The height that goes with a width: 448/650 of it rounded up, which is what a host asking JUCE's
    VST3 wrapper gets (650 -> 448, 800 -> 552, 975 -> 672); the smallest width keeps the smallest
    height, a truncated third like the width. */
constexpr int heightForWidth(int width)
{
    if (width <= kMinimumSize.width)
        return kMinimumSize.height;
    return static_cast<int>((static_cast<long long>(width) * kDefaultSize.height + kDefaultSize.width - 1) /
                            kDefaultSize.width);
}

/** A size from the settings file or a host's state, brought into the limits at the fixed aspect
    ratio: a file may hold the 960 x 540 default, a state 0 x 0 or 5000 x 5000. The width decides, as it
    decides the scale. */
constexpr Size constrainToLimits(Size size)
{
    const int width = size.width < kMinimumSize.width   ? kMinimumSize.width
                      : size.width > kMaximumSize.width ? kMaximumSize.width
                                                        : size.width;
    return {width, heightForWidth(width)};
}

/** The largest size within the limits that fits inside an area a host offers. */
constexpr Size fitWithinLimits(Size area)
{
    const long long widthForHeight =
        static_cast<long long>(area.height) * kDefaultSize.width / kDefaultSize.height;
    return constrainToLimits(
        {static_cast<int>(area.width < widthForHeight ? area.width : widthForHeight), 0});
}

constexpr juce::uint32 kColourDark = 0xff313030;
constexpr juce::uint32 kColourLight = 0xffececec;
/** The menu colours in force while the editor is shown: the panel's recessed charcoal and its cream
    ink, nearly opaque so that no knob shows through a menu's text. */
constexpr juce::uint32 kMenuDark = 0xff232724;
constexpr juce::uint32 kMenuLight = 0xffe8e0cb;
constexpr juce::uint8 kMenuAlpha = 0xf5;
constexpr juce::uint32 kLabelText = 0xffe1e1e3;

struct Knob
{
    const char* name;
    int parameter;
    const char* prefix; // readout prefix; null for Param 1 / Param 2, whose prefix is per algorithm
    int x, y;
};
/** In creation order, which is also the order of the knobs array and of keyboard focus. */
constexpr Knob kKnobs[] = {
    {"preDelaySlider", kPreDelay, "PRE DEL: ", 600, 226},
    {"diffusionSlider", kDiffuse, "DIFFUSE: ", 788, 226},
    {"timeSlider", kTime, "TIME: ", 978, 226},
    {"modulationSlider", kMod, "MOD: ", 1166, 226},
    {"toneSlider", kTone, "TONE: ", 600, 448},
    {"param1Slider", kParam1, nullptr, 788, 448},
    {"param2Slider", kParam2, nullptr, 978, 448},
    {"mixSlider", kMix, "MIX: ", 1166, 448},
};
constexpr int kNumKnobs = 8;

struct Switch
{
    const char* tooltip;
    int parameter;
    resources::SwitchArt art;
    int x, y;
};
constexpr Switch kSwitches[] = {
    {"Active Switch", kActive, resources::SwitchArt::active, 118, 648},
    {"Freeze Switch", kFreeze, resources::SwitchArt::freeze, 582, 648},
    {"Limiter Switch", kLimit, resources::SwitchArt::limiter, 1046, 648},
};
constexpr int kNumSwitches = 3;
/** HQ, beside the display: above its right end, clear of the algorithm section's picture below it. */
constexpr Switch kHqSwitch{"HQ Switch", kHQ, resources::SwitchArt::hq, 276, 156};

enum PresetBarButton
{
    kPrevious,
    kNext,
    kSave,
    kDelete,
    kRandomise,
    kReset,
    kNumPresetBarButtons
};
struct BarButton
{
    const char* name;
    juce::juce_wchar glyph; // FontAwesome 4.7
    const char* helpText;
    float fontHeight;
};
/** In creation order. */
constexpr BarButton kBarButtons[kNumPresetBarButtons] = {
    {"prevButton", 0xf0d9, "Previous Preset", 36.0f}, {"nextButton", 0xf0da, "Next Preset", 36.0f},
    {"saveButton", 0xf0c7, "Save Preset", 28.0f},     {"delButton", 0xf00d, "Delete Preset", 28.0f},
    {"randButton", 0xf074, "Randomize", 24.0f},       {"resetButton", 0xf01e, "Reset Preset", 24.0f},
};

/** Rectangles in base-size units. */
struct Box
{
    int x, y, width, height;
    juce::Rectangle<int> toRectangle() const { return {x, y, width, height}; }
};

constexpr Box kLogoMenu{24, 24, 206, 58};
constexpr int kPresetMenuWidth = 450;
constexpr int kPresetMenuY = 14;
constexpr int kPresetMenuHeight = 54;
constexpr float kLogoScale = 0.24f;
constexpr Box kVersionLabel{32, 342, 452, 32};
constexpr Box kAlgoLabel{58, 248, 200, 34};
constexpr Box kAlgoMenu{258, 248, 200, 34};
constexpr Box kParamLabel{58, 286, 400, 34};
constexpr Box kParam1Plate{782, 556, 121, 37};
constexpr Box kParam2Plate{972, 556, 120, 37};
/** The decay display, in the window the background draws for it under the version label. */
constexpr Box kDecayDisplay{42, 392, 432, 164};

/** What Param 1 and Param 2 mean per algorithm: readout prefixes, name plates and the names a screen
    reader announces. */
struct AlgorithmLabels
{
    const char* prefix1;
    resources::Plate plate1;
    const char* name1;
    const char* prefix2;
    resources::Plate plate2;
    const char* name2;
};
constexpr AlgorithmLabels kAlgorithmLabels[kNumAlgorithms] = {
    {"SIZE: ", resources::Plate::size, "Size", "LF CUT: ", resources::Plate::lfCut, "LF Cut"}, // Room
    {"MID GAIN: ", resources::Plate::midGain, "Mid Gain", "LF CUT: ", resources::Plate::lfCut,
     "LF Cut"}, // Hall
    {"MID GAIN: ", resources::Plate::midGain, "Mid Gain", "LF CUT: ", resources::Plate::lfCut,
     "LF Cut"}, // Plate 1
    {"MID GAIN: ", resources::Plate::midGain, "Mid Gain", "LF CUT: ", resources::Plate::lfCut,
     "LF Cut"},                                                                                   // Plate 2
    {"CHIRP: ", resources::Plate::chirp, "Chirp", "LF CUT: ", resources::Plate::lfCut, "LF Cut"}, // Springy
    {"MID GAIN: ", resources::Plate::midGain, "Mid Gain", "LF CUT: ", resources::Plate::lfCut,
     "LF Cut"},                                                                                   // Glass
    {"BLOOM: ", resources::Plate::bloom, "Bloom", "LF CUT: ", resources::Plate::lfCut, "LF Cut"}, // Flow
    {"PITCH A: ", resources::Plate::pitchA, "Pitch A", "PITCH B: ", resources::Plate::pitchB,
     "Pitch B"}, // Shimmer
    {"FREQ: ", resources::Plate::freq, "Frequency", "BAND MIX: ", resources::Plate::bandMix,
     "Band Mix"},                                                                                  // Bode
    {"FORMANT: ", resources::Plate::formant, "Formant", "PEAK: ", resources::Plate::peak, "Peak"}, // Formant
    {"SIZE: ", resources::Plate::size, "Size", "LF CUT: ", resources::Plate::lfCut, "LF Cut"},     // Room B
};

struct MenuItem
{
    const char* text;
    int id;
};
/** Item ID = algorithm + 1; Room B (10) is listed second. */
constexpr MenuItem kAlgorithmMenu[kNumAlgorithms] = {
    {"ROOM", 1},  {"ROOM B", 11}, {"HALL", 2},    {"PLATE 1", 3}, {"PLATE 2", 4},  {"SPRINGY", 5},
    {"GLASS", 6}, {"FLOW", 7},    {"SHIMMER", 8}, {"BODE", 9},    {"FORMANT", 10},
};

/** Logo menu item IDs. */
enum LogoMenuId
{
    kVisitWebsite = 1,
    kOpenManual = 2,
    kAbout = 4,
    kSettings = 5,
    kYouTube = 100,
    kFacebookPage = 101,
    kFacebookGroup = 102,
    kSizeSmall = 203,
    kSizeDefault = 204,
    kSizeBig = 205,
};

} // namespace tessmark::editorlayout
