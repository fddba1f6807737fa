#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "engine/networks/FlowNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark::reference
{

/** Flow (Type 6), two stages in series: a smear of 25 double-allpass stages on the left input, blended into
    both channels by Param 1, then a stereo pair of randomly modulated feedback lines with saturating
    filters and a four-stage allpass chain each.

    Per sample: 50 allpasses (smear), one random-hold oscillator step, two interpolated line reads, four tanh
    and four saturating one-poles, eight allpasses (tank). */
class FlowNetwork final : public ReverbNetwork, protected FlowState
{
public:
    static constexpr int kSmearStages = FlowConstants::smearStages;

    using FlowState::smearTable;

    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& v) override { updateState(v); }
    /** Stage 1 over the block, then stage 2 over the block, through local arrays of kMaxNetworkBlock
        samples (longer blocks go in pieces). */
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    /** Fixes the random generator of the tank oscillator (reproducible tests). */
    void setSeed(int64_t seed) { lfo.setSeed(seed); }

private:
    void processPiece(float* left, float* right, int n);
    void smear(float* left, float* right, int n);
    void tank(float* left, float* right, int n);
};

} // namespace tessmark::reference
