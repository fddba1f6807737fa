#pragma once

#include "dsp/FastMath.h"
#include "dsp/GlideDelay.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/TptOnePole.h"

namespace tessmark
{

/** Two crossfaded taps half a window apart moving through a short delay; with speed = 1 - 2^(s/12) the
    taps play back s semitones higher. */
struct PitchShifter
{
    int C = 0;         // capacity, int(0.114 fs)
    int span = 0;      // int(0.0025 fs)
    int minDelay = 0;  // span / 2
    int window = 0;    // C - span
    int half = 0;      // window / 2
    int modAmount = 0; // int(0.001 fs)
    float posA = 12.0f;
    float posB = 0.0f;
    float speed = 0.0f;    // set by the owner (setInterval)
    float shiftMix = 0.5f; // 0.5 after prepare; the owner sets 1 once an interval is applied
    float semitones = 0.0f;
    float gainA = 0.0f, gainB = 0.0f;
    float sum = 0.0f, smoothed = 0.0f;
    GlideDelay tapA, tapB;
    KX_QuadratureOsc oscA, oscB; // Sin, 1.1 Hz and 0.9 Hz
    TptOnePole highPass;         // 30 Hz (clamped)
    float lastOutput = 0.0f;

    /** Sizes and zeroes both taps, resets positions and shiftMix, sets the oscillators and the
        high-pass. The oscillators' phases, sum and smoothed survive. */
    void prepare(double fs);
    /** Zeroes the taps and the high-pass state; positions and coefficients stay. */
    void clear();

    /** s != 0: speed = 1 - 2^(s/12). s == 0: speed 0 and the taps park in the middle of the window. */
    void setInterval(float s)
    {
        if (s != 0.0f)
        {
            speed = 1.0f - std::pow(2.0f, s / 12.0f);
        }
        else
        {
            posA = static_cast<float>(minDelay + half);
            speed = 0.0f;
        }
    }

    /** Two sine steps, two glide-delay reads and one tanh per sample. */
    float process(float x)
    {
        lastOutput = libraryTanh(processUnsaturated(x)); // std::tanh exactly, inlined
        return lastOutput;
    }

    /** process() up to its final tanh, for callers that saturate many samples at once; they store the
        last saturated value in lastOutput. */
    float processUnsaturated(float x)
    {
        oscA.advanceShape(KX_QuadratureOsc::sine);
        oscB.advanceShape(KX_QuadratureOsc::sine);

        const auto lo = static_cast<float>(minDelay);
        const auto hi = static_cast<float>(C - minDelay);
        const auto win = static_cast<float>(window);
        posA += speed;
        while (posA > hi)
            posA -= win;
        while (posA < lo)
            posA += win;
        posB = posA + static_cast<float>(half);
        while (posB > hi)
            posB -= win;
        while (posB < lo)
            posB += win;

        gainB = std::fabs(posA - static_cast<float>(half) + lo) / static_cast<float>(half + minDelay);
        gainA = 1.0f - gainB;

        tapA.glide.target = posA + guard(static_cast<float>(modAmount * oscA.value));
        tapB.glide.target = posB + guard(static_cast<float>(modAmount * oscB.value));
        sum = gainA * tapA.process(x, 0.0f) + gainB * tapB.process(x, 0.0f);
        smoothed = sum + (smoothed - sum) * 0.75f;
        const float w = smoothed * shiftMix + (1.0f - shiftMix) * x;
        const float lp = highPass.lowpass(w);
        return w - lp;
    }
};

} // namespace tessmark
