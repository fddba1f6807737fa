/*
 * Renders the knob filmstrip: knobFrames frames of knobWidth by knobHeight stacked top to bottom
 * in one transparent image, frame n showing the value n / (knobFrames - 1). drawFrame paints each
 * frame in its own coordinates, after the strip loop moves the origin to the frame's top and clips
 * to it so shadows and glows stay inside. Angles are degrees clockwise from 12 o'clock, converted
 * to radians for JUCE's arc and circumference calls.
 */
#include "KnobStrip.h"

#include "Drawing.h"
#include "Palette.h"
#include "PanelLayout.h"

namespace tessmark::art
{

namespace
{
// The travel runs from 7 o'clock to 5 o'clock through 12, as the background's scale marks it.
constexpr float startAngle = -135.0f;
constexpr float sweep = 270.0f;
// The value ring sits outside the 34-unit cap, so the cap never covers it.
constexpr float arcRadius = 44.0f;
constexpr float arcWidth = 7.0f;
constexpr float capRadius = 34.0f;

juce::Path arc(juce::Point<float> centre, float fromDegrees, float toDegrees)
{
    juce::Path path;
    path.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, juce::degreesToRadians(fromDegrees),
                       juce::degreesToRadians(toDegrees), true);
    return path;
}

void drawFrame(juce::Graphics& g, float value)
{
    const juce::Point<float> c(layout::knobWidth * 0.5f, layout::knobHeight * 0.5f);
    // Value 0 gives -135, 0.5 gives 0 (12 o'clock), 1 gives 135.
    const float angle = startAngle + sweep * value;

    // The groove the value arc runs in.
    g.setColour(juce::Colour(0xff161917));
    // The groove is 2 units wider than the lit arc and has rounded ends, so it frames the arc
    // along its whole sweep.
    g.strokePath(
        arc(c, startAngle, startAngle + sweep),
        juce::PathStrokeType(arcWidth + 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // At 0 the lit arc would have no length, so the first frame shows only the groove.
    if (value > 0.0f)
    {
        const auto lit = arc(c, startAngle, angle);
        g.setColour(palette::accent.withAlpha(0.25f));
        // A wider faint stroke under the solid one makes a halo; butt ends stop the light exactly
        // at the pointer's angle.
        g.strokePath(lit, juce::PathStrokeType(arcWidth + 5.0f, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::butt));
        g.setColour(palette::accent);
        g.strokePath(
            lit, juce::PathStrokeType(arcWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // The cap: a dark machined body lit from the upper left, with its shadow.
    juce::Path cap;
    cap.addEllipse(juce::Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(c));
    // Shadow before the body, so the body covers its inner part.
    dropShadow(g, cap, juce::Colour(0xcc000000), 8, {0, 4});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff50574f), c.x - capRadius, c.y - capRadius,
                                           juce::Colour(0xff1b1e1b), c.x + capRadius * 0.7f, c.y + capRadius,
                                           false));
    g.fillPath(cap);
    // A face 5 units inside the rim, shaded dark at the top and light at the bottom, the reverse
    // of the body's gradient.
    const float face = capRadius - 5.0f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2e2a), c.x, c.y - face,
                                           juce::Colour(0xff3d433d), c.x, c.y + face, false));
    g.fillEllipse(juce::Rectangle<float>(face * 2.0f, face * 2.0f).withCentre(c));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(juce::Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(c), 1.2f);
    // The rim catches the light along its upper left edge.
    juce::Path rim;
    rim.addCentredArc(c.x, c.y, capRadius - 1.5f, capRadius - 1.5f, 0.0f, juce::degreesToRadians(-100.0f),
                      juce::degreesToRadians(10.0f), true);
    g.setColour(juce::Colours::white.withAlpha(0.14f));
    g.strokePath(rim,
                 juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The pointer.
    const auto inner = c.getPointOnCircumference(12.0f, juce::degreesToRadians(angle));
    // The pointer runs from radius 12 to 30 along the value angle.
    const auto outer = c.getPointOnCircumference(capRadius - 4.0f, juce::degreesToRadians(angle));
    g.setColour(palette::cream);
    g.drawLine({inner, outer}, 5.0f);
}
} // namespace

juce::Image drawKnobStrip()
{
    // One column of frames, knobHeight * knobFrames high.
    auto strip = blankImage(layout::knobWidth, layout::knobHeight * layout::knobFrames);
    juce::Graphics g(strip);
    for (int frame = 0; frame < layout::knobFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState state(g);
        // The clip is set in strip coordinates before the origin moves, confining each frame's
        // drawing to its own band.
        g.reduceClipRegion(0, frame * layout::knobHeight, layout::knobWidth, layout::knobHeight);
        g.setOrigin(0, frame * layout::knobHeight);
        // Spreads the values evenly from 0 in the first frame to 1 in the last.
        drawFrame(g, static_cast<float>(frame) / (layout::knobFrames - 1));
    }
    return strip;
}

} // namespace tessmark::art
