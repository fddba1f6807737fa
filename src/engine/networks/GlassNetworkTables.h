#pragma once

#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <cstdint>

namespace tessmark
{

/** One Glass line: nominal line time and allpass time (rounded up to primes at preparation), the period of
    its random modulation at Mod 0, and its allpass gain. */
struct GlassLineSpec
{
    double lineSeconds;
    double allpassSeconds;
    double lfoPeriod;
    float allpassGain;
};

constexpr std::array<GlassLineSpec, 8> kGlassLines = {{
    {0.056, 0.020346, 1.5, 0.6f},
    {0.063, 0.024421, 1.6, -0.6f},
    {0.073, 0.031604, 1.8, 0.6f},
    {0.081, 0.027333, 2.1, -0.6f},
    {0.089, 0.022904, 2.3, 0.6f},
    {0.094, 0.029291, 3.3, -0.6f},
    {0.049, 0.013458, 5.5, 0.6f},
    {0.044, 0.019123, 8.2, -0.6f},
}};

/** Glass's state and what is done to it outside the per-sample loops: preparation (prime lengths),
    clearing and the coefficient updates. The network and its frozen per-sample reference both build on
    it, so that the two cannot drift apart in anything but their loops. */
struct GlassState
{
    static constexpr int kLines = static_cast<int>(kGlassLines.size());

    /** The smallest prime above round(seconds * rate) (half up); a rounded value of 2 or less gets + 1. */
    static int primeLength(double seconds, double rate);

    GlassState();

    /** Fixes the random generators of the line oscillators (reproducible tests). */
    void setSeed(int64_t seed);
    void setLfoRates(float mod);
    void prepareState(double newRate);
    void resetState();
    void updateState(const EngineValues& v);

    double rate = 44100.0;
    EngineValues values;
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float inputGain = 0.5f;
    float modDepth = 0.1f;
    std::array<int, kLines> lineLength{};
    std::array<int, kLines> allpassLength{};
    std::array<GlideDelay, kLines> lines;
    std::array<FixedAllpass, kLines> allpasses;
    std::array<TptOnePole, kLines> lowPass;
    std::array<float, kLines> decay{};
    std::array<KX_QuadratureOsc, kLines> lfo;
    std::array<float, kLines> output{};
    std::array<float, kLines> mixVector{};
    Biquad eqL, eqR;
};

} // namespace tessmark
