#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** An image drawn at its own size times `scale` from the component's origin (the background). It takes
    no mouse clicks and no keys, and is hidden from screen readers as decoration. */
class KX_ScaledImage : public juce::Component, public juce::KeyListener
{
public:
    KX_ScaledImage();

    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&, juce::Component*) override { return false; }

    juce::Image image;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_ScaledImage)
};

} // namespace tessmark
