#pragma once

#include "editor/DecayWorker.h"
#include "ui/DecayDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{
class KelvaneAudioProcessor;

/** Binds the decay display to the processor: on every tick of the window it reads the parameters
    (atomics, as every control does), asks the worker for a render when the sound changed, and shows the
    newest result. The worker and its private processor exist as long as this panel, that is while the
    editor is open. */
class DecayPanel : public juce::Component
{
public:
    explicit DecayPanel(KelvaneAudioProcessor& processor);

    void resized() override;

    DecayDisplay& getDisplay() noexcept { return display; }
    /** The window's tick: follows the parameters and takes a finished render. Never waits for one. */
    void update();
    /** True while a render waits or runs. */
    bool isRendering() const { return worker.isBusy(); }
    /** The settings the picture shown was rendered for; none before the first. */
    const DecaySettings* getShownSettings() const noexcept { return shown ? &shown->settings : nullptr; }

private:
    KelvaneAudioProcessor& processor;
    DecayDisplay display;
    DecayWorker worker;
    std::shared_ptr<const DecayResult> shown;
};

} // namespace tessmark
