#include "ui/HelpBubble.h"

#include "resources/Typefaces.h"

namespace tessmark
{
namespace
{
// The bubble's content: the text plus a margin, and a line of 1.6 font heights.
constexpr int kTextMargin = 18;
constexpr float kLineHeightFactor = 1.6f;
} // namespace

HelpBubbleComponent::HelpBubbleComponent(juce::Component& ownerControl, float fontHeight,
                                         int allowedPlacement)
    : owner(ownerControl), font(juce::Font(resources::regularTypeface()).withHeight(fontHeight))
{
    setAlwaysOnTop(true);
    setAllowedPlacement(allowedPlacement);
    setLookAndFeel(&owner.getLookAndFeel());
    // A bubble is a visual echo of the control's own name; screen readers get the text from the control.
    setAccessible(false);
}

void HelpBubbleComponent::setText(const juce::String& newText)
{
    text = newText;
}

void HelpBubbleComponent::getContentSize(int& width, int& height)
{
    width = font.getStringWidth(text) + kTextMargin;
    height = static_cast<int>(font.getHeight() * kLineHeightFactor);
}

void HelpBubbleComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    g.setColour(owner.findColour(juce::TooltipWindow::textColourId, true));
    g.drawText(text, 0, 0, width, height, juce::Justification::centred, true);
}

HelpBubble::HelpBubble(juce::Component& helpedControl, int allowedPlacement)
    : control(helpedControl), placement(allowedPlacement)
{
}

HelpBubble::~HelpBubble()
{
    hideHelpBubble();
}

void HelpBubble::mouseEnteredForHelp(int delayMs)
{
    if (helpPopupEnabled)
        delay.startTimer(delayMs);
}

void HelpBubble::mouseExitedForHelp()
{
    if (helpPopupEnabled)
        hideHelpBubble();
}

void HelpBubble::hideHelpBubble()
{
    delay.stopTimer();
    helpPopup.reset();
}

void HelpBubble::showHelpBubble()
{
    delay.stopTimer();
    if (!helpPopupEnabled)
        return;

    helpPopup.reset(); // a new bubble always takes the control's look and feel of now
    helpPopup = std::make_unique<HelpBubbleComponent>(
        control, compact ? kCompactHelpFontHeight : kHelpFontHeight, placement);
    if (auto* parent = popupParent.getComponent())
        parent->addAndMakeVisible(*helpPopup);
    else
        helpPopup->addToDesktop(0);

    helpPopup->setText(helpText);
    helpPopup->setPosition(&control, kHelpDistance, kHelpArrowLength);
    helpPopup->setVisible(true);
    helpPopup->repaint();
}

void HelpBubble::Delay::timerCallback()
{
    owner.showHelpBubble();
}

} // namespace tessmark
