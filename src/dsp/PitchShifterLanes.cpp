/*
 * The four-lane step with a beside callback that does nothing, so every input must be filled
 * beforehand. It returns false whenever the Beside form does.
 */
#include "dsp/PitchShifterLanes.h"

namespace tessmark
{

bool processUnsaturatedLanes4(PitchShifter* const shifters[4], const float* const semitones[4],
                              const float* const speed[4], const float* const input[4], float inputScale,
                              float* const out[4], int n)
{
    return processUnsaturatedLanes4Beside(shifters, semitones, speed, input, inputScale, out, n,
                                          [](int, int) {});
}

} // namespace tessmark
