#pragma once

#include "ui/HelpBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The editor's text button: a capsule that shows only under the mouse or while pressed, text in a font
    its owner chooses, and help either in a label of the owner's choosing or in a bubble half a second
    after the mouse came to rest on it.

    Each button carries its own look and feel (`laf`), so its colours and font are per button. The owner
    sets the font (laf.font) and, on laf, the bubble colours (BubbleComponent background and outline,
    TooltipWindow text); the help fields come from HelpBubble. For screen readers the button is named by
    its title, else its help text, else its text (an icon glyph is no name). */
class KX_TextButton : public juce::TextButton, public HelpBubble
{
public:
    class KX_TextButtonLAF : public juce::LookAndFeel_V3
    {
    public:
        KX_TextButtonLAF();

        void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                  bool isHighlighted, bool isDown) override;
        juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
        void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
        void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                        const juce::Rectangle<float>& body) override;

        juce::Font font;
    };

    KX_TextButton(juce::Colour textColourOff, juce::Colour textColourOn);
    ~KX_TextButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

    juce::Label* helpLabel = nullptr; // shows helpText while the mouse is over the button
    KX_TextButtonLAF laf;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_TextButton)
};

} // namespace tessmark
