#pragma once

#include "dsp/PitchShifter.h"

namespace tessmark
{

/** Four pitch shifters stepped side by side, one per vector lane: bit for bit what each shifter's own
    processUnsaturated gives, at about a third of the cost of four scalar runs (the table and memory reads
    stay lane by lane). Per sample and lane j: when semitones[j][i] is 0 the shifter parks as
    setInterval(0) does, otherwise its speed becomes speed[j][i]; then out[j][i] =
    processUnsaturated(inputScale * input[j][i]). Returns false, doing nothing, when the four do not share
    one geometry (they always do when prepared at one rate) or without SSE2. */
bool processUnsaturatedLanes4(PitchShifter* const shifters[4], const float* const semitones[4],
                              const float* const speed[4], const float* const input[4], float inputScale,
                              float* const out[4], int n);

} // namespace tessmark
