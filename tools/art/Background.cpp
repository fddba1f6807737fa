#include "Background.h"

#include "Drawing.h"
#include "Palette.h"
#include "PanelLayout.h"
#include "resources/Typefaces.h"

#include <cmath>

namespace tessmark::art
{

namespace
{
constexpr float topBarHeight = 82.0f;

juce::Rectangle<float> toFloat(juce::Rectangle<int> r)
{
    return r.toFloat();
}

void drawPanel(juce::Graphics& g)
{
    g.setGradientFill(juce::ColourGradient(palette::panelTop, 0.0f, topBarHeight, palette::panelBottom, 0.0f,
                                           static_cast<float>(layout::height), false));
    g.fillAll();
}

/** The cream bar that carries the logo, the preset bar and the news bell, which the window draws in its
    dark ink. */
void drawTopBar(juce::Graphics& g)
{
    const juce::Rectangle<float> bar(0.0f, 0.0f, static_cast<float>(layout::width), topBarHeight);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffefe8d6), 0.0f, 0.0f, palette::creamDeep, 0.0f,
                                           topBarHeight, false));
    g.fillRect(bar);

    // The bar's lower edge casts a short shadow onto the panel.
    g.setGradientFill(juce::ColourGradient(palette::shadow.withAlpha(0.55f), 0.0f, topBarHeight,
                                           palette::shadow.withAlpha(0.0f), 0.0f, topBarHeight + 14.0f,
                                           false));
    g.fillRect(0.0f, topBarHeight, bar.getWidth(), 14.0f);
    g.setColour(juce::Colour(0xffa89f88));
    g.fillRect(0.0f, topBarHeight - 2.0f, bar.getWidth(), 2.0f);

    // The preset name sits in a sunken field.
    juce::Path field;
    const auto fieldArea = toFloat(layout::presetMenu).reduced(2.0f, 4.0f);
    field.addRoundedRectangle(fieldArea, 9.0f);
    g.setColour(juce::Colour(0xfff7f3e8));
    g.fillPath(field);
    innerShadow(g, field, juce::Colour(0x66000000), 6, {0, 2});
    g.setColour(juce::Colour(0xffb8ae95));
    g.strokePath(field, juce::PathStrokeType(1.5f));

    // Each preset-bar glyph gets a shallow key cap.
    for (int x : layout::presetButtonX)
    {
        const auto key =
            juce::Rectangle<float>(static_cast<float>(x), 14.0f, 54.0f, 54.0f).reduced(5.0f, 6.0f);
        juce::Path cap;
        cap.addRoundedRectangle(key, 9.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4efe2), 0.0f, key.getY(),
                                               juce::Colour(0xffddd3bb), 0.0f, key.getBottom(), false));
        g.fillPath(cap);
        g.setColour(juce::Colour(0xffb8ae95));
        g.strokePath(cap, juce::PathStrokeType(1.5f));
    }

    const auto font = captionFont(17.0f);
    g.setColour(palette::ink.withAlpha(0.55f));
    drawCentredText(g, "STEREO REVERB", font, {1100.0f, 24.0f, 176.0f, 34.0f});
}

/** A section sunk into the panel. */
void drawRecess(juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    juce::Path recess;
    recess.addRoundedRectangle(area, corner);
    g.setColour(palette::recess);
    g.fillPath(recess);
    innerShadow(g, recess, juce::Colour(0x99000000), 10, {0, 3});
    g.setColour(palette::cream.withAlpha(0.07f));
    g.strokePath(recess, juce::PathStrokeType(1.5f), juce::AffineTransform::translation(0.0f, 1.5f));
}

void drawAlgorithmSection(juce::Graphics& g)
{
    drawRecess(g, {24.0f, 196.0f, 468.0f, 410.0f}, 16.0f);

    // The display window behind the algorithm label, its menu and the value readout.
    const auto window = toFloat(layout::algoLabel.getUnion(layout::paramLabel)).expanded(16.0f, 12.0f);
    juce::Path glass;
    glass.addRoundedRectangle(window, 10.0f);
    g.setColour(palette::display);
    g.fillPath(glass);
    innerShadow(g, glass, juce::Colour(0xff000000), 12, {0, 4});
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.05f), 0.0f, window.getY(),
                                           juce::Colours::white.withAlpha(0.0f), 0.0f, window.getCentreY(),
                                           false));
    g.fillPath(glass);
    g.setColour(juce::Colour(0xff4a514b));
    g.strokePath(glass, juce::PathStrokeType(2.0f));

    // The version line is written in the window's dark ink, so it gets a cream strip.
    const auto strip = toFloat(layout::versionLabel).reduced(8.0f, 3.0f);
    juce::Path label;
    label.addRoundedRectangle(strip, 6.0f);
    g.setColour(palette::creamDeep);
    g.fillPath(label);
    g.setColour(palette::shadow.withAlpha(0.6f));
    g.strokePath(label, juce::PathStrokeType(1.2f));
}

/** Dots around a knob that mark its travel: bigger at both ends and at the centre. */
void drawKnobScale(juce::Graphics& g, juce::Point<float> centre)
{
    constexpr int dots = 11;
    constexpr float radius = 55.0f;
    for (int i = 0; i < dots; ++i)
    {
        const float angle = juce::degreesToRadians(-135.0f + 270.0f * static_cast<float>(i) / (dots - 1));
        const auto p = centre.getPointOnCircumference(radius, angle);
        const bool major = i == 0 || i == dots - 1 || i == dots / 2;
        const float size = major ? 5.0f : 3.5f;
        g.setColour(palette::cream.withAlpha(major ? 0.7f : 0.45f));
        g.fillEllipse(juce::Rectangle<float>(size, size).withCentre(p));
    }
}

void drawKnobField(juce::Graphics& g)
{
    drawRecess(g, {572.0f, 196.0f, 716.0f, 410.0f}, 16.0f);
    for (const auto& knob : layout::knobs)
    {
        const auto frame =
            juce::Rectangle<int>(knob.origin.x, knob.origin.y, layout::knobWidth, layout::knobHeight);
        drawKnobScale(g, frame.toFloat().getCentre());
        if (knob.caption != nullptr)
            drawCaptionPlate(g, layout::captionPlateFor(knob.origin).toFloat(), knob.caption);
    }
}

void drawSwitchRow(juce::Graphics& g)
{
    drawRecess(g, {24.0f, 632.0f, 1264.0f, 252.0f}, 16.0f);
}

} // namespace

juce::Image drawBackground()
{
    auto image = blankImage(layout::width, layout::height, false);
    juce::Graphics g(image);
    drawPanel(g);
    drawAlgorithmSection(g);
    drawKnobField(g);
    drawSwitchRow(g);
    drawTopBar(g);
    return image;
}

} // namespace tessmark::art
