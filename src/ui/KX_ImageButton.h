#pragma once

#include "ui/HelpBubble.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{
class KX_FloatParameterBase;
class KX_ControlContextualMenu;

/** The parameter switches (Active, Freeze, Limit). The owner sets the images, listener, tooltip and
    toggle behaviour. A click toggles (any mouse button unless contextMenuEnabled); keys are not handled,
    so a focused switch does not toggle on Return and the key goes on to the window. Screen readers see
    a toggle button named after its parameter, with the parameter's own text ("ON" / "OFF") as value,
    and can press it. */
class KX_ImageButton : public juce::ImageButton, public juce::KeyListener, public HelpBubble
{
public:
    /** A null parameter is allowed; any other kind than KX_FloatParameterBase throws std::bad_cast. */
    explicit KX_ImageButton(juce::AudioProcessorParameter* parameter);
    ~KX_ImageButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyPressed(const juce::KeyPress& key) override;

    KX_FloatParameterBase* const parameter;
    const int parameterIndex;
    std::unique_ptr<KX_ControlContextualMenu> contextMenu;
    bool contextMenuEnabled = false;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    bool opensMenu(const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KX_ImageButton)
};

} // namespace tessmark
