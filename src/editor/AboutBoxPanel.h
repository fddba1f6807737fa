#pragma once

#include "ui/KX_TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** The panel of the about box: logo, name, version with its build identifiers, a description, a footer
    and the "x" that hides the about box. */
class KX_AboutGUI : public juce::Component, public juce::Button::Listener
{
public:
    KX_AboutGUI();
    ~KX_AboutGUI() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** "v1.5.1 (build)" and, on a second line, the framework's build. */
    static juce::String versionText();
    static juce::String contentText();

private:
    juce::Label contentLabel, titleLabel, versionLabel, footerLabel;
    std::unique_ptr<KX_TextButton> closeButton;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_AboutGUI)
};

} // namespace tessmark
