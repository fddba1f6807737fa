#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The editor's resize handle: invisible until the mouse is over it, drags through the constrainer as
    JUCE's corner does, and a double-click returns the resized component to resetSize at its position. */
class KX_ResizableCornerComponent : public juce::ResizableCornerComponent
{
public:
    KX_ResizableCornerComponent(juce::Component* componentToResize,
                                juce::ComponentBoundsConstrainer* boundsConstrainer);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

    struct Size
    {
        int width, height;
    };
    Size resetSize{400, 300}; // the editor sets its default size

private:
    juce::Component::SafePointer<juce::Component> target;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_ResizableCornerComponent)
};

} // namespace tessmark
