/*
 * Draws a name-plate image stretched to fill its bounds; it takes no clicks and is skipped by
 * accessibility.
 */
#include "ui/KX_SwappableImage.h"

namespace tessmark
{

KX_SwappableImage::KX_SwappableImage()
{
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
}

void KX_SwappableImage::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

} // namespace tessmark
