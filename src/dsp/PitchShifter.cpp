/*
 * Derives the geometry from the rate. At 48000 Hz, C is 5472, span 120, minDelay 60, window 5352,
 * half 2676 and modAmount 48. clear() zeroes only the taps and the high-pass.
 */
#include "dsp/PitchShifter.h"

namespace tessmark
{

void PitchShifter::prepare(double fs)
{
    C = static_cast<int>(0.114 * fs);
    span = static_cast<int>(0.0025 * fs);
    minDelay = span / 2;
    window = C - span;
    half = window / 2;
    modAmount = static_cast<int>(0.001 * fs);
    posA = 12.0f;
    posB = static_cast<float>(C / 2);
    shiftMix = 0.5f;

    tapA.prepareSamples(fs, C, 0.001);
    tapB.prepareSamples(fs, C, 0.001);

    oscA.prepare(fs);
    oscA.setRate(1.1);
    oscB.prepare(fs);
    oscB.setRate(0.9);

    highPass.prepare(fs);
    highPass.setCutoff(30.0);
}

void PitchShifter::clear()
{
    tapA.clear();
    tapB.clear();
    highPass.reset();
}

} // namespace tessmark
