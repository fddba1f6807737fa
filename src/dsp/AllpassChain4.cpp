/*
 * Sizes, tunes and clears the eight allpass stages of both sides, which always get the same delays
 * and gains here.
 */
#include "dsp/AllpassChain4.h"

#include "dsp/Primes.h"

namespace tessmark
{

void AllpassChain4::prepare(double fs, double longestMs, int maxOffset)
{
    sampleRate = fs;
    // The prime rounding may lengthen a stage past int(ms * fs * 0.001); the memory must still hold it.
    const int capacity = smallestPrimeAbove(msToSamples(longestMs, fs)) + 1 + (maxOffset > 0 ? maxOffset : 0);
    for (auto& stage : left)
        stage.prepare(capacity);
    for (auto& stage : right)
        stage.prepare(capacity);
}

void AllpassChain4::setDelays(bool prime, double ms0, double ms1, double ms2, double ms3)
{
    // With prime set, 10 ms at 48 kHz gives 480 samples, rounded to 487; otherwise the fractional
    // 480.0 stays as float and is truncated only when processed.
    const double ms[4] = {ms0, ms1, ms2, ms3};
    for (size_t j = 0; j < 4; ++j)
    {
        float d = 0.0f;
        if (prime)
            d = static_cast<float>(smallestPrimeAbove(msToSamples(ms[j], sampleRate)));
        else
            d = static_cast<float>(ms[j] * sampleRate * 0.001);
        leftDelay[j] = d;
        rightDelay[j] = d;
    }
}

void AllpassChain4::setGains(float g0, float g1, float g2, float g3)
{
    leftGain = {g0, g1, g2, g3};
    // The right side copies the left, keeping both sides in step.
    rightGain = leftGain;
}

void AllpassChain4::clear()
{
    for (auto& stage : left)
        stage.clear();
    for (auto& stage : right)
        stage.clear();
}

} // namespace tessmark
