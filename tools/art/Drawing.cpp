/*
 * Shared drawing helpers for the art tool: blank software images, the caption font, measured and
 * centred text, engraved captions, shadows, glows and caption plates. Text centring goes through
 * textWidth, which lays the line out once and drops the kerning step after the last glyph, so
 * drawCentredText, drawEngravedText and drawCaptionPlate centre on the visible letters.
 * drawCentredText paints in whatever colour the caller set last, while drawEngravedText and
 * drawCaptionPlate set their own. innerShadow clips to the shape and casts a drop shadow from an
 * even-odd region that is everything around it.
 */
#include "Drawing.h"

#include "Palette.h"
#include "resources/Typefaces.h"

namespace tessmark::art
{

namespace
{
// Extra kerning as a fraction of the font height: at 20 px each glyph gets 0.1 * 20 = 2 px more,
// and textWidth takes one such step off the end.
constexpr float captionTracking = 0.1f;

// Lays the line out on a baseline at the origin, so a single move of all glyphs later places it
// absolutely.
juce::GlyphArrangement arrange(const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs;
}
} // namespace

juce::Image blankImage(int width, int height, bool withAlpha)
{
    // The image is created cleared, so an RGB image starts black and an ARGB one fully
    // transparent; the software type keeps rendering independent of any display.
    return juce::Image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true,
                       juce::SoftwareImageType());
}

juce::Font captionFont(float height)
{
    juce::Font font(resources::boldTypeface());
    font.setHeight(height);
    font.setExtraKerningFactor(captionTracking);
    return font;
}

float textWidth(const juce::String& text, const juce::Font& font)
{
    auto glyphs = arrange(text, font);
    if (glyphs.getNumGlyphs() == 0)
        return 0.0f;
    const auto& last = glyphs.getGlyph(glyphs.getNumGlyphs() - 1);
    // Right edge of the last glyph minus one kerning step; an empty string returns 0 above.
    return last.getLeft() + last.getBounds().getWidth() - font.getExtraKerningFactor() * font.getHeight();
}

void drawCentredText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                     juce::Rectangle<float> area)
{
    auto glyphs = arrange(text, font);
    const float width = textWidth(text, font);
    // Capitals are centred on their cap height, which is what the eye reads as the line.
    const float capHeight = font.getAscent() * 0.75f;
    const float x = area.getCentreX() - width * 0.5f;
    // The baseline sits half a cap height below the area's centre: centre 40 and ascent 20 give
    // cap height 15 and baseline 47.5.
    const float baseline = area.getCentreY() + capHeight * 0.5f;
    // A count of -1 moves every glyph; since they were laid out at 0, 0, the offset is the
    // absolute position.
    glyphs.moveRangeOfGlyphs(0, -1, x, baseline);
    glyphs.draw(g);
}

void drawEngravedText(juce::Graphics& g, const juce::String& text, const juce::Font& font,
                      juce::Rectangle<float> area, juce::Colour ink)
{
    g.setColour(palette::shadow.withAlpha(0.8f));
    // The shadow copy goes first and 1.5 px higher, so the ink copy covers it except along the top
    // edge.
    drawCentredText(g, text, font, area.translated(0.0f, -1.5f));
    g.setColour(ink);
    drawCentredText(g, text, font, area);
}

void dropShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                juce::Point<int> offset)
{
    juce::DropShadow(colour, radius, offset).drawForPath(g, shape);
}

void innerShadow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius,
                 juce::Point<int> offset)
{
    // Restores the clip when the function returns, so the caller's later drawing is not confined
    // to the shape.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(shape);
    juce::Path outside;
    // The outer rectangle reaches radius * 3 + 10 past the shape (28 px for radius 6), so the
    // blurred edge of the surrounding region never falls inside the clip.
    outside.addRectangle(shape.getBounds().expanded(static_cast<float>(radius * 3 + 10)));
    outside.addPath(shape);
    // Even-odd filling turns the added shape into a hole, leaving only the surround to cast the
    // shadow inward.
    outside.setUsingNonZeroWinding(false);
    juce::DropShadow(colour, radius, offset).drawForPath(g, outside);
}

void radialGlow(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    // Radial gradient from the centre to a point one radius to the right, fading to transparent at
    // that distance.
    juce::ColourGradient glow(colour, centre, colour.withAlpha(0.0f), centre.translated(radius, 0.0f), true);
    glow.addColour(0.35, colour.withMultipliedAlpha(0.45f));
    g.setGradientFill(glow);
    g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
}

void drawCaptionPlate(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& caption)
{
    // Inset so the 1.2 px outlines stay within the given bounds.
    const auto body = bounds.reduced(1.5f);
    juce::Path plate;
    plate.addRoundedRectangle(body, 6.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b413c), body.getX(), body.getY(),
                                           juce::Colour(0xff2f3430), body.getX(), body.getBottom(), false));
    g.fillPath(plate);
    // Lit from above: a light top edge and a dark bottom edge.
    g.setColour(palette::cream.withAlpha(0.16f));
    // The light line sits 0.75 px lower and slightly smaller, then the dark outline is drawn over
    // the body's edge.
    g.drawRoundedRectangle(body.translated(0.0f, 0.75f).reduced(0.5f), 6.0f, 1.2f);
    g.setColour(palette::shadow.withAlpha(0.7f));
    g.drawRoundedRectangle(body, 6.0f, 1.2f);

    // One size and spacing for every plate; only a name too long for it shrinks, never below what stays
    // readable at a third of the size.
    auto font = captionFont(24.0f);
    font.setExtraKerningFactor(0.06f);
    const float room = body.getWidth() - 10.0f;
    if (const float width = textWidth(caption, font); width > room)
        font.setHeight(juce::jmax(18.0f, font.getHeight() * room / width));
    g.setColour(palette::cream);
    drawCentredText(g, caption, font, body.translated(0.0f, 0.5f));
}

} // namespace tessmark::art
