#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art::palette
{

// The look and feel's own pair (dark panel, cream ink) and one warm accent for everything that is on:
// knob arcs, switch lamps.
inline const juce::Colour panelTop{0xff323833};
inline const juce::Colour panelBottom{0xff262a27};
inline const juce::Colour display{0xff111311};
inline const juce::Colour shadow{0xff0b0d0b};
inline const juce::Colour cream{0xffe8e0cb};
inline const juce::Colour creamDeep{0xffd9cfb6};
inline const juce::Colour ink{0xff313030}; // what the window draws on the cream bar
inline const juce::Colour accent{0xfff0a830};
inline const juce::Colour accentHot{0xfffff1c9};
inline const juce::Colour lampOff{0xff3a2a14};

} // namespace tessmark::art::palette
