/*
 * Adds hover visibility and a double-click reset to JUCE's corner resizer. Dragging is left to the
 * base class and its constrainer. The double-click sets resetSize directly on the target and
 * leaves its position alone.
 */
#include "ui/KX_ResizableCornerComponent.h"

namespace tessmark
{

KX_ResizableCornerComponent::KX_ResizableCornerComponent(juce::Component* componentToResize,
                                                         juce::ComponentBoundsConstrainer* boundsConstrainer)
    : juce::ResizableCornerComponent(componentToResize, boundsConstrainer), target(componentToResize)
{
    setTitle("Resize");
}

void KX_ResizableCornerComponent::mouseEnter(const juce::MouseEvent&)
{
    setAlpha(1.0f);
}

void KX_ResizableCornerComponent::mouseExit(const juce::MouseEvent&)
{
    setAlpha(0.0f);
}

void KX_ResizableCornerComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    // The SafePointer is null once the target is deleted, and then nothing happens.
    if (auto* resizedComponent = target.getComponent())
        resizedComponent->setSize(resetSize.width, resetSize.height);
}

} // namespace tessmark
