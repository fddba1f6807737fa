#pragma once

#include <cmath>

namespace tessmark
{

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.28318530717958647692f;

/** Values at or below this threshold come from runaway smoothers or feedback and are treated as 0. */
constexpr float kGuardThreshold = -9.94626945e17f;

inline float guard(float v)
{
    return v <= kGuardThreshold ? 0.0f : v;
}

inline double guard(double v)
{
    return v <= static_cast<double>(kGuardThreshold) ? 0.0 : v;
}

/** Written into allpass and comb memories: adding and removing 0.1 flushes tiny values to zero so the
    recirculating tails never reach the denormal range. Must not be simplified (no -ffast-math). */
inline float quantise(float v)
{
    return (v + 0.1f) - 0.1f;
}

/** The same trick for a delay line's input, at a coarser grid around 1. */
inline float quantiseInput(float x)
{
    return (1.0f + x) - 1.0f;
}

/** Pole of a one-pole smoother that settles with time constant T (seconds) at rate fs. */
inline float smoothingCoefficient(double seconds, double fs)
{
    return std::exp(-kTwoPiF / (static_cast<float>(seconds) * static_cast<float>(fs)));
}

/** Milliseconds to a whole number of samples, truncating. */
inline int msToSamples(double ms, double fs)
{
    return static_cast<int>(ms * fs * 0.001);
}

/** Highest cut-off any filter is given: 0.43 fs at low rates, 19 kHz otherwise. */
inline double cutoffCap(double fs)
{
    return fs < 44100.0 ? 0.43 * fs : 19000.0;
}

inline double clampCutoff(double fc, double fs)
{
    const double cap = cutoffCap(fs);
    if (fc < 1.0)
        return 1.0;
    if (fc > cap)
        return cap;
    return fc;
}

/** Brings an index into [0, capacity). One step covers every normal read; the modulo only catches
    targets far outside the memory. */
inline int wrapIndex(int i, int capacity)
{
    if (i >= capacity)
    {
        i -= capacity;
        if (i >= capacity)
            i %= capacity;
    }
    else if (i < 0)
    {
        i += capacity;
        if (i < 0)
        {
            i %= capacity;
            if (i < 0)
                i += capacity;
        }
    }
    return i;
}

/** Brings a fractional read position into [0, capacity); a NaN position reads index 0. */
inline float wrapPosition(float p, float capacity)
{
    if (p >= capacity)
    {
        p -= capacity;
        if (p >= capacity)
            p = std::fmod(p, capacity);
    }
    else if (p < 0.0f)
    {
        p += capacity;
        if (p < 0.0f)
        {
            p = std::fmod(p, capacity) + capacity;
            if (p >= capacity)
                p = 0.0f;
        }
    }
    else if (p != p)
    {
        p = 0.0f;
    }
    return p;
}

/** Loop gain that lets a recirculation of delaySamples decay by 60 dB in t60Seconds. */
inline float decayGain(double delaySamples, double fs, double t60Seconds)
{
    return static_cast<float>(std::pow(10.0, -3.0 * (delaySamples / fs) / t60Seconds));
}

} // namespace tessmark
