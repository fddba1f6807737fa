#include "Background.h"

#include "Drawing.h"
#include "Palette.h"
#include "PanelLayout.h"

#include <cmath>

namespace tessmark::art
{

namespace
{
constexpr float topBarHeight = 82.0f;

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
    const auto fieldArea = layout::presetMenu.toFloat().reduced(2.0f, 4.0f);
    field.addRoundedRectangle(fieldArea, 9.0f);
    g.setColour(juce::Colour(0xfff7f3e8));
    g.fillPath(field);
    innerShadow(g, field, juce::Colour(0x66000000), 6, {0, 2});
    g.setColour(juce::Colour(0xffb8ae95));
    g.strokePath(field, juce::PathStrokeType(1.5f));

    // Each preset-bar glyph gets a shallow key cap.
    for (int x : layout::presetButtonX)
    {
        const auto key = juce::Rectangle<int>(x, layout::presetMenu.getY(), layout::presetButtonSize,
                                              layout::presetButtonSize)
                             .toFloat()
                             .reduced(5.0f, 6.0f);
        juce::Path cap;
        cap.addRoundedRectangle(key, 9.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4efe2), 0.0f, key.getY(),
                                               juce::Colour(0xffddd3bb), 0.0f, key.getBottom(), false));
        g.fillPath(cap);
        g.setColour(juce::Colour(0xffb8ae95));
        g.strokePath(cap, juce::PathStrokeType(1.5f));
    }

    // The maker's name, printed at the bar's free right end.
    g.setColour(palette::ink.withAlpha(0.6f));
    const auto rightEnd = juce::Rectangle<int>(layout::newsBell.getRight(), layout::presetMenu.getY(),
                                               layout::width - 24 - layout::newsBell.getRight(),
                                               layout::presetMenu.getHeight());
    drawCentredText(g, "TESSMARK", captionFont(20.0f), rightEnd.toFloat());
}

/** A tray sunk into the panel; trays run off the window's edges, so only their inner edges show. */
void drawTray(juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path tray;
    tray.addRoundedRectangle(area, 18.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff252a26), 0.0f, area.getY(),
                                           juce::Colour(0xff1f2320), 0.0f,
                                           juce::jmin(area.getBottom(), 896.0f), false));
    g.fillPath(tray);
    innerShadow(g, tray, juce::Colour(0xcc000000), 14, {0, 5});
    g.setColour(palette::cream.withAlpha(0.09f));
    g.strokePath(tray, juce::PathStrokeType(1.5f), juce::AffineTransform::translation(0.0f, 1.5f));
}

/** A group's title, engraved, with a fine rule running on to the group's right edge. */
void drawGroupTitle(juce::Graphics& g, juce::Point<float> at, float right, const juce::String& title)
{
    const auto font = captionFont(21.0f);
    const float width = textWidth(title, font);
    const juce::Rectangle<float> line(at.x, at.y, width, 26.0f);
    drawEngravedText(g, title, font, line, palette::cream.withAlpha(0.62f));
    const float ruleX = line.getRight() + 14.0f;
    const float ruleY = line.getCentreY();
    g.setColour(palette::shadow.withAlpha(0.7f));
    g.fillRect(juce::Rectangle<float>(ruleX, ruleY - 1.5f, right - ruleX, 1.5f));
    g.setColour(palette::cream.withAlpha(0.22f));
    g.fillRect(juce::Rectangle<float>(ruleX, ruleY, right - ruleX, 1.5f));
}

// The panel's three groups: the algorithm column on the left, the knob field on the right, the switch
// row across the bottom.
constexpr float titleY = 118.0f;
const juce::Rectangle<float> algorithmTray{-40.0f, 98.0f, 556.0f, 512.0f};
const juce::Rectangle<float> knobTray{552.0f, 98.0f, 800.0f, 512.0f};
const juce::Rectangle<float> switchTray{-40.0f, 628.0f, 1380.0f, 320.0f};

void drawAlgorithmGroup(juce::Graphics& g)
{
    drawGroupTitle(g, {42.0f, titleY}, 474.0f, "ALGORITHM");

    // Recessed display windows: one behind the algorithm label, its menu and the value readout, one
    // under the version label for the decay display, which the editor draws live.
    const auto drawWindow = [&g](juce::Rectangle<float> window)
    {
        juce::Path glass;
        glass.addRoundedRectangle(window, 10.0f);
        dropShadow(g, glass, juce::Colour(0x40ffffff), 2, {0, 2});
        g.setColour(palette::display);
        g.fillPath(glass);
        innerShadow(g, glass, juce::Colour(0xff000000), 12, {0, 4});
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.06f), 0.0f, window.getY(),
                                               juce::Colours::white.withAlpha(0.0f), 0.0f,
                                               window.getCentreY(), false));
        g.fillPath(glass);
        g.setColour(juce::Colour(0xff090a09));
        g.strokePath(glass, juce::PathStrokeType(2.0f));
    };
    drawWindow(layout::algoLabel.getUnion(layout::paramLabel).toFloat().expanded(16.0f, 12.0f));
    drawWindow(layout::decayDisplay.toFloat());

    // The version line is written in the window's dark ink, so it gets a cream label of its own.
    const auto strip = layout::versionLabel.toFloat().reduced(10.0f, 3.0f);
    juce::Path label;
    label.addRoundedRectangle(strip, 5.0f);
    dropShadow(g, label, juce::Colour(0x99000000), 4, {0, 2});
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe4dbc4), 0.0f, strip.getY(), palette::creamDeep,
                                           0.0f, strip.getBottom(), false));
    g.fillPath(label);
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
        const float size = major ? 5.5f : 4.0f;
        g.setColour(palette::cream.withAlpha(major ? 0.75f : 0.45f));
        g.fillEllipse(juce::Rectangle<float>(size, size).withCentre(p));
    }
}

void drawKnobGroup(juce::Graphics& g)
{
    drawGroupTitle(g, {594.0f, titleY}, 1281.0f, "REVERB");
    for (const auto& knob : layout::knobs)
    {
        const auto frame =
            juce::Rectangle<int>(knob.origin.x, knob.origin.y, layout::knobWidth, layout::knobHeight);
        drawKnobScale(g, frame.toFloat().getCentre());
        if (knob.caption != nullptr)
            drawCaptionPlate(g, layout::captionPlateFor(knob.origin).toFloat(), knob.caption);
    }
}

void drawTrays(juce::Graphics& g)
{
    for (const auto& tray : {algorithmTray, knobTray, switchTray})
        drawTray(g, tray);
}

} // namespace

juce::Image drawBackground()
{
    auto image = blankImage(layout::width, layout::height, false);
    juce::Graphics g(image);
    drawPanel(g);
    drawTrays(g);
    drawAlgorithmGroup(g);
    drawKnobGroup(g);
    drawTopBar(g);
    return image;
}

} // namespace tessmark::art
