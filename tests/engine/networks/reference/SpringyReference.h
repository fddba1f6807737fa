#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/SpringyNetworkTables.h"

#include <array>

namespace tessmark::reference
{

/** A cascade of 100 dispersive allpasses, each (-c - z^-4) / (1 + c z^-4). Every stage keeps its last four
    inputs and outputs; the output of stage j is the input of stage j + 1, so one history row per level
    (input, after stage 1, ..., after stage 100) holds them all. All rows share one time index modulo 4. */
struct DispersiveCascade
{
    static constexpr int kStages = 100;

    std::array<std::array<float, 4>, kStages + 1> history{}; // [level][time mod 4]
    int phase = 0;                                           // time mod 4 of the next sample

    void clear()
    {
        for (auto& row : history)
            row.fill(0.0f);
        phase = 0;
    }

    /** One sample through the 100 stages: y = -c (x + y4) - x4 per stage. */
    float process(float x, float c)
    {
        const auto k = static_cast<size_t>(phase);
        for (size_t j = 0; j < kStages; ++j)
        {
            const float x4 = history[j][k];
            const float y4 = history[j + 1][k];
            const float y = -c * (x + y4) - x4;
            history[j][k] = x;
            x = y;
        }
        history[kStages][k] = x;
        phase = (phase + 1) & 3;
        return x;
    }
};

/** Springy (Type 4): a mono spring model. Two 100-stage dispersive cascades wrap a loop of two glide
    delays, a high-pass, a low-pass and four allpasses; both outputs carry the same signal.

    Mod has no effect: the lines stay at 41 and 33 ms. A modulation of them was left out on purpose: the
    sound this network is meant to have is that of fixed lines.

    Per sample: 200 cascade stages (three flops each), two
    tanh and a saturating one-pole on the input, two interpolated line reads, two biquads, four allpasses. */
class SpringyNetwork final : public ReverbNetwork
{
public:
    void prepare(double newRate) override { SpringyPreparation::prepare(*this, newRate); }
    void reset() override { SpringyPreparation::reset(*this); }
    void updateCoefficients(const EngineValues& v) override
    {
        SpringyPreparation::updateCoefficients(*this, v);
    }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }
    /** Zeroes lineA, lineB and the feedback value (the engine switched to Springy). */
    void onSelected() override { SpringyPreparation::onSelected(*this); }

private:
    friend struct tessmark::SpringyPreparation;

    /** At most kMaxNetworkBlock samples (the size of outBuffer). */
    void processPiece(float* left, float* right, int n);

    /** One loop allpass step: v = x + 0.6 d; memory <- (v + 0.1) - 0.1; y = d - 0.6 v (the FixedAllpass
        step with gain -0.6 and the delay equal to the memory length). */
    float loopAllpassStep(size_t i, float x)
    {
        return loopAllpass[i].process(x, -SpringyConstants::allpassGain);
    }

    double rate = 44100.0;
    EngineValues values;
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float dispersion = 0.5f;
    float loopGain = 0.5f; // normalised Time, read at the start of each block
    DispersiveCascade cascadeIn, cascadeOut;
    GlideDelay lineA, lineB;
    Biquad highPass, lowPass;
    std::array<FixedAllpass, 4> loopAllpass;
    float input = 0.0f;
    float feedback = 0.0f;
    std::array<float, kMaxNetworkBlock> outBuffer{};
};

} // namespace tessmark::reference
