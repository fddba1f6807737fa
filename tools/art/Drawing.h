#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tessmark::art
{

/** A fresh, fully transparent software image: the program never needs a display. */
juce::Image blankImage(int width, int height, bool withAlpha = true);

/** Inter Bold capitals with the wide letter spacing every caption uses. */
juce::Font captionFont(float height);

/** Draws one line of text centred in the area; extra letter spacing is not counted after the last glyph,
    so tracked capitals stay truly centred. */
void drawCentredText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Rectangle<float> area);

/** The width the line takes, without the spacing after its last glyph. */
float textWidth(const juce::String& text, const juce::Font& font);

/** A caption printed into the panel: cream ink with a faint dark edge above it. */
void drawEngravedText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Colour ink);

/** A soft shadow cast by the shape, outside it. */
void dropShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                juce::Point<int> offset);

/** A soft shadow inside the shape, as if it were sunk into the panel. */
void innerShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                 juce::Point<int> offset);

/** A glow around a point, fading from the colour to nothing at the radius. */
void radialGlow(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

/** The caption plate shared by the background's captions and the name plates: a slightly raised dark
    plate with rounded corners and the caption centred on it. */
void drawCaptionPlate(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption);

} // namespace tessmark::art
