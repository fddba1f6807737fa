#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: ReferencePathTest renders the
// optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/Biquad.h"
#include "dsp/InputDiffuser.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/FormantNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/reference/HallReference.h"

#include <array>

namespace tessmark::reference
{

using tessmark::FormantConstants;

/** Diffused input through three modulated formant band-passes (each two cascaded biquads) into a Hall
    ring of its own. Per sample: one sine step, one tanh and saturating low-pass, six biquads redesigned
    (three tangents, the second of each pair copies the first) while Mod moves them, plus the Hall ring;
    the input diffuser runs over the block first. */
class FormantNetwork final : public ReverbNetwork
{
public:
    static constexpr int kFormants = FormantConstants::kFormants;

    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    /** Mutes this network's input and holds the hall's loop together. */
    void setFreeze(bool on) override
    {
        freeze.target = on ? 1.0f : 0.0f;
        hall.setFreeze(on);
    }

    /** The formant stage alone: writes the hall's input for n samples of the (already diffused) block.
        Advances the freeze smoother, the LFO and the filter states. */
    void shapeFormants(const float* left, const float* right, float* hallInput, int n);

    double rate = 44100.0;
    OnePoleSmoother freeze;
    InputDiffuser diffuser;
    float diffuseAmount = 0.0f;
    SatOnePole inputFilter;
    KX_QuadratureOsc lfo;
    float modDepth = 0.0f;
    std::array<float, kFormants> frequency{}; // Hz
    std::array<float, kFormants> levelDb{};
    std::array<float, kFormants> levelGain{}; // 10^(L/20), 0 at or below -100 dB
    double q = FormantConstants::kPreparedQ;
    std::array<Biquad, kFormants> bandA, bandB;
    HallNetwork hall; // its own coefficient update never runs: input gain, input filter and EQs stay prepared
    float hallGain = 0.75f;

private:
    void designBand(size_t k, double fc);
};

} // namespace tessmark::reference
