/*
 * Turns command-line text into parameter indices, algorithm indices and normalised values, and
 * formats the parameter listings. Names are matched after squeezing out case, blanks, underscores
 * and hyphens. A value is checked against the unit and range the processor reports right now, then
 * handed to the parameter's own getValueForText so it lands where the plug-in's field would put
 * it. A trailing "n" skips that reading and sets the normalised value directly. Every rejection is
 * a usage error that names what would have been accepted.
 */
#include "ParameterAssignment.h"

#include "core/KelvaneAudioProcessor.h"

#include <cmath>

namespace tessmark::render
{
namespace
{
// "Pre Delay", "pre_delay" and "PRE-DELAY" all become "predelay".
juce::String squeezed(const juce::String& text)
{
    return text.removeCharacters(" \t_-").toLowerCase();
}

bool isSwitch(int index)
{
    return index == kHQ || index == kActive || index == kFreeze || index == kLimit;
}

struct Number
{
    double value = 0.0;
    juce::String unit; // as typed, trimmed
};

// strtod reads the leading number, and whatever follows, trimmed, is taken as the unit: "2.5 s"
// gives 2.5 and "s". Text with no leading number throws, and so do inf and nan through the
// isfinite check.
Number readNumber(const juce::String& text, const juce::String& parameterName)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start || !std::isfinite(value))
        throw usageError(parameterName + ": \"" + text + "\" is not a number");
    return {value, juce::String(juce::CharPointer_UTF8(end)).trim()};
}

/** The number in the parameter's own unit; "s" and "kHz" are accepted where the unit is ms or Hz. */
double inUnit(const Number& number, const juce::String& unit, const juce::String& parameterName)
{
    if (number.unit.isEmpty() || number.unit.equalsIgnoreCase(unit))
        return number.value;
    if (unit == "ms" && number.unit.equalsIgnoreCase("s"))
        return number.value * 1000.0;
    if (unit == "Hz" && number.unit.equalsIgnoreCase("kHz"))
        return number.value * 1000.0;
    throw usageError(parameterName + ": unit \"" + number.unit + "\" does not fit, the unit is " +
                     (unit.isEmpty() ? juce::String("none") : unit));
}

// Three decimals with trailing zeros and then the point removed: 2500.0 gives "2500.000", then
// "2500.", then "2500"; 0.25 gives "0.25".
juce::String formatNumber(double value)
{
    return juce::String(value, 3).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
}
} // namespace

// The first parameter in index order whose squeezed name or ID matches wins.
int findParameter(const juce::String& nameOrId)
{
    const auto wanted = squeezed(nameOrId);
    for (int i = 0; i < kNumParameters; ++i)
        if (wanted == squeezed(kParameterSpecs[i].name) || wanted == squeezed(kParameterSpecs[i].id))
            return i;

    juce::StringArray names;
    for (const auto& spec : kParameterSpecs)
        names.add(spec.name);
    throw usageError("unknown parameter \"" + nameOrId + "\" (one of " + names.joinIntoString(", ") + ")");
}

// Names are tried before numbers. A number must be plain digits no greater than kMaxAlgorithm, so
// decimals are rejected.
int findAlgorithm(const juce::String& nameOrNumber)
{
    const auto names = juce::StringArray::fromTokens(kAlgorithmNames, "|", "");
    const auto wanted = squeezed(nameOrNumber);
    for (int i = 0; i < names.size(); ++i)
        if (wanted == squeezed(names[i]))
            return i;
    if (wanted.isNotEmpty() && wanted.containsOnly("0123456789") && wanted.getIntValue() <= kMaxAlgorithm)
        return wanted.getIntValue();
    throw usageError("unknown algorithm \"" + nameOrNumber + "\" (one of " + names.joinIntoString(", ") +
                     ")");
}

// The order matters: normalised text first, then the algorithm, switches, Time, and last the
// general ranged case.
float normalisedValueFor(const KelvaneAudioProcessor& processor, int index, const juce::String& text)
{
    const auto& parameter = processor.getParameter(index);
    const juce::String name = kParameterSpecs[index].name;
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        throw usageError(name + ": no value given");

    // A normalised value is set as it is, without the display's interpretation.
    if (trimmed.endsWithIgnoreCase("n"))
    {
        const auto prefix = trimmed.dropLastCharacters(1).trim();
        const auto* start = prefix.toRawUTF8();
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        if (end != start && *end == '\0')
        {
            // Written as a negation so that NaN is rejected too.
            if (!(value >= 0.0 && value <= 1.0))
                throw usageError(name + ": a normalised value runs from 0n to 1n, not \"" + text + "\"");
            return static_cast<float>(value);
        }
    }

    if (index == kType)
        return parameter.getRange().convertTo0to1(static_cast<float>(findAlgorithm(trimmed)));

    if (isSwitch(index))
    {
        const auto word = trimmed.toLowerCase();
        if (word == "on" || word == "1" || word == "true" || word == "yes")
            return 1.0f;
        if (word == "off" || word == "0" || word == "false" || word == "no")
            return 0.0f;
        throw usageError(name + " takes on or off, not \"" + text + "\"");
    }

    const auto number = readNumber(trimmed, name);
    // Decay limits apply only when the current algorithm's decay model is of the time kind;
    // otherwise any positive time passes. The checked value goes to getValueForText in ms, such as
    // "2500".
    if (index == kTime)
    {
        const double ms = inUnit(number, "ms", name);
        const int algorithm = processor.getCurrentAlgorithm();
        const bool timeKind = kDecayModels[algorithm].kind == DecayKind::time;
        if (ms <= 0.0 ||
            (timeKind && (ms < static_cast<double>(kDecayMinMs) || ms > static_cast<double>(kDecayMaxMs))))
            throw usageError(name + ": " + trimmed + " is outside the decay times " +
                             (timeKind ? "0.1 ms .. 20 s" : "above 0 ms") + " of " +
                             juce::StringArray::fromTokens(kAlgorithmNames, "|", "")[algorithm]);
        return parameter.getValueForText(formatNumber(ms));
    }

    const auto range = parameter.getRange();
    const auto start = static_cast<double>(range.start), end = static_cast<double>(range.end);
    const auto unit = parameter.getUnit();
    const double plain = inUnit(number, unit, name);
    // A millionth of the span, 0.0001 for a 0..100 range, so a typed end value that rounds just
    // past the range is still accepted.
    const double tolerance = 1.0e-6 * (end - start);
    if (plain < start - tolerance || plain > end + tolerance)
        throw usageError(name + ": " + trimmed + " is outside " + formatNumber(start) + " .. " +
                         formatNumber(end) + " " + unit);
    return parameter.getValueForText(formatNumber(plain));
}

// Name and ID are padded to 11 and 8 columns. Time lists no range because its limits depend on the
// algorithm.
juce::String describeParameters(const KelvaneAudioProcessor& processor)
{
    juce::String text;
    text << juce::String("Parameter").paddedRight(' ', 11) << juce::String("ID").paddedRight(' ', 8)
         << "Values (for "
         << processor.getParameter(kType).getText(processor.getParameter(kType).getValue(), 32) << ")\n";
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& parameter = processor.getParameter(i);
        const auto range = parameter.getRange();
        juce::String values;
        if (i == kType)
            values = juce::String(kAlgorithmNames).replace("|", ", ");
        else if (isSwitch(i))
            values = "on, off";
        else if (i == kTime)
            values = "decay time in ms or s (now " + parameter.getText(parameter.getValue(), 32) + ")";
        else
            values = formatNumber(static_cast<double>(range.start)) + " .. " +
                     formatNumber(static_cast<double>(range.end)) + " " + parameter.getUnit() + " (now " +
                     parameter.getText(parameter.getValue(), 32) + ")";
        text << juce::String(kParameterSpecs[i].name).paddedRight(' ', 11)
             << juce::String(kParameterSpecs[i].id).paddedRight(' ', 8) << values << "\n";
    }
    return text;
}

// The algorithm appears bare, and every other parameter as "Name value", in index order.
juce::String describeSettings(const KelvaneAudioProcessor& processor)
{
    juce::StringArray parts;
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& parameter = processor.getParameter(i);
        // HQ shows a bare number in the plug-in; here it reads like the other switches.
        const auto shown = i == kHQ ? juce::String(parameter.getValue() > 0.5f ? "ON" : "OFF")
                                    : parameter.getText(parameter.getValue(), 64);
        parts.add(i == kType ? shown : juce::String(kParameterSpecs[i].name) + " " + shown);
    }
    return parts.joinIntoString(", ");
}

} // namespace tessmark::render
