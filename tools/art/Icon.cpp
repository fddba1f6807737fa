/*
 * Builds the application icon from one list of filled shapes in a 256-unit square and exports it
 * either as SVG text or as a raster image of any size. Both outputs fill the rounded tile with the
 * panel's vertical gradient, then the shapes from shapesOnTile back to front: the full track arc,
 * the lit value arc, the cap disc and the letter. Arcs are stroked into outlines, so every shape
 * is a plain filled path the two outputs share. SVG path data comes from svgPathData.
 */
#include "Icon.h"

#include "Drawing.h"
#include "Logo.h"
#include "Palette.h"
#include "resources/Typefaces.h"

#include <vector>

namespace tessmark::art
{

namespace
{
// Geometry in the icon's 256-unit square, in the knob's language: a 270-degree sweep from 7 to 5 o'clock,
// lit from its start to about 2 o'clock.
struct IconGeometry
{
    float size = 256.0f;
    float tileInset = 12.0f;
    float tileCorner = 46.0f;
    float arcRadius = 82.0f;
    float arcThickness = 22.0f;
    // Angles in radians, measured clockwise from 12 o'clock as addCentredArc uses them; the value
    // end, 0.42 pi, is about 75.6 degrees.
    float sweepStart = -0.75f * juce::MathConstants<float>::pi;
    float sweepEnd = 0.75f * juce::MathConstants<float>::pi;
    float valueEnd = 0.42f * juce::MathConstants<float>::pi;
    float capRadius = 60.0f;
    float letterHeight = 66.0f;
};
constexpr IconGeometry geometry;

// Slightly lighter than the tile, so that the cap reads as a raised part of the panel.
inline const juce::Colour capColour{0xff3d443e};

struct Shape
{
    juce::Path path;
    juce::Colour colour;
};

juce::Point<float> centre()
{
    return {geometry.size * 0.5f, geometry.size * 0.5f};
}

juce::Rectangle<float> tile()
{
    // Inset 12 on every side: a 232-unit square from 12 to 244.
    return juce::Rectangle<float>(geometry.size, geometry.size).reduced(geometry.tileInset);
}

juce::Path tilePath()
{
    juce::Path path;
    path.addRoundedRectangle(tile(), geometry.tileCorner);
    return path;
}

juce::Path arc(float from, float to)
{
    juce::Path centreLine;
    const auto c = centre();
    centreLine.addCentredArc(c.x, c.y, geometry.arcRadius, geometry.arcRadius, 0.0f, from, to, true);
    juce::Path stroked;
    // Stroked with rounded ends into an outline, so the arc fills like any other shape; the caps
    // extend 11 units past each end angle.
    juce::PathStrokeType(geometry.arcThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(stroked, centreLine);
    return stroked;
}

juce::Path letter()
{
    juce::Font font(resources::boldTypeface());
    font.setHeight(100.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "K", 0.0f, 0.0f);
    juce::Path path;
    // The glyph is built at 100 px only to get its outline; the scale below sets the size.
    glyphs.createPath(path);
    // Centred on its outline, not on the font's box, so that the letter sits optically in the middle.
    const auto bounds = path.getBounds();
    // Scales the outline to 66 units high whatever the font's proportions, then moves its centre
    // to the square's centre.
    const auto scale = geometry.letterHeight / bounds.getHeight();
    path.applyTransform(juce::AffineTransform::translation(-bounds.getCentreX(), -bounds.getCentreY())
                            .scaled(scale)
                            .translated(centre()));
    return path;
}

/** Everything on the tile, back to front; the tile itself carries a gradient and is drawn apart. */
std::vector<Shape> shapesOnTile()
{
    const auto c = centre();
    juce::Path cap;
    // A 120-unit disc; the arc's inner edge is at 82 - 11 = 71, leaving an 11-unit gap.
    cap.addEllipse(
        juce::Rectangle<float>(2.0f * geometry.capRadius, 2.0f * geometry.capRadius).withCentre(c));
    return {
        {arc(geometry.sweepStart, geometry.sweepEnd), palette::display},
        {arc(geometry.sweepStart, geometry.valueEnd), palette::accent},
        {cap, capColour},
        {letter(), palette::cream},
    };
}

juce::String hex(juce::Colour colour)
{
    // Six hex digits without alpha, lowercased, so any transparency in a colour is dropped in the
    // SVG.
    return "#" + colour.toDisplayString(false).toLowerCase();
}
} // namespace

juce::String drawIconSvg()
{
    const auto box = tile();
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n"
        << "  <defs>\n"
        << "    <linearGradient id=\"panel\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" << box.getY()
        << "\" x2=\"0\" y2=\"" << box.getBottom() << "\">\n"
        << "      <stop offset=\"0\" stop-color=\"" << hex(palette::panelTop) << "\"/>\n"
        << "      <stop offset=\"1\" stop-color=\"" << hex(palette::panelBottom) << "\"/>\n"
        << "    </linearGradient>\n"
        << "  </defs>\n"
        << "  <path fill=\"url(#panel)\" d=\"" << svgPathData(tilePath()) << "\"/>\n";
    for (const auto& shape : shapesOnTile())
        svg << "  <path fill=\"" << hex(shape.colour) << "\" fill-rule=\""
            << (shape.path.isUsingNonZeroWinding() ? "nonzero" : "evenodd") << "\" d=\""
            << svgPathData(shape.path) << "\"/>\n";
    svg << "</svg>\n";
    return svg;
}

juce::Image drawIcon(int size)
{
    // Transparent ARGB, so the corners outside the rounded tile stay clear.
    auto image = blankImage(size, size);
    juce::Graphics g(image);
    // Maps the 256-unit geometry onto the requested size: 64 px gives a scale of 0.25.
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(size) / geometry.size));
    const auto box = tile();
    g.setGradientFill(
        juce::ColourGradient::vertical(palette::panelTop, box.getY(), palette::panelBottom, box.getBottom()));
    g.fillPath(tilePath());
    for (const auto& shape : shapesOnTile())
    {
        g.setColour(shape.colour);
        g.fillPath(shape.path);
    }
    return image;
}

} // namespace tessmark::art
