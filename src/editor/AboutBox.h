#pragma once

#include "editor/AboutBoxPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The about box: a dimming over the whole editor window with the panel in its middle. It takes every
    click around the panel, so nothing behind it changes while it is open: a click outside the panel, the
    panel's "x" or Escape closes it. */
class KX_NewAboutComponent : public juce::Component
{
public:
    KX_NewAboutComponent();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    KX_AboutGUI& getPanel() noexcept { return aboutGui; }

private:
    KX_AboutGUI aboutGui;
    int panelWidth;
    int panelHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_NewAboutComponent)
};

} // namespace tessmark
