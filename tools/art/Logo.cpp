#include "Logo.h"

#include "Drawing.h"
#include "Palette.h"
#include "resources/Typefaces.h"

namespace tessmark::art
{

namespace
{
// The document's physical size and user space, which the window's logo placement is computed from.
constexpr const char* documentWidth = "203.85075mm";
constexpr const char* documentHeight = "37.85392mm";
constexpr float viewWidth = 722.30582f;
constexpr float viewHeight = 134.12806f;
constexpr const char* viewBox = "0 0 722.30582 134.12806";

/** "Kelvane" in the bold face, slightly tightened as a mark, at an arbitrary size. */
juce::Path wordMark()
{
    juce::Font font(resources::boldTypeface());
    font.setHeight(100.0f);
    font.setExtraKerningFactor(-0.02f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "Kelvane", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}

juce::Path fitted(juce::Rectangle<float> area, juce::Justification justification)
{
    auto path = wordMark();
    path.applyTransform(path.getTransformToScaleToFit(area, true, justification));
    return path;
}

juce::String number(float value)
{
    // Fixed precision keeps the document the same from run to run and machine to machine.
    return juce::String(value, 2).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}
} // namespace

juce::String svgPathData(const juce::Path& path)
{
    juce::String d;
    auto point = [](float x, float y) { return number(x) + " " + number(y) + " "; };
    for (juce::Path::Iterator it(path); it.next();)
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
            d << "M" << point(it.x1, it.y1);
            break;
        case juce::Path::Iterator::lineTo:
            d << "L" << point(it.x1, it.y1);
            break;
        case juce::Path::Iterator::quadraticTo:
            d << "Q" << point(it.x1, it.y1) << point(it.x2, it.y2);
            break;
        case juce::Path::Iterator::cubicTo:
            d << "C" << point(it.x1, it.y1) << point(it.x2, it.y2) << point(it.x3, it.y3);
            break;
        case juce::Path::Iterator::closePath:
            d << "Z ";
            break;
        }
    }
    return d.trimEnd();
}

juce::String drawLogoSvg()
{
    // Set flush left, so that the word starts where the window puts the logo, in line with the panel below.
    const auto path =
        fitted(juce::Rectangle<float>(viewWidth, viewHeight).reduced(4.0f), juce::Justification::centredLeft);
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << documentWidth
        << "\" height=\"" << documentHeight << "\" viewBox=\"" << viewBox << "\">\n"
        << "  <path fill=\"#000000\" fill-rule=\"" << (path.isUsingNonZeroWinding() ? "nonzero" : "evenodd")
        << "\" d=\"" << svgPathData(path) << "\"/>\n"
        << "</svg>\n";
    return svg;
}

juce::Image drawAboutLogo()
{
    auto image = blankImage(165, 32);
    juce::Graphics g(image);
    g.setColour(palette::cream);
    g.fillPath(fitted(juce::Rectangle<float>(165.0f, 32.0f).reduced(2.0f), juce::Justification::centred));
    return image;
}

} // namespace tessmark::art
