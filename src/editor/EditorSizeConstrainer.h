#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The editor's sizes, for the resize corner, the standalone window and every plug-in wrapper.

    Wrappers read the limits and the ratio in two ways. JUCE's LV2 and standalone wrappers, like the
    corner, ask checkBounds, which answers with the sizes of the editor's own table (heightForWidth),
    so every way of resizing lands on the same sizes. JUCE's VST3 wrapper instead recomputes a host's
    request from the limits and the ratio in single precision and rounds the result up; the ratio it is
    given is a millionth wider than the panel's, so that 650 and 975 wide give exactly 448 and 672 high
    rather than one pixel more, and the minimum width one below the smallest, so that its rounding of
    the smallest height's width lands on 433. */
class EditorSizeConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorSizeConstrainer();

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;
};

} // namespace tessmark
