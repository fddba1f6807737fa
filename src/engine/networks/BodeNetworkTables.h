#pragma once

#include "dsp/FastMath.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Bode's constants: per line the delay b (s), the period q (s) of its delay modulation and the sign of
    that modulation. */
struct BodeConstants
{
    static constexpr int kLines = 8;
    static constexpr double kDelaySeconds[kLines] = {0.053, 0.059, 0.071, 0.083, 0.089, 0.101, 0.107, 0.113};
    static constexpr double kModPeriodSeconds[kLines] = {1.5, 1.6, 1.8, 2.1, 2.3, 3.3, 5.5, 8.2};
    static constexpr float kModSign[kLines] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    static constexpr float kModMs = 0.16f;
    static constexpr double kLineCapacityMs = 500.0;
    static constexpr double kLineGlideSeconds = 0.001;
    static constexpr double kFreezeSeconds = 0.001;
    static constexpr double kInputFilterHz = 150.0;
    static constexpr float kInputGain = 0.125f;
    static constexpr float kShiftAmount = 0.34f;
    static constexpr float kMixScale = 0.35355339f; // 1 / sqrt(8): keeps the Hadamard mix orthonormal
};

/** Bode's state and what is done to it outside the per-sample loops: preparation, clearing and the
    coefficient updates. The network and its frozen per-sample reference both build on it, so that the two
    cannot drift apart in anything but their loops. */
struct BodeState
{
    static constexpr int kLines = BodeConstants::kLines;

    BodeState();

    void prepareState(double newRate);
    void resetState();
    void updateState(const EngineValues& values);
    void setDecay(float decayMs);

    double rate = 44100.0;
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float inputGain = 1.0f;
    float modDepth = 0.1f;
    float toneHz = 16000.0f;
    std::array<GlideDelay, kLines> line;
    std::array<TptOnePole, kLines> lowPass;
    std::array<float, kLines> decay{};
    std::array<KX_QuadratureOsc, kLines> lfo;
    std::array<FrequencyShifter, kLines> shifter;
    std::array<float, kLines> preShift{};  // z: the line's output before its shifter
    std::array<float, kLines> postShift{}; // w: what recirculates
    std::array<float, kLines> mixVector{};
};

} // namespace tessmark
