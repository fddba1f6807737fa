#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The look of the editor's dialogs (the settings window and its messages): the panel's charcoal, its
    cream ink and the embedded faces, with the accent kept for the primary button and what is switched on.
    A dialog is a desktop window of its own and is never scaled, so sizes here are screen pixels. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    /** The button drawn in the accent: the one that does what the dialog is for. */
    static void markPrimary(juce::Button& button);

    juce::Font getLabelFont(juce::Label&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    static constexpr float kTextHeight = 15.0f;
    static constexpr juce::uint32 kPanel = 0xff2b302c;
    static constexpr juce::uint32 kField = 0xff161916;
    static constexpr juce::uint32 kInk = 0xffe8e0cb;
    static constexpr juce::uint32 kAccent = 0xfff0a830;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialogLookAndFeel)
};

} // namespace tessmark
