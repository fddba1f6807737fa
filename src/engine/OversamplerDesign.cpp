/*
 * Flattens JUCE's polyphase half-band lowpass design into one coefficient list for
 * HalfBandOversampler. The direct path's coefficients come first, then the delayed path's, and the
 * direct-stage count is taken as the larger half of that list.
 */
#include "engine/OversamplerDesign.h"

#include <juce_dsp/juce_dsp.h>

namespace tessmark
{

HalfBandOversampler::Design halfBandDesign(float normalisedTransitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod(
        normalisedTransitionWidth, stopbandDb);
    HalfBandOversampler::Design design;
    const auto add = [&design](const juce::dsp::IIR::Coefficients<float>* section)
    {
        // A null section or null raw array adds nothing, so the list can be shorter than the two
        // paths' sections.
        const float* raw = section != nullptr ? section->getRawCoefficients() : nullptr;
        if (raw != nullptr)
            design.coefficients.push_back(raw[0]);
    };
    for (int i = 0; i < structure.directPath.size(); ++i)
        add(structure.directPath.getObjectPointer(i));
    // The delayed path's first section is the delay itself.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        add(structure.delayedPath.getObjectPointer(i));
    const int total = static_cast<int>(design.coefficients.size());
    // When the count is odd, the direct path gets the extra stage: five coefficients give 5 - 2 =
    // 3 direct stages.
    design.directStages = total - total / 2;
    return design;
}

} // namespace tessmark
