/*
 * Draws one name plate as a blank image of the given width and 37 high, filled by the shared
 * caption-plate drawing.
 */
#include "Plates.h"

#include "Drawing.h"

namespace tessmark::art
{

juce::Image drawPlate(const juce::String& caption, int width)
{
    constexpr int height = 37;
    auto image = blankImage(width, height);
    juce::Graphics g(image);
    drawCaptionPlate(g, juce::Rectangle<int>(width, height).toFloat(), caption);
    return image;
}

} // namespace tessmark::art
