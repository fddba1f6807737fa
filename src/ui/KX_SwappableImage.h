#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** An image stretched into the component's bounds (the Param 1 / Param 2 name plates); the owner swaps
    `image` and repaints. It takes no mouse clicks and no keys; screen readers skip it, as the knob it
    labels carries the name. */
class KX_SwappableImage : public juce::Component, public juce::KeyListener
{
public:
    KX_SwappableImage();

    void paint(juce::Graphics&) override;
    void resized() override {}
    bool keyPressed(const juce::KeyPress&, juce::Component*) override { return false; }

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_SwappableImage)
};

} // namespace tessmark
