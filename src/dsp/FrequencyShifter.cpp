/*
 * Loads each of the shifter's two four-stage allpass branches from its coefficient table, readies
 * the oscillator for a sample rate, and zeroes all filter history between uses.
 */
#include "dsp/FrequencyShifter.h"

namespace tessmark
{

FrequencyShifter::FrequencyShifter()
{
    for (size_t i = 0; i < 4; ++i)
    {
        branchP[i].a = kCoefficientsP[i];
        branchQ[i].a = kCoefficientsQ[i];
    }
}

void FrequencyShifter::prepare(double fs)
{
    osc.prepare(fs);
    clear();
}

void FrequencyShifter::setShift(double hz)
{
    osc.setRate(hz);
    // A zero or negative shift disables the shifter, so process returns its input unchanged.
    enabled = hz > 0.0;
}

void FrequencyShifter::clear()
{
    for (auto& stage : branchP)
        stage.x1 = stage.x2 = stage.y1 = stage.y2 = 0.0f;
    for (auto& stage : branchQ)
        stage.x1 = stage.x2 = stage.y1 = stage.y2 = 0.0f;
    previousInput = 0.0f;
    p = q = sum = diff = 0.0f;
}

} // namespace tessmark
