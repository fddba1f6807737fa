#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: the reference-path test renders
// the optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/FrequencyShifter.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark::reference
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

/** Eight-line feedback delay network with a Hadamard mix and a single-sideband frequency shifter in
    every line's feedback path, so each recirculation moves the spectrum by the shift frequency. Per
    sample: one tanh and saturating low-pass, eight glide delays, eight quadrature reads for the delay
    modulation, a size-8 Walsh-Hadamard transform, eight one-pole low-passes and, with a shift, eight
    shifters (a quadrature read and eight allpass stages each). */
class BodeNetwork final : public ReverbNetwork
{
public:
    static constexpr int kLines = BodeConstants::kLines;

    BodeNetwork();

    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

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

private:
    void setDecay(float decayMs);
};

} // namespace tessmark::reference
