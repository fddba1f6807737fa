#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: ReferencePathTest renders the
// optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/HallNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <vector>

namespace tessmark::reference
{

using tessmark::HallConstants;

/** A ring of four branches (two modulated allpasses, a saturating band-pass, a modulated line), each fed
    the diffused mono input plus the previous branch scaled by the loop gain; the fourth feeds the first on
    the next sample. The loop gain is handed in per block, so a second instance can run the same ring with
    a gain of its own.

    Per sample: four fixed allpasses, eight interpolated allpasses, eight saturating one-poles (ten tanh),
    four glide delays, two biquads and six oscillator steps. */
class HallNetwork final : public ReverbNetwork
{
public:
    HallNetwork() { HallPreparation::construct(*this); }

    void prepare(double sampleRate) override;
    void reset() override;
    /** Tone, EQ, modulation and input filter from the engine values; the loop gain becomes the
        normalised Time. */
    void updateCoefficients(const EngineValues& values) override;
    /** The ring at the loop gain stored by the last coefficient update. */
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    /** The ring at an explicit loop gain (0 = single pass, 1 = no decay). */
    void processWithLoopGain(float* left, float* right, int n, float loopGain);

    /** Only the branch low-passes, the two random-hold rates and the modulation depth: the input gain,
        input filter and EQs keep whatever they have (as prepared when no update ever ran). */
    void setToneAndModulation(float toneHz, float modNormalised);

    float getStoredLoopGain() const noexcept { return storedLoopGain; }

private:
    friend struct tessmark::HallPreparation;

    struct BranchAllpass
    {
        std::vector<float> buffer;
        int capacity = 1;
        int writeIndex = 0;
        OnePoleSmoother glide; // delay in samples
        int baseSamples = 0;

        void prepare(int capacitySamples, double fs)
        {
            HallPreparation::prepareBranchAllpass(*this, capacitySamples, fs);
        }
        void clear() { HallPreparation::clearBranchAllpass(*this); }
        /** The delay glides to target; interpolated read; w = quantise(-c r + x); returns c w + r. */
        float process(float target, float x, float c);
        /** A held frozen tail: the glide waits and the read takes the whole sample nearest it. */
        float processHeld(float x, float c);
    };

    struct Branch
    {
        BranchAllpass ap1, ap2;
        SatOnePole lp1, lp2;
        GlideDelay line;
    };

    double rate = 48000.0;
    OnePoleSmoother freeze;
    float inputGain = HallConstants::initialInputGain;
    SatOnePole inputFilter;
    std::array<FixedAllpass, 4> inputAllpasses;
    std::array<Branch, HallConstants::kBranches> branches;
    float previousOutput = 0.0f;
    KX_QuadratureOsc oscA, oscB, oscC;
    float modDepth = HallConstants::initialModDepth;
    Biquad eqL, eqR;
    float storedLoopGain = 0.5f;
};

} // namespace tessmark::reference
