#pragma once

#include "dsp/DspMath.h"

namespace tessmark
{

/** Zero-delay-feedback one-pole low-pass whose state saturates: linear for small signals, while a DC
    level u settles at atanh(u). Callers that need a bounded output pass tanh(x) as the input; the
    output then stays within a few units (float precision caps atanh near 1). */
struct SatOnePole
{
    float s = 0.0f;
    float g = 0.0f;
    float G = 1.0f; // 1 / (1 + g), kept for owners; the step does not use it
    double sampleRate = 44100.0;

    /** Stores the rate and clears the state; the cut-off is set separately. */
    void prepare(double fs)
    {
        sampleRate = fs;
        s = 0.0f;
    }

    void reset() { s = 0.0f; }

    /** Cut-off in Hz through clampCutoff; one tan in double precision. */
    void setCutoff(double fc) { setCutoffUnclamped(clampCutoff(fc, sampleRate)); }

    void setCutoffUnclamped(double fc)
    {
        g = static_cast<float>(std::tan(kPi * fc / sampleRate));
        G = 1.0f / (1.0f + g);
    }

    /** One tanh and two divisions per sample. */
    float process(float u)
    {
        const float v = u * g + s;
        const float A = v / (g + 1.0f);
        const float k = A == 0.0f ? 1.0f : std::tanh(A) / A;
        const float y = v / (k * g + 1.0f);
        s = 2.0f * y - s;
        return y;
    }
};

} // namespace tessmark
