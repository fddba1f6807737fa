#pragma once

#include "dsp/DspMath.h"

namespace tessmark
{

/** Linear zero-delay-feedback one-pole filter; the high-pass is the input minus the low-pass. */
struct TptOnePole
{
    float s = 0.0f;
    float g = 0.0f;
    float G = 1.0f; // 1 / (1 + g)
    double sampleRate = 44100.0;

    /** Stores the rate and clears the state; the cut-off is set separately. */
    void prepare(double fs)
    {
        sampleRate = fs;
        s = 0.0f;
    }

    void reset() { s = 0.0f; }

    /** Cut-off in Hz through clampCutoff. */
    void setCutoff(double fc) { setCutoffUnclamped(clampCutoff(fc, sampleRate)); }

    /** g = tan(pi fc / fs) with no clamp (line filters that follow the tone control directly). */
    void setCutoffUnclamped(double fc)
    {
        g = static_cast<float>(std::tan(kPi * fc / sampleRate));
        G = 1.0f / (1.0f + g);
    }

    /** Two multiplies, no transcendental. */
    float lowpass(float x)
    {
        const float v = s + g * x;
        const float lp = v * G;
        // 2 lp formed straight from v (doubling commutes with rounding): the state waits on one step less.
        s = v * (2.0f * G) - s;
        return lp;
    }

    float highpass(float x) { return x - lowpass(x); }
};

} // namespace tessmark
