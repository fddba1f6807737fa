#pragma once

#include "dsp/QuadratureOsc.h"

#include <array>

namespace tessmark
{

/** Single-sideband shifter: two allpass branches ninety degrees apart, mixed with a quadrature
    oscillator. balance 0 adds the cos*p + sin*q sideband, 1 the cos*p - sin*q one, 0.5 both. */
struct FrequencyShifter
{
    struct Stage
    {
        float a = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        float process(float x)
        {
            const float y = a * (x + y2) - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    static constexpr float kCoefficientsP[4] = {0.161758f, 0.733029f, 0.94535f, 0.990598f};
    static constexpr float kCoefficientsQ[4] = {0.479401f, 0.876218f, 0.976599f, 0.9975f};

    FrequencyShifter();

    /** Prepares the oscillator for fs (keeping the shift frequency) and clears the branch states. */
    void prepare(double fs);
    /** Oscillator rate = hz; enabled when hz > 0. */
    void setShift(double hz);
    /** Zeroes the branch states and the previous input. */
    void clear();

    /** One quadrature read and eight allpass stages when active; otherwise returns z. */
    float process(float z)
    {
        if (!enabled || !(amount > 0.0f))
            return z;
        osc.readQuadrature();
        float xp = z;
        for (auto& stage : branchP)
            xp = stage.process(xp);
        float xq = previousInput;
        for (auto& stage : branchQ)
            xq = stage.process(xq);
        p = xp;
        q = xq;
        previousInput = z;
        const double cp = osc.quadCos * static_cast<double>(p);
        const double sq = osc.quadSin * static_cast<double>(q);
        sum = static_cast<float>(cp + sq);
        diff = static_cast<float>(cp - sq);
        const float s = balance < 0.5f ? sum + 2.0f * balance * diff : diff + (2.0f - 2.0f * balance) * sum;
        return z + 0.5f * amount * s;
    }

    bool enabled = false;
    float amount = 0.0f;  // owner sets (Bode: 0.34)
    float balance = 1.0f; // owner sets (Bode: normalised Param 2)
    KX_QuadratureOsc osc;
    std::array<Stage, 4> branchP;
    std::array<Stage, 4> branchQ;
    float previousInput = 0.0f;
    float p = 0.0f, q = 0.0f;
    float sum = 0.0f, diff = 0.0f;
};

} // namespace tessmark
