#include "editor/DecayPanel.h"

#include "core/KelvaneAudioProcessor.h"

namespace tessmark
{
namespace
{
/** Before a host prepares the processor the picture is drawn at a common rate. */
constexpr double kFallbackRate = 48000.0;
} // namespace

DecayPanel::DecayPanel(KelvaneAudioProcessor& owner) : processor(owner)
{
    setInterceptsMouseClicks(false, false);
    addAndMakeVisible(display);
    update();
}

void DecayPanel::resized()
{
    display.setBounds(getLocalBounds());
}

void DecayPanel::update()
{
    const bool frozen = processor.getParameter(kFreeze).getValue() > 0.5f;
    display.setFrozen(frozen);
    display.setGreyed(processor.getParameter(kActive).getValue() <= 0.5f);

    // A frozen tail does not decay: nothing to render until it thaws.
    if (!frozen)
    {
        const double hostRate = processor.getSampleRate();
        worker.request(DecaySettings::of(processor, hostRate > 0.0 ? hostRate : kFallbackRate));
    }

    if (auto result = worker.takeResult())
    {
        shown = std::move(result);
        display.setSummary(std::shared_ptr<const analysis::DecaySummary>(shown, &shown->summary));
    }
}

} // namespace tessmark
