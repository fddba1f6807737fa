#pragma once

#include "core/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tessmark
{
class KelvaneAudioProcessor;

/** A float parameter with a normalisable range. The value is a relaxed atomic: hosts, the editor and
    the audio thread touch it without a lock. */
class KX_FloatParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    KX_FloatParameterBase(const juce::String& parameterID, const juce::String& parameterName,
                          juce::NormalisableRange<float> range, const juce::String& unitLabel,
                          float defaultPlainValue);

    float getValue() const override { return value.load(std::memory_order_relaxed); }
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }

    /** The range in force now; fixed for most parameters. */
    virtual juce::NormalisableRange<float> getRange() const { return constructionRange; }
    /** The unit appended to texts; fixed for most parameters. */
    virtual juce::String getUnit() const { return constructionUnit; }

    virtual float getPlainValue() const;
    int getRoundedPlainValue() const { return juce::roundToInt(getPlainValue()); }

    /** Caps stored normalised values (Type never goes past the last algorithm). */
    void capTo(float maximumNormalised);

    bool isLocked() const noexcept { return locked.load(std::memory_order_relaxed); }
    void setLocked(bool shouldLock) noexcept { locked.store(shouldLock, std::memory_order_relaxed); }

    const float defaultValue; // plain units

protected:
    float storeCapped(float newValue);

    std::atomic<float> value{0.0f};
    float maximumValue = 1.0f;
    bool capToMaximum = false;
    const juce::NormalisableRange<float> constructionRange;
    const juce::String constructionUnit;
    std::atomic<bool> locked{false};
};

/** The plug-in's one parameter class: its own texts, the per-algorithm ranges of Param 1 / Param 2 and
    the decay-time text of Time. */
class KX_NewFloatParameter final : public KX_FloatParameterBase
{
public:
    KX_NewFloatParameter(KelvaneAudioProcessor& owner, const juce::String& parameterID,
                         const juce::String& parameterName, juce::NormalisableRange<float> range,
                         const juce::String& unitLabel, float defaultPlainValue);

    void setValue(float newValue) override;
    juce::String getText(float normalisedValue, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isMetaParameter() const override { return false; }

    juce::NormalisableRange<float> getRange() const override;
    juce::String getUnit() const override;

    /** Re-ranges Param 1 / Param 2 for an algorithm. Only an index is stored, so texts built on another
        thread always see a consistent range and unit. */
    void applyAlgorithmRange(int algorithm) noexcept;
    int getRangeAlgorithm() const noexcept { return rangeAlgorithm.load(std::memory_order_relaxed); }

    /** Time's decay time in ms as its text shows it, unrounded (0 for an unknown algorithm). */
    double getDecayMs() const;

    const juce::String trimmedName;
    const juce::NormalisableRange<float> timeRangeA{kDecayMinMs, kDecayMaxMs, 0.0f, kDecaySkew};
    const juce::NormalisableRange<float> timeRangeB{kDecayMinMs, kDecayMaxMs, 0.0f, kDecaySkewGlass};
    const juce::NormalisableRange<float> frequencyRange{0.0f, kShiftMaxHz, 0.0f, 1.0f};
    const juce::StringArray algorithmNames;

private:
    juce::String getDecayText() const;
    float getValueForDecayText(const juce::String& text) const;

    KelvaneAudioProcessor& owner;
    const float normalisedDefault;
    /** -1: the construction range; otherwise the algorithm whose row applies (Param 1 / Param 2 only). */
    std::atomic<int> rangeAlgorithm{-1};
    int ownIndex = -1; // into the parameter table
};

} // namespace tessmark
