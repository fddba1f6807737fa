/*
 * Draws the background image scaled from the origin; it takes no clicks and is skipped by
 * accessibility.
 */
#include "ui/KX_ScaledImage.h"

namespace tessmark
{

KX_ScaledImage::KX_ScaledImage()
{
    setInterceptsMouseClicks(false, false);
    setAccessible(false);
}

void KX_ScaledImage::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageTransformed(image, juce::AffineTransform::scale(scale));
}

} // namespace tessmark
