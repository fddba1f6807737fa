#pragma once

#include "dsp/DspMath.h"

namespace tessmark
{

/** Exponential approach of current towards target, stepped once per sample in single precision. */
struct OnePoleSmoother
{
    float a = 0.0f; // pole
    float b = 1.0f; // 1 - a
    float current = 0.0f;
    float target = 0.0f;

    /** Pole for the smoothing time T in seconds at rate fs. */
    void setTime(double seconds, double fs) { setPole(smoothingCoefficient(seconds, fs)); }

    void setPole(float pole)
    {
        a = pole;
        b = 1.0f - pole;
    }

    /** Jumps to a value: current and target both. */
    void reset(float value)
    {
        current = value;
        target = value;
    }

    /** Whether one more step would leave current where it is: then every later step does too. */
    bool settled() const { return target * b + current * a == current; }

    /** Two multiplies and an add. */
    float step()
    {
        current = target * b + current * a;
        return current;
    }
};

} // namespace tessmark
