#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/ShimmerNetworkTables.h"

namespace tessmark::reference
{

/** Stereo loop with four pitch shifters: each recirculation shifts the tail again by Param 1 and
    Param 2 semitones. Per sample: four pitch shifters (two glide reads, two sine steps and a tanh
    each), sixteen allpasses, two glide delays, two saturating low-passes, two biquads, five smoothers
    and up to two pow calls (one per interval pair). */
class ShimmerNetwork final : public ReverbNetwork, public ShimmerState
{
public:
    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& values) override { updateState(values); }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }
};

} // namespace tessmark::reference
