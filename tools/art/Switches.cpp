/*
 * Draws a panel switch as a lamp above a slide toggle, with an engraved caption below, over the
 * piece of background cut from the switch's place. drawSwitch paints the background piece, then
 * the lamp, the toggle and the caption, in that order. The on flag changes the lamp's fill and
 * glow, where the cap sits, and whether the lit flag shows.
 */
#include "Switches.h"

#include "Drawing.h"
#include "Palette.h"
#include "PanelLayout.h"

namespace tessmark::art
{

namespace
{
// Geometry in the image's own pixels. The lamp centre is at (71, 38), the slot spans x 41 to 101
// and y 74 to 182, and the caption band spans y 188 to 222, all inside the 228 height.
constexpr float w = layout::switchWidth;
const juce::Point<float> lampCentre{w * 0.5f, 38.0f};
constexpr float lampRadius = 16.0f;
const juce::Rectangle<float> slot{w * 0.5f - 30.0f, 74.0f, 60.0f, 108.0f};
const juce::Rectangle<float> captionArea{0.0f, 188.0f, w, 34.0f};

void drawLamp(juce::Graphics& g, bool on)
{
    // The bezel ring is 10 wider than the lens, a 42 x 42 circle, so 5 pixels of it show around
    // the 32 x 32 lens.
    const auto bezel =
        juce::Rectangle<float>(lampRadius * 2.0f + 10.0f, lampRadius * 2.0f + 10.0f).withCentre(lampCentre);
    juce::Path ring;
    ring.addEllipse(bezel);
    dropShadow(g, ring, juce::Colour(0xaa000000), 6, {0, 2});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4d544d), 0.0f, bezel.getY(),
                                           juce::Colour(0xff1a1d1a), 0.0f, bezel.getBottom(), false));
    g.fillPath(ring);

    const auto lens = juce::Rectangle<float>(lampRadius * 2.0f, lampRadius * 2.0f).withCentre(lampCentre);
    // When on, a glow of radius 16 x 2.3 = 36.8 spreads past the bezel, and the lens runs from the
    // hot colour at its centre to the accent at its rim. When off, the dark gradient is centred up
    // and to the left.
    if (on)
    {
        radialGlow(g, lampCentre, lampRadius * 2.3f, palette::accent.withAlpha(0.6f));
        juce::ColourGradient hot(palette::accentHot, lampCentre, palette::accent,
                                 lampCentre.translated(lampRadius, 0.0f), true);
        g.setGradientFill(hot);
    }
    else
    {
        juce::ColourGradient cold(juce::Colour(0xff4a3a22), lampCentre.translated(-4.0f, -5.0f),
                                  palette::lampOff, lampCentre.translated(lampRadius, 0.0f), true);
        g.setGradientFill(cold);
    }
    g.fillEllipse(lens);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.5f : 0.18f));
    g.fillEllipse(juce::Rectangle<float>(10.0f, 6.0f).withCentre(lampCentre.translated(-4.0f, -7.0f)));
}

void drawToggle(juce::Graphics& g, bool on)
{
    // A bezel around the slot, lit from above.
    juce::Path bezel;
    bezel.addRoundedRectangle(slot.expanded(5.0f), 16.0f);
    dropShadow(g, bezel, juce::Colour(0x99000000), 6, {0, 3});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff454b45), 0.0f, slot.getY() - 5.0f,
                                           juce::Colour(0xff1e211e), 0.0f, slot.getBottom() + 5.0f, false));
    g.fillPath(bezel);

    juce::Path slotPath;
    slotPath.addRoundedRectangle(slot, 12.0f);
    g.setColour(juce::Colour(0xff141614));
    g.fillPath(slotPath);
    innerShadow(g, slotPath, juce::Colours::black, 8, {0, 3});
    g.setColour(palette::cream.withAlpha(0.12f));
    // A faint cream outline shifted 1.5 down catches the slot's lower lip.
    g.strokePath(slotPath, juce::PathStrokeType(1.5f), juce::AffineTransform::translation(0.0f, 1.5f));

    // Slid up, the cap uncovers a lit flag in the slot; slid down, only the dark slot shows.
    if (on)
    {
        // Trimming 108 x 0.5 + 14 = 68 from the top leaves y 142 to 182, and reducing that gives
        // 36 x 20 at y 152 to 172. The flag is drawn before the cap, and only when on, because the
        // off cap at y 123 to 177 would cover it.
        const auto flag = slot.withTrimmedTop(slot.getHeight() * 0.5f + 14.0f).reduced(12.0f, 10.0f);
        radialGlow(g, flag.getCentre(), 30.0f, palette::accent.withAlpha(0.35f));
        g.setColour(palette::accent);
        g.fillRoundedRectangle(flag, 4.0f);
    }

    // The cap slides to the top when on and rests at the bottom when off.
    const float capHeight = 54.0f;
    // Either position leaves 5 pixels between the cap and the end of the slot. When on, the centre
    // is 74 + 5 + 27 = 106; when off, it is 182 - 5 - 27 = 150.
    const auto cap = juce::Rectangle<float>(slot.getWidth() - 10.0f, capHeight)
                         .withCentre({slot.getCentreX(), on ? slot.getY() + 5.0f + capHeight * 0.5f
                                                            : slot.getBottom() - 5.0f - capHeight * 0.5f});
    juce::Path capPath;
    capPath.addRoundedRectangle(cap, 8.0f);
    dropShadow(g, capPath, juce::Colour(0xcc000000), 8, {0, 4});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a615a), 0.0f, cap.getY(),
                                           juce::Colour(0xff2a2e2a), 0.0f, cap.getBottom(), false));
    g.fillPath(capPath);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(capPath, juce::PathStrokeType(1.2f));
    // Grip lines across the cap.
    for (int i = -1; i <= 1; ++i)
    {
        // Three grooves 9 apart, each a dark line with a lighter one just below it.
        const float y = cap.getCentreY() + static_cast<float>(i) * 9.0f;
        g.setColour(juce::Colours::black.withAlpha(0.55f));
        g.fillRect(juce::Rectangle<float>(cap.getX() + 12.0f, y - 1.5f, cap.getWidth() - 24.0f, 2.0f));
        g.setColour(palette::cream.withAlpha(0.18f));
        g.fillRect(juce::Rectangle<float>(cap.getX() + 12.0f, y + 0.5f, cap.getWidth() - 24.0f, 1.5f));
    }
}
} // namespace

juce::Image drawSwitch(const juce::Image& background, int index, const juce::String& caption, bool on)
{
    auto image = blankImage(layout::switchWidth, layout::switchHeight, false);
    juce::Graphics g(image);
    const juce::Rectangle<int> place(layout::switchX[static_cast<size_t>(index)], layout::switchY,
                                     layout::switchWidth, layout::switchHeight);
    // The background piece fills the image before anything is drawn on it. index selects the x
    // from layout::switchX, so it must be 0, 1 or 2.
    g.drawImageAt(background.getClippedImage(place), 0, 0);

    drawLamp(g, on);
    drawToggle(g, on);
    drawEngravedText(g, caption, captionFont(26.0f), captionArea, palette::cream);
    return image;
}

} // namespace tessmark::art
