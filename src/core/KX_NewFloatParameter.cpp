/*
 * Implements the plug-in's float parameter. The base keeps a normalised value in a relaxed atomic,
 * optionally capped from above, and converts it through whatever range getRange reports. The
 * derived class switches Param 1 and Param 2 to a per-algorithm table row once applyAlgorithmRange
 * has stored an index. It picks display texts by parameter name and converts Time between a
 * normalised value and a decay time through the current algorithm's decay model. setValue reports
 * the parameter's table index to the owning processor, which raises its dirty flag.
 */
#include "core/KX_NewFloatParameter.h"

#include "core/KelvaneAudioProcessor.h"

#include <cmath>

namespace tessmark
{
namespace
{
// Linear search by ID; -1 for an ID not in the table, which makes algorithmRow return nullptr.
int indexOfId(const juce::String& parameterID)
{
    for (int i = 0; i < kNumParameters; ++i)
        if (parameterID == kParameterSpecs[i].id)
            return i;
    return -1;
}

// Only Param 1 and Param 2 have rows. Any other parameter, or an algorithm outside
// 0..kNumAlgorithms-1 such as the stored default -1, falls back to the construction range.
const AlgoRange* algorithmRow(int parameterIndex, int algorithm)
{
    if (algorithm < 0 || algorithm >= kNumAlgorithms)
        return nullptr;
    if (parameterIndex == kParam1)
        return &kParam1Ranges[algorithm];
    if (parameterIndex == kParam2)
        return &kParam2Ranges[algorithm];
    return nullptr;
}
} // namespace

KX_FloatParameterBase::KX_FloatParameterBase(const juce::String& parameterID,
                                             const juce::String& parameterName,
                                             juce::NormalisableRange<float> range,
                                             const juce::String& unitLabel, float defaultPlainValue)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(parameterID, 1), parameterName,
                                          juce::AudioProcessorParameterWithIDAttributes()
                                              .withLabel(unitLabel)
                                              .withCategory(juce::AudioProcessorParameter::genericParameter)
                                              .withMeta(false)
                                              .withAutomatable(true)
                                              .withInverted(false)),
      defaultValue(defaultPlainValue), constructionRange(range), constructionUnit(unitLabel)
{
}

// defaultValue is in plain units; it is converted through the construction range, not the range
// getRange may return later.
float KX_FloatParameterBase::getDefaultValue() const
{
    return constructionRange.convertTo0to1(defaultValue);
}

juce::String KX_FloatParameterBase::getName(int) const
{
    return name; // hosts get the whole name whatever length they ask for
}

// Clamped first, so a stored value outside 0..1 still maps into the range.
float KX_FloatParameterBase::getPlainValue() const
{
    return getRange().convertFrom0to1(juce::jlimit(0.0f, 1.0f, getValue()));
}

void KX_FloatParameterBase::capTo(float maximumNormalised)
{
    maximumValue = maximumNormalised;
    capToMaximum = true;
}

// The cap applies only from above; values below 0 are stored as given. Returns the value actually
// stored.
float KX_FloatParameterBase::storeCapped(float newValue)
{
    if (capToMaximum)
        newValue = std::min(newValue, maximumValue);
    value.store(newValue, std::memory_order_relaxed);
    return newValue;
}

KX_NewFloatParameter::KX_NewFloatParameter(KelvaneAudioProcessor& ownerProcessor,
                                           const juce::String& parameterID, const juce::String& parameterName,
                                           juce::NormalisableRange<float> range,
                                           const juce::String& unitLabel, float defaultPlainValue)
    : KX_FloatParameterBase(parameterID, parameterName, range, unitLabel, defaultPlainValue),
      trimmedName(parameterName.trim()),
      algorithmNames(juce::StringArray::fromTokens(kAlgorithmNames, "|", "")), owner(ownerProcessor),
      normalisedDefault(range.convertTo0to1(defaultPlainValue)), ownIndex(indexOfId(parameterID))
{
}

void KX_NewFloatParameter::setValue(float newValue)
{
    storeCapped(newValue);
    // The value is stored first, so the dirty flag is raised only after the new value is in place.
    owner.noteParameterChanged(ownIndex);
}

juce::NormalisableRange<float> KX_NewFloatParameter::getRange() const
{
    // Read again on every call, so a range switch on another thread shows up in the next text or
    // conversion.
    if (const auto* row = algorithmRow(ownIndex, getRangeAlgorithm()))
        return {row->min, row->max, 0.0f, row->skew};
    return constructionRange;
}

juce::String KX_NewFloatParameter::getUnit() const
{
    if (const auto* row = algorithmRow(ownIndex, getRangeAlgorithm()))
        return row->label;
    return constructionUnit;
}

void KX_NewFloatParameter::applyAlgorithmRange(int algorithm) noexcept
{
    // Other parameters ignore the call and keep -1.
    if (ownIndex == kParam1 || ownIndex == kParam2)
        rangeAlgorithm.store(algorithm, std::memory_order_relaxed);
}

juce::String KX_NewFloatParameter::getText(float v, int) const
{
    const auto range = getRange();
    const float p = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, v));
    const auto unit = getUnit();

    // Branches test the trimmed display name, not the ID; renaming a parameter in the table
    // changes which text it gets.
    if (trimmedName == "Type")
    {
        // Type's plain value rounds to an algorithm index; an index out of range gives an empty
        // text.
        const int index = juce::roundToInt(p);
        return (index < 0 || index > kMaxAlgorithm) ? juce::String() : algorithmNames[index];
    }
    if (trimmedName == "Time")
        return getDecayText();
    if (trimmedName == "Diffuse" || trimmedName == "Tone" || trimmedName == "Mod" || trimmedName == "Mix" ||
        trimmedName == "Param 1")
        return juce::String(static_cast<int>(p)) + " " + unit;
    if (trimmedName == "Param 2")
    {
        // For kBode, Param 2 reads as a balance around the middle: v below 0.5 with plain 25 shows
        // "100% | 50" plus the unit, v above it with plain 75 shows "50" plus the unit and " |
        // 100%", and exactly 0.5 shows RM.
        if (owner.getCurrentAlgorithm() == kBode)
        {
            if (v < 0.5f)
                return "100% | " + juce::String(static_cast<int>(p * 2.0f)) + unit;
            if (v > 0.5f)
                return juce::String(static_cast<int>(200.0f - p * 2.0f)) + unit + " | 100%";
            return "RM";
        }
        return juce::String(static_cast<int>(p)) + " " + unit;
    }
    if (trimmedName == "Active" || trimmedName == "Freeze" || trimmedName == "Limit")
        return p > 0.5f ? "ON" : "OFF";
    // Anything else: two decimals and the unit.
    return juce::String(p, 2) + " " + unit;
}

double KX_NewFloatParameter::getDecayMs() const
{
    const int algorithm = owner.getCurrentAlgorithm();
    if (algorithm < 0 || algorithm >= kNumAlgorithms)
        return 0.0;

    const auto& model = kDecayModels[algorithm];
    const auto& engine = owner.getEngine();
    if (model.kind == DecayKind::time)
        return std::abs(static_cast<double>(engine.getDisplayDecayMs()));

    const float t = engine.getDisplayTime();
    // The time control is the loop gain itself, or for the other loop kind it maps 0..1 to a gain
    // of 0.5..1. The decay is the 60 dB fall, -3 · loop / log10(g): a 50 ms loop at g 0.5 gives
    // about 498 ms.
    const float g = model.kind == DecayKind::loopGain ? t : 0.5f + 0.5f * t;
    return std::abs(-3.0 * model.loopLengthMs / std::log10(static_cast<double>(g)));
}

juce::String KX_NewFloatParameter::getDecayText() const
{
    const int algorithm = owner.getCurrentAlgorithm();
    if (algorithm < 0 || algorithm >= kNumAlgorithms)
        return {};

    const double d = getDecayMs();
    // Above 1000 ms the text is in seconds with one decimal: 1234.5 ms shows as "1.2 s".
    if (d > 1000.0)
        return juce::String(d * 0.001, 1) + " s";
    return juce::String(d, 1) + " ms";
}

float KX_NewFloatParameter::getValueForText(const juce::String& text) const
{
    if (trimmedName == "Time")
        return getValueForDecayText(text);

    const auto range = getRange();
    // getDoubleValue reads unparsable text as 0; the number is then clamped to the current range.
    const auto x = juce::jlimit(range.start, range.end, static_cast<float>(text.getDoubleValue()));
    return range.convertTo0to1(x);
}

float KX_NewFloatParameter::getValueForDecayText(const juce::String& text) const
{
    const auto x = static_cast<float>(text.getDoubleValue());
    const int algorithm = owner.getCurrentAlgorithm();
    // Glass uses the B skew over the same ms span; time models and unknown algorithms use the A
    // skew.
    if (algorithm == kGlass)
        return timeRangeB.convertTo0to1(juce::jlimit(timeRangeB.start, timeRangeB.end, x));
    if (algorithm < 0 || algorithm >= kNumAlgorithms || kDecayModels[algorithm].kind == DecayKind::time)
        return timeRangeA.convertTo0to1(juce::jlimit(timeRangeA.start, timeRangeA.end, x));

    const auto& model = kDecayModels[algorithm];
    // Inverse of getDecayMs. 498 ms on a 50 ms loop gives g ≈ 0.5, which is 0.5 for a loop-gain
    // model and 2·0.5 - 1 = 0 for the other kind.
    const double g = std::pow(10.0, -3.0 * model.loopLengthMs / static_cast<double>(x));
    const double normalised = model.kind == DecayKind::loopGain ? g : 2.0 * g - 1.0;
    // A negative or unparsable time would give a loop gain above one (or NaN): a runaway loop.
    return std::isfinite(normalised) ? juce::jlimit(0.0f, 1.0f, static_cast<float>(normalised)) : 0.0f;
}

} // namespace tessmark
