#include "ui/ParameterEntryText.h"

#include "core/KX_NewFloatParameter.h"

#include <cmath>

namespace tessmark
{
namespace
{
constexpr float kReadBackTolerance = 1.0e-4f; // of the knob's travel
constexpr int kMaxDecimals = 6;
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

struct Candidate
{
    juce::String text;
    float error = std::numeric_limits<float>::infinity();
};

/** The shortest form of the number that reads back within the tolerance, else its closest form. */
Candidate bestForm(const KX_FloatParameterBase& parameter, double number, float target, int maxLength)
{
    Candidate best;
    for (int decimals = 0; decimals <= kMaxDecimals; ++decimals)
    {
        const auto text = formatNumber(number, decimals);
        if (text.length() > maxLength && best.text.isNotEmpty())
            break;
        const float error = std::abs(parameter.getValueForText(text) - target);
        if (error < best.error)
            best = {text, error};
        if (error <= kReadBackTolerance)
            break;
    }
    return best;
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
        if (parameter.getValueForText(formatNumber(std::pow(10.0, mid), kMaxDecimals)) < target)
            lo = mid;
        else
            hi = mid;
    }
    return std::pow(10.0, hi);
}
} // namespace

juce::String editableParameterText(const KX_FloatParameterBase& parameter, float normalisedValue,
                                   int maxLength)
{
    const float target = juce::jlimit(0.0f, 1.0f, normalisedValue);
    auto best = bestForm(parameter, static_cast<double>(parameter.getRange().convertFrom0to1(target)), target,
                         maxLength);
    if (best.error > kReadBackTolerance)
    {
        // Not in the range's units (Time): find the number the conversion reads as this value.
        const auto searched = bestForm(parameter, searchPositiveNumber(parameter, target), target, maxLength);
        if (searched.error < best.error)
            best = searched;
    }
    return best.text;
}

} // namespace tessmark
