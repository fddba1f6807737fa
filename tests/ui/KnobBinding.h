#pragma once

#include "core/KelvaneAudioProcessor.h"
#include "ui/FilmStripKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tessmark::test
{

/** Binds knobs the way the editor window does (host gesture on a knob's first real change, the value on
    every change, the gesture's end) and records what a host sees of it. */
class KnobBinding : public FilmStripKnob::GestureListener,
                    public juce::Slider::Listener,
                    public juce::AudioProcessorListener
{
public:
    explicit KnobBinding(KelvaneAudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~KnobBinding() override
    {
        processor.removeListener(this);
        for (auto& knob : knobs)
            if (knob != nullptr) // a test may delete its knobs first
            {
                knob->removeGestureListener(this);
                knob->removeListener(this);
            }
    }

    void bind(FilmStripKnob& knob)
    {
        knob.addGestureListener(this);
        knob.addListener(this);
        knobs.emplace_back(&knob);
    }

    void knobGestureStarted(FilmStripKnob& knob) override
    {
        ++presetMarkedModified;
        knob.getBoundParameter().beginChangeGesture();
    }
    void knobGestureEnded(FilmStripKnob& knob) override { knob.getBoundParameter().endChangeGesture(); }
    void sliderValueChanged(juce::Slider* slider) override
    {
        auto& knob = *static_cast<FilmStripKnob*>(slider);
        knob.getBoundParameter().setValueNotifyingHost(static_cast<float>(knob.getValue()));
    }

    // What the host sees.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        ++hostValueChanges;
        if (openGestures == 0)
            ++valuesOutsideGestures;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override
    {
        ++gesturesBegun;
        ++openGestures;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override
    {
        ++gesturesEnded;
        --openGestures;
    }

    int presetMarkedModified = 0;
    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int openGestures = 0;
    int hostValueChanges = 0;
    int valuesOutsideGestures = 0;

private:
    KelvaneAudioProcessor& processor;
    std::vector<juce::Component::SafePointer<FilmStripKnob>> knobs;
};

} // namespace tessmark::test
