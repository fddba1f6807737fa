/*
 * Renders one state of the HQ switch as an opaque image the size of the switch's box in the
 * layout. It first copies the background pixels under that box, then paints the lamp, the engraved
 * caption and the slide in that order, so each part's shadow falls on what was drawn before it.
 * The lamp and the slide read the same on flag: on lights the lamp, uncovers the flag and moves
 * the cap to the slot's right end. Every position is a fixed constant measured from the box's
 * top-left corner.
 */
#include "HqSwitch.h"

#include "Drawing.h"
#include "Palette.h"
#include "PanelLayout.h"

namespace tessmark::art
{

namespace
{
// In the image's own units (the switch's box in the layout).
const juce::Point<float> lampCentre{31.0f, 35.0f};
// Lens radius; the bezel adds 4 units all round and the glow reaches 2.4 times this, 28.8.
constexpr float lampRadius = 12.0f;
const juce::Rectangle<float> captionArea{50.0f, 17.0f, 58.0f, 36.0f};
// An 80-unit slot with a 42-unit cap leaves 38 units of travel, which is also the width the flag
// uses.
const juce::Rectangle<float> slot{112.0f, 18.0f, 80.0f, 34.0f};
constexpr float capWidth = 42.0f;

void drawLamp(juce::Graphics& g, bool on)
{
    // A 32-unit square centred on the lamp, holding the 24-unit lens with a 4-unit ring.
    const auto bezel =
        juce::Rectangle<float>(lampRadius * 2.0f + 8.0f, lampRadius * 2.0f + 8.0f).withCentre(lampCentre);
    juce::Path ring;
    ring.addEllipse(bezel);
    // Shadow before the fill, so the ring covers the part of its own shadow under it.
    dropShadow(g, ring, juce::Colour(0xaa000000), 4, {0, 2});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4d544d), 0.0f, bezel.getY(),
                                           juce::Colour(0xff1a1d1a), 0.0f, bezel.getBottom(), false));
    g.fillPath(ring);

    const auto lens = juce::Rectangle<float>(lampRadius * 2.0f, lampRadius * 2.0f).withCentre(lampCentre);
    if (on)
    {
        // The glow is painted before the lens, so it shows only as a halo around it.
        radialGlow(g, lampCentre, lampRadius * 2.4f, palette::accent.withAlpha(0.6f));
        // Radial gradient from the hot colour at the centre to the accent at the lens edge.
        g.setGradientFill(juce::ColourGradient(palette::accentHot, lampCentre, palette::accent,
                                               lampCentre.translated(lampRadius, 0.0f), true));
    }
    else
    {
        // Off, the gradient's bright point sits up and left of centre, by -3, -4.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4a3a22), lampCentre.translated(-3.0f, -4.0f),
                                               palette::lampOff, lampCentre.translated(lampRadius, 0.0f),
                                               true));
    }
    g.fillEllipse(lens);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.5f : 0.18f));
    // A small highlight up and left of centre, stronger when lit.
    g.fillEllipse(juce::Rectangle<float>(7.0f, 4.5f).withCentre(lampCentre.translated(-3.0f, -5.0f)));
}

/** The slide: a dark slot with a cap that rests left when off and moves right when on, uncovering a lit
    flag; the position tells the state apart without the colour. */
void drawSlide(juce::Graphics& g, bool on)
{
    juce::Path bezel;
    // Corner radius of half the height plus 4 gives fully rounded ends: 42 high, radius 21.
    bezel.addRoundedRectangle(slot.expanded(4.0f), slot.getHeight() * 0.5f + 4.0f);
    dropShadow(g, bezel, juce::Colour(0x99000000), 5, {0, 2});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff454b45), 0.0f, slot.getY() - 4.0f,
                                           juce::Colour(0xff1e211e), 0.0f, slot.getBottom() + 4.0f, false));
    g.fillPath(bezel);

    juce::Path slotPath;
    slotPath.addRoundedRectangle(slot, slot.getHeight() * 0.5f);
    g.setColour(juce::Colour(0xff141614));
    g.fillPath(slotPath);
    innerShadow(g, slotPath, juce::Colours::black, 6, {0, 2});

    // Off, the cap spans x 112 to 154; on, the left 38 units are trimmed and it spans 150 to 192.
    const auto capArea = on ? slot.withTrimmedLeft(slot.getWidth() - capWidth) : slot.withWidth(capWidth);
    if (on)
    {
        // The flag fills the uncovered left part: 112, 18, 38 x 34 reduced by 9 and 10 gives 121,
        // 28, 20 x 14, clear of the cap.
        const auto flag = slot.withWidth(slot.getWidth() - capWidth).reduced(9.0f, 10.0f);
        radialGlow(g, flag.getCentre(), 22.0f, palette::accent.withAlpha(0.35f));
        g.setColour(palette::accent);
        g.fillRoundedRectangle(flag, 3.0f);
    }

    // Inset by 3, so off the cap is 115, 21, 36 x 28.
    const auto cap = capArea.reduced(3.0f);
    juce::Path capPath;
    capPath.addRoundedRectangle(cap, cap.getHeight() * 0.5f);
    dropShadow(g, capPath, juce::Colour(0xcc000000), 5, {0, 3});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5e655e), 0.0f, cap.getY(),
                                           juce::Colour(0xff2a2e2a), 0.0f, cap.getBottom(), false));
    g.fillPath(capPath);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(capPath, juce::PathStrokeType(1.2f));
    // Grip lines, upright, across the direction it slides.
    for (int i = -1; i <= 1; ++i)
    {
        // Three grips 7 units apart, centred on the cap.
        const float x = cap.getCentreX() + static_cast<float>(i) * 7.0f;
        g.setColour(juce::Colours::black.withAlpha(0.55f));
        // Each grip is a dark line with a light line just right of it, inset 8 top and bottom: 12
        // high on a 28-high cap.
        g.fillRect(juce::Rectangle<float>(x - 1.5f, cap.getY() + 8.0f, 2.0f, cap.getHeight() - 16.0f));
        g.setColour(palette::cream.withAlpha(0.2f));
        g.fillRect(juce::Rectangle<float>(x + 0.5f, cap.getY() + 8.0f, 1.5f, cap.getHeight() - 16.0f));
    }
}
} // namespace

juce::Image drawHqSwitch(const juce::Image& background, bool on)
{
    const auto place = layout::hqSwitch;
    auto image = blankImage(place.getWidth(), place.getHeight(), false);
    juce::Graphics g(image);
    // Assumes the background is the whole panel in layout coordinates, so clipping to the switch's
    // box and drawing at 0, 0 lines the copy up with the image's units.
    g.drawImageAt(background.getClippedImage(place), 0, 0);

    drawLamp(g, on);
    drawEngravedText(g, "HQ", captionFont(28.0f), captionArea, palette::cream);
    drawSlide(g, on);
    return image;
}

} // namespace tessmark::art
