#pragma once

#include "dsp/AllpassChain4.h"
#include "dsp/Biquad.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/PitchShifter.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"

namespace tessmark
{

/** Shimmer's constants. */
struct ShimmerConstants
{
    static constexpr double kLineCapacityMs = 150.0;
    static constexpr double kLineDelayMs = 105.0;
    static constexpr double kLineGlideSeconds = 0.1;
    static constexpr double kSmootherSeconds = 0.01; // feedback, vibrato, line modulation and gates
    static constexpr double kFreezeSeconds = 0.001;
    static constexpr double kLfoHz = 10.0; // random line modulation
    static constexpr double kVibratoAHz = 0.5;
    static constexpr double kVibratoBHz = 0.35;
    static constexpr double kPreparedToneMaxHz = 4700.0;
    static constexpr double kHighPassHz = 70.2;
    static constexpr double kHighPassQ = 0.7071;
    static constexpr float kInputGain = 0.708f;
    static constexpr float kLoopScale = 0.98f;
    static constexpr double kChain1Ms[4] = {2.0, 5.0, 11.0, 17.0};
    static constexpr float kChain1Gains[4] = {0.8f, 0.75f, 0.72f, 0.65f};
    static constexpr double kChain2Ms[4] = {23.0, 29.0, 41.0, 47.0};
    static constexpr float kChain2Gains[4] = {0.6f, 0.57f, 0.5f, 0.45f};
};

/** Shimmer's state and what is done to it outside the per-sample loop: preparation, clearing and the
    coefficient updates. The network and its frozen per-sample reference both build on it, so that the two
    cannot drift apart in anything but their loops. */
struct ShimmerState
{
    double rate = 44100.0;
    OnePoleSmoother freeze;
    OnePoleSmoother feedbackSmoother, vibratoSmoother, lineModSmoother, gate1, gate2;
    KX_QuadratureOsc lfo, vibratoA, vibratoB;
    GlideDelay lineL, lineR;
    SatOnePole toneFilterL, toneFilterR;
    PitchShifter shifter1, shifter2, shifter3, shifter4;
    AllpassChain4 chain1, chain2;
    Biquad hpL, hpR;
    float feedbackL = 0.0f, feedbackR = 0.0f;
    float interval1 = 0.0f, interval2 = 0.0f; // survive preparation
    bool active1 = false, active2 = false;
    bool gateOn1 = false, gateOn2 = false;
    float toneHz = 16000.0f;

    /** Everything but the per-sample loop's own choices (the network's AVX-512 build). */
    void prepareState(double newRate);
    void resetState();
    void updateState(const EngineValues& values);

    /** Both shifters of a pair get the same interval; the pow runs once for the pair. */
    static void setPairInterval(PitchShifter& a, PitchShifter& b, float s);
};

} // namespace tessmark
