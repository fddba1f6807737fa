#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "engine/networks/BodeNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark::reference
{

/** Eight-line feedback delay network with a Hadamard mix and a single-sideband frequency shifter in
    every line's feedback path, so each recirculation moves the spectrum by the shift frequency. Per
    sample: one tanh and saturating low-pass, eight glide delays, eight quadrature reads for the delay
    modulation, a size-8 Walsh-Hadamard transform, eight one-pole low-passes and, with a shift, eight
    shifters (a quadrature read and eight allpass stages each). */
class BodeNetwork final : public ReverbNetwork, public BodeState
{
public:
    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& values) override { updateState(values); }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }
};

} // namespace tessmark::reference
