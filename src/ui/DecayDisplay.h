#pragma once

#include "analysis/BandDecay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{

/** The algorithm panel's picture of the sound: the energy decay of the reverb's impulse response in three
    bands (0 to -60 dB over a time axis scaled to the decay, starting at the onset, so after the
    pre-delay) and the broadband decay time ("RT 2.4 s"). Frozen: flat lines and "RT ∞"; inactive: the
    curves greyed. It only draws what it is given; a new picture replaces the old with a short
    cross-fade. Drawn at the window's base size and scaled with it. */
class DecayDisplay : public juce::Component, private juce::Timer
{
public:
    DecayDisplay();
    ~DecayDisplay() override;

    /** A new measurement (null: none yet). */
    void setSummary(std::shared_ptr<const analysis::DecaySummary> summary);
    void setFrozen(bool frozen);
    void setGreyed(bool greyed);

    const analysis::DecaySummary* getSummary() const noexcept { return current.get(); }
    bool isFrozen() const noexcept { return frozen; }
    /** "RT 2.4 s", "RT ∞" or "RT -" (nothing measured yet). */
    juce::String getDecayText() const;
    /** What a screen reader speaks after the name "Decay": "2.4 s; low 2.6, mid 2.8, high 1.9 s". */
    juce::String getAccessibleValue() const;

    void paint(juce::Graphics& g) override;

private:
    struct Axis
    {
        double startSeconds = 0.0; // the impulse, at the left edge
        double endSeconds = 1.0;
    };

    void timerCallback() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    Axis axisFor(const analysis::DecaySummary* summary) const;
    juce::Rectangle<float> plotArea() const;
    void paintGrid(juce::Graphics& g, const Axis& axis) const;
    void paintCurves(juce::Graphics& g, const analysis::DecaySummary& summary, const Axis& axis,
                     float alpha) const;
    void paintFrozen(juce::Graphics& g, const Axis& axis) const;
    void paintLegend(juce::Graphics& g) const;
    void announceValue();

    std::shared_ptr<const analysis::DecaySummary> current, previous;
    double fadeStartMs = 0.0;
    float fade = 1.0f; // 0: the previous picture, 1: the current one
    bool frozen = false;
    bool greyed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DecayDisplay)
};

} // namespace tessmark
