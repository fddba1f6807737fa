#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace tessmark::art::layout
{

// Where the editor window places its controls, in base-size units; whatever the background draws for a
// control (a well, a scale, a caption) is placed from here so that it lines up with the control.
inline constexpr int width = 1300;
inline constexpr int height = 896;

inline const juce::Rectangle<int> presetMenu{425, 14, 450, 54};
inline constexpr std::array<int, 6> presetButtonX{263, 317, 371, 875, 929, 983}; // at the menu's y
inline constexpr int presetButtonSize = 54;
inline const juce::Rectangle<int> newsBell{1017, 0, 80, 80};

inline const juce::Rectangle<int> algoLabel{58, 248, 200, 34};
inline const juce::Rectangle<int> paramLabel{58, 286, 400, 34};
inline const juce::Rectangle<int> versionLabel{32, 342, 452, 32};
inline const juce::Rectangle<int> decayDisplay{42, 392, 432, 164};

inline constexpr int knobWidth = 107;
inline constexpr int knobHeight = 103;
inline constexpr int knobFrames = 128;

struct Knob
{
    juce::Point<int> origin;
    const char* caption; // nullptr: a name plate image carries it
};

inline constexpr std::array<Knob, 8> knobs{{
    {{600, 226}, "PRE DELAY"},
    {{788, 226}, "DIFFUSE"},
    {{978, 226}, "TIME"},
    {{1166, 226}, "MOD"},
    {{600, 448}, "TONE"},
    {{788, 448}, nullptr},
    {{978, 448}, nullptr},
    {{1166, 448}, "MIX"},
}};

inline constexpr int switchWidth = 142;
inline constexpr int switchHeight = 228;
inline constexpr std::array<int, 3> switchX{118, 582, 1046}; // y 648
inline constexpr int switchY = 648;

/** The HQ switch, right above the display's right end, in the band under the group's title. */
inline const juce::Rectangle<int> hqSwitch{276, 156, 200, 70};

inline const juce::Rectangle<int> param1Plate{782, 556, 121, 37};
inline const juce::Rectangle<int> param2Plate{972, 556, 120, 37};

/** The caption plate under a knob: the same place relative to the knob in both rows, so the captions the
    background prints line up with the two swappable plates. */
inline juce::Rectangle<int> captionPlateFor(juce::Point<int> knobOrigin)
{
    return {knobOrigin.x - 6, knobOrigin.y + knobHeight + 5, 121, 37};
}

} // namespace tessmark::art::layout
