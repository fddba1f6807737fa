#pragma once

#include "ui/KX_TextButton.h"
#include "ui/PluginLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace tessmark
{

/** The panel of the about box: the word mark, the version with its build in smaller type, what Kelvane
    is, the credits with their licences, the licence line and the "x" that hides the about box. */
class KX_AboutGUI : public juce::Component, public juce::Button::Listener
{
public:
    KX_AboutGUI();
    ~KX_AboutGUI() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    /** "Version 1.5.1", as users read it. */
    static juce::String versionText();
    /** The build and the framework it was built with, for support. */
    static juce::String buildText();

private:
    /** The panel's labels keep the fonts they are given; the window's look and feel would choose by name. */
    class Look : public pluginLookAndFeel
    {
    public:
        juce::Font getLabelFont(juce::Label& label) override { return label.getFont(); }
    };

    Look look;
    std::unique_ptr<juce::Drawable> logo;
    juce::Label titleLabel, versionLabel, buildLabel, contentLabel, creditsHeading, footerLabel;
    std::array<juce::Label, 5> creditNames, creditLicences;
    std::unique_ptr<KX_TextButton> closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_AboutGUI)
};

} // namespace tessmark
