#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "engine/networks/GlassNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark::reference
{

/** Glass (Type 5): an eight-line feedback delay network. The line inputs are mixed by an 8-point Hadamard
    transform; every line has a randomly modulated prime length, an allpass of prime length, a Tone
    low-pass and a decay gain from Time.

    Per sample: one tanh and a saturating one-pole on the input, eight random-hold oscillator steps, eight
    interpolated line reads, eight allpasses, eight one-pole low-passes, a 24-add Hadamard transform and two
    biquads. */
class GlassNetwork final : public ReverbNetwork, protected GlassState
{
public:
    using GlassState::kLines;
    static constexpr float kHadamardScale = 0.35355339f; // 1 / sqrt(8)

    using GlassState::primeLength;

    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& v) override { updateState(v); }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    using GlassState::setSeed;
};

} // namespace tessmark::reference
