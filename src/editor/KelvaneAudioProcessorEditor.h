#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorSizeConstrainer.h"
#include "editor/KX_Kelvane_Window.h"
#include "ui/KX_ResizableCornerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tessmark
{
class KelvaneAudioProcessor;

/** The plug-in's editor: the window at its base size under one scale transform, the resize corner and
    the size limits, and the 50 ms tick that keeps the window in step with the processor. A host's
    display scale comes in through setScaleFactor, on top of the editor's own size.

    At the sizes of its table the window fills the editor exactly. A host may still give it another
    size; then the whole window is fitted into it, centred, and the bands beside it continue the
    panel's edges, so nothing is cut off and nothing of the host shows. */
class KelvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer,
                                    private juce::AsyncUpdater
{
public:
    explicit KelvaneAudioProcessorEditor(KelvaneAudioProcessor& processor);
    ~KelvaneAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

    KX_Kelvane_Window& getWindow() noexcept { return *window; }
    KX_ResizableCornerComponent& getResizeCorner() noexcept { return *resizeCorner; }
    /** The tick, for tests that do not want to wait for it. */
    void tick() { timerCallback(); }

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;

    KelvaneAudioProcessor& owner;
    std::unique_ptr<KX_Kelvane_Window> window;
    std::unique_ptr<KX_ResizableCornerComponent> resizeCorner;
    EditorSizeConstrainer constrainer;
    juce::Image backgroundImage;
    /** Where the window is drawn, in editor pixels; it covers the editor except at a host's odd size. */
    juce::Rectangle<float> panelArea;
    /** The last size a host gave the editor's frame that the editor asked it to change. */
    editorlayout::Size hostSizeAnswered{0, 0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvaneAudioProcessorEditor)
};

} // namespace tessmark
