#pragma once

#include "editor/AboutBoxPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The about box: a light dimming over the whole editor window with the panel in its middle. It swallows
    the clicks around the panel, so nothing behind it changes while it is open; only the panel's "x"
    closes it. Its fonts come from the look and feel of the window it lies in. */
class KX_NewAboutComponent : public juce::Component
{
public:
    KX_NewAboutComponent();

    void paint(juce::Graphics& g) override;
    void resized() override;

    KX_AboutGUI& getPanel() noexcept { return aboutGui; }

private:
    KX_AboutGUI aboutGui;
    int panelWidth;
    int panelHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_NewAboutComponent)
};

} // namespace tessmark
