#include "ui/ParameterEntryText.h"

#include "core/KX_NewFloatParameter.h"

#include <cmath>

namespace tessmark
{
namespace
{
constexpr float kReadBackTolerance = 1.0e-4f; // of the knob's travel
constexpr int kMaxDecimals = 3;
// Texts that are not in the range's units (Time reads milliseconds, up to effectively endless decays)
// are searched for between these bounds.
constexpr double kSearchLowest = 1.0e-3;
constexpr double kSearchHighest = 1.0e9;
constexpr int kSearchSteps = 80;

juce::String formatNumber(double number, int decimals)
{
    // JUCE prints zero decimals in the shortest form, which may be exponent notation.
    if (decimals <= 0)
        return juce::String(static_cast<juce::int64>(std::llround(number)));
    return juce::String(number, decimals);
}

float readBack(const KX_FloatParameterBase& parameter, double number, int decimals)
{
    return parameter.getValueForText(formatNumber(number, decimals));
}

bool readsBackAs(const KX_FloatParameterBase& parameter, double number, int decimals, float target)
{
    return std::abs(readBack(parameter, number, decimals) - target) <= kReadBackTolerance;
}

/** The conversion only ever rises with the number over positive numbers, so halve the interval
    (in orders of magnitude) until it closes on the value. */
double searchPositiveNumber(const KX_FloatParameterBase& parameter, float target)
{
    double lo = std::log10(kSearchLowest);
    double hi = std::log10(kSearchHighest);
    for (int step = 0; step < kSearchSteps; ++step)
    {
        const double mid = 0.5 * (lo + hi);
        if (readBack(parameter, std::pow(10.0, mid), 6) < target)
            lo = mid;
        else
            hi = mid;
    }
    return std::pow(10.0, hi);
}
} // namespace

juce::String editableParameterText(const KX_FloatParameterBase& parameter, float normalisedValue)
{
    const float target = juce::jlimit(0.0f, 1.0f, normalisedValue);
    double number = static_cast<double>(parameter.getRange().convertFrom0to1(target));
    if (!readsBackAs(parameter, number, kMaxDecimals + 3, target))
        number = searchPositiveNumber(parameter, target);

    for (int decimals = 0; decimals < kMaxDecimals; ++decimals)
        if (readsBackAs(parameter, number, decimals, target))
            return formatNumber(number, decimals);
    return formatNumber(number, kMaxDecimals);
}

} // namespace tessmark
