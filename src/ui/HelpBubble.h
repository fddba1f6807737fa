#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** The small rounded bubble that carries a control's help text, in the editor's regular text face. Its
    frame comes from the look and feel (drawBubble); the text is drawn in the owner's
   TooltipWindow::textColourId colour, so a control (or its parents) decides the colour without touching the
   look and feel. */
class HelpBubbleComponent : public juce::BubbleComponent
{
public:
    HelpBubbleComponent(juce::Component& owner, float fontHeight, int allowedPlacement);

    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }

    /** Width of the text plus 18; height 1.6 times the font height, truncated. */
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;

private:
    juce::Component& owner;
    juce::Font font;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HelpBubbleComponent)
};

/** Hover help shared by the editor's controls (text buttons, switches, combo boxes, the news bell).

    A control derives from this beside its JUCE base and calls mouseEnteredForHelp() / mouseExitedForHelp()
    from its own mouseEnter / mouseExit. With helpPopupEnabled, the bubble appears kHelpDelayMs after the
    mouse entered, kHelpDistance units from the control with an arrow of kHelpArrowLength, and it goes
    when the mouse leaves (or the control is destroyed): a bubble never outlives the hover.

    The bubble is added to popupParent when one is set (inside the editor, so it scales with it),
    otherwise to the desktop. It uses the control's look and feel at the moment it is shown. */
class HelpBubble
{
public:
    static constexpr int kHelpDelayMs = 500;
    static constexpr int kHelpDistance = 15;
    static constexpr int kHelpArrowLength = 10;
    static constexpr float kHelpFontHeight = 24.0f;
    static constexpr float kCompactHelpFontHeight = 12.0f;

    /** allowedPlacement: juce::BubbleComponent::BubblePlacement flags (below for buttons and menus,
        above for the switches). */
    HelpBubble(juce::Component& control, int allowedPlacement);
    virtual ~HelpBubble();

    juce::String helpText;
    std::unique_ptr<HelpBubbleComponent> helpPopup; // the bubble while it shows
    juce::Component::SafePointer<juce::Component> popupParent;
    bool helpPopupEnabled = false;
    bool compact = false; // bubble font height 12 instead of 24

    /** Starts the delay (kHelpDelayMs unless given); does nothing unless helpPopupEnabled. */
    void mouseEnteredForHelp(int delayMs = kHelpDelayMs);
    /** Removes the bubble and cancels a pending one; does nothing unless helpPopupEnabled. */
    void mouseExitedForHelp();

    /** What the delay ends in: (re)creates the bubble, gives it helpText and points it at the control.
        Does nothing unless helpPopupEnabled. */
    void showHelpBubble();
    /** Removes the bubble and cancels a pending one, whatever helpPopupEnabled says. */
    void hideHelpBubble();

    bool isHelpPending() const noexcept { return delay.isTimerRunning(); }

private:
    struct Delay : juce::Timer
    {
        explicit Delay(HelpBubble& o) : owner(o) {}
        void timerCallback() override;
        HelpBubble& owner;
    };

    juce::Component& control;
    const int placement;
    Delay delay{*this};

    JUCE_DECLARE_NON_COPYABLE(HelpBubble)
};

} // namespace tessmark
