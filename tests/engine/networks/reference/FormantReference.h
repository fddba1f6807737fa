#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: ReferencePathTest renders the
// optimised network against it. Change it only together with a deliberate change of the sound.

#include "engine/networks/FormantNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/reference/HallReference.h"

namespace tessmark::reference
{

using tessmark::FormantConstants;

/** Diffused input through three modulated formant band-passes (each two cascaded biquads) into a Hall
    ring of its own. Per sample: one sine step, one tanh and saturating low-pass, six biquads redesigned
    (three tangents, the second of each pair copies the first) while Mod moves them, plus the Hall ring;
    the input diffuser runs over the block first. */
class FormantNetwork final : public ReverbNetwork, public FormantState<HallNetwork>
{
public:
    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    /** Mutes this network's input and holds the hall's loop together. */
    void setFreeze(bool on) override { setFrozen(on); }

    /** The formant stage alone: writes the hall's input for n samples of the (already diffused) block.
        Advances the freeze smoother, the LFO and the filter states. */
    void shapeFormants(const float* left, const float* right, float* hallInput, int n);

private:
    void designBand(size_t k, double fc);
};

} // namespace tessmark::reference
