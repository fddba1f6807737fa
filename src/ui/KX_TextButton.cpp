/*
 * Draws the editor's text buttons through a per-button look and feel and gives them hover help and
 * a screen-reader name. The look and feel changes the button colour's saturation by focus, scales
 * its alpha by the enabled state and draws a slightly inset capsule. Text is drawn in the on or
 * off colour set by the constructor, and the bubble frame comes from lookandfeel::drawBubbleBox.
 * Mouse enter and exit fill and clear the owner's help label and start or cancel the HelpBubble
 * delay before the base class runs.
 */
#include "ui/KX_TextButton.h"

#include "ui/LookAndFeelDrawing.h"

namespace tessmark
{
namespace
{
constexpr float kFocusedSaturation = 1.3f;
constexpr float kUnfocusedSaturation = 0.9f;
constexpr float kEnabledAlpha = 0.9f;
constexpr float kDisabledAlpha = 0.5f;
constexpr float kDownContrast = 0.2f;
constexpr float kHighlightContrast = 0.1f;
constexpr float kCapsuleInsetFactor = 0.45f;
constexpr float kCapsuleInsetMax = 15.0f;
constexpr float kCapsuleInsetScale = 0.1f;
constexpr float kDisabledTextAlpha = 0.5f;
constexpr float kTextAreaFactor = 0.98f;

// Scales the alpha channel, rounds it and caps it at 255. For example, alpha 200 times 0.9 gives
// 180.
juce::Colour withAlphaTimes(juce::Colour c, float factor)
{
    return c.withAlpha(static_cast<juce::uint8>(juce::jmin(255, juce::roundToInt(c.getAlpha() * factor))));
}

/** JUCE's own button handler names a button by its text, which here is an icon glyph. */
class TextButtonAccessibility : public juce::AccessibilityHandler
{
public:
    explicit TextButtonAccessibility(KX_TextButton& b)
        : juce::AccessibilityHandler(b, juce::AccessibilityRole::button,
                                     juce::AccessibilityActions().addAction(
                                         juce::AccessibilityActionType::press, [&b] { b.triggerClick(); })),
          button(b)
    {
    }

    // Name order: explicit title, then help text, then the button text.
    juce::String getTitle() const override
    {
        if (button.getTitle().isNotEmpty())
            return button.getTitle();
        if (button.helpText.isNotEmpty())
            return button.helpText;
        return button.getButtonText();
    }

    juce::String getHelp() const override { return button.getTooltip(); }

private:
    KX_TextButton& button;
};
} // namespace

KX_TextButton::KX_TextButtonLAF::KX_TextButtonLAF()
{
    // Defaults only; the KX_TextButton constructor replaces both text colours.
    setColour(juce::TextButton::buttonColourId, juce::Colour(0x00000000));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0x00000000));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xff008000));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xffff0000));
}

void KX_TextButton::KX_TextButtonLAF::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                           const juce::Colour& backgroundColour,
                                                           bool isHighlighted, bool isDown)
{
    auto c = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? kFocusedSaturation
                                                                                     : kUnfocusedSaturation);
    c = withAlphaTimes(c, button.isEnabled() ? kEnabledAlpha : kDisabledAlpha);
    // Pressing contrasts more strongly (0.2) than hovering (0.1).
    if (isDown || isHighlighted)
        c = c.contrasting(isDown ? kDownContrast : kHighlightContrast);

    const auto w = static_cast<float>(button.getWidth() - 1);
    const auto h = static_cast<float>(button.getHeight() - 1);
    // A button one pixel wide or high, or smaller, draws no capsule.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The inset grows with the shorter side but stops at 1.5 px. For example, a 99 by 29 area
    // gives 29 × 0.45 = 13.05, which is under 15, and × 0.1 gives 1.305.
    const auto t = juce::jmin(juce::jmin(w, h) * kCapsuleInsetFactor, kCapsuleInsetMax) * kCapsuleInsetScale;
    g.setColour(c);
    // The corner size h is limited by JUCE to half the shorter side, so both ends come out fully
    // round.
    g.fillRoundedRectangle(0.5f * t + 0.5f, 0.5f * t + 0.5f, w - t, h - t, h);
}

juce::Font KX_TextButton::KX_TextButtonLAF::getTextButtonFont(juce::TextButton&, int)
{
    return font;
}

void KX_TextButton::KX_TextButtonLAF::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const auto colour = button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                                  : juce::TextButton::textColourOffId);
    g.setColour(withAlphaTimes(colour, button.isEnabled() ? 1.0f : kDisabledTextAlpha));
    // The text box is 98% of the button. For example, width 100 gives 98 pixels, so the centred
    // text sits a pixel left of centre.
    g.drawText(button.getButtonText(), 0, 0, static_cast<int>(kTextAreaFactor * button.getWidth()),
               static_cast<int>(kTextAreaFactor * button.getHeight()), juce::Justification::centred, true);
}

void KX_TextButton::KX_TextButtonLAF::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble,
                                                 const juce::Point<float>&,
                                                 const juce::Rectangle<float>& body)
{
    lookandfeel::drawBubbleBox(g, bubble, body);
}

KX_TextButton::KX_TextButton(juce::Colour textColourOff, juce::Colour textColourOn)
    : HelpBubble(*this, juce::BubbleComponent::below)
{
    helpText.clear();
    laf.setColour(juce::TextButton::textColourOnId, textColourOn);
    laf.setColour(juce::TextButton::textColourOffId, textColourOff);
    // Each button owns its look and feel, so colours set here affect only this button.
    setLookAndFeel(&laf);
}

KX_TextButton::~KX_TextButton()
{
    // setLookAndFeel(nullptr) must come before the member laf is destroyed after this body.
    hideHelpBubble(); // the bubble draws with laf
    setLookAndFeel(nullptr);
}

void KX_TextButton::mouseEnter(const juce::MouseEvent& e)
{
    // The label updates at once, while the bubble waits for the delay.
    if (helpLabel != nullptr)
        helpLabel->setText(helpText, juce::dontSendNotification);
    mouseEnteredForHelp();
    juce::TextButton::mouseEnter(e); // the hover highlight shows at once
}

void KX_TextButton::mouseExit(const juce::MouseEvent& e)
{
    if (helpLabel != nullptr)
        helpLabel->setText({}, juce::dontSendNotification);
    mouseExitedForHelp();
    juce::TextButton::mouseExit(e);
}

std::unique_ptr<juce::AccessibilityHandler> KX_TextButton::createAccessibilityHandler()
{
    return std::make_unique<TextButtonAccessibility>(*this);
}

} // namespace tessmark
