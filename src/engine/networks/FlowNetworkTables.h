#pragma once

#include "dsp/AllpassChain4.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Flow's constants: the smear (start times of its two prime tables, memory and gain of its allpasses) and
    the tank (line time and capacity, oscillator rate, prepared Tone limit, allpass chain). */
struct FlowConstants
{
    static constexpr int smearStages = 25;
    static constexpr double smearStartMsA = 5.0;
    static constexpr double smearStartMsB = 6.0;
    static constexpr double smearMemoryMs = 10.0;
    static constexpr float smearGain = 0.618f;
    static constexpr double lineMs = 105.0;
    static constexpr double lineCapacityMs = 150.0;
    static constexpr double lfoHz = 10.0;
    static constexpr double preparedToneHz = 4700.0;
    static constexpr float inputGain = 0.708f;
    static constexpr std::array<double, 4> chainMs = {15.0, 24.0, 33.0, 41.0};
    static constexpr std::array<float, 4> chainGains = {0.8f, 0.75f, 0.72f, 0.65f};
};

/** Flow's state and what is done to it outside the per-sample loops: preparation (the smear's prime
    tables), clearing and the coefficient updates. The network and its frozen per-sample reference both
    build on it, so that the two cannot drift apart in anything but their loops. */
struct FlowState
{
    static constexpr int kSmearStages = FlowConstants::smearStages;

    /** P = the smallest prime above int(ms * rate * 0.001); the table is the next prime above P, then P,
        then the primes below P in descending order (1 where the primes run out at absurdly low rates). */
    static std::array<int, kSmearStages> smearTable(double ms, double rate);

    void prepareState(double newRate);
    void resetState();
    void updateState(const EngineValues& v);

    double rate = 44100.0;
    EngineValues values;

    // Stage 1.
    float blend = 0.5f;
    std::array<int, kSmearStages> tableA{}, tableB{};
    std::array<FixedAllpass, kSmearStages> smearA, smearB;

    // Stage 2.
    OnePoleSmoother freeze;
    float decay = 0.75f;
    float depth = 1.0f;
    KX_QuadratureOsc lfo;
    GlideDelay lineL, lineR;
    SatOnePole inputFilterL, inputFilterR, toneFilterL, toneFilterR;
    AllpassChain4 chains;
    float previousL = 0.0f, previousR = 0.0f;
};

} // namespace tessmark
