#pragma once

#include "dsp/HalfBandOversampler.h"

namespace tessmark
{

/** The allpass coefficients of JUCE's polyphase half-band IIR design for one direction, in the order and
    split JUCE's own two-times oversampler runs them. */
HalfBandOversampler::Design halfBandDesign(float normalisedTransitionWidth, float stopbandDb);

} // namespace tessmark
