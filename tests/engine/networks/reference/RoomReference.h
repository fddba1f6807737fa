#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: ReferencePathTest renders the
// optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/OnePoleSmoother.h"
#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/RoomNetworkTables.h"

#include <array>
#include <vector>

namespace tessmark::reference
{

/** Six lowpass-feedback combs per channel with randomly wandering delays, summed into one allpass per
    channel; the right bank is 23 samples longer and sums with alternating signs. Room B puts a first-order
    allpass inside every comb loop and does not smooth the base delay.

    Per sample: twelve comb lines (three smoother steps and a two-tap read each), six oscillator steps,
    two allpasses and two saturating input filters (three tanh per channel). */
template <bool LoopAllpass> class CombRoomNetwork final : public ReverbNetwork, public RoomState
{
public:
    void prepare(double sampleRate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

private:
    struct CombLine
    {
        std::vector<float> buffer;
        int capacity = 1;
        int writeIndex = 0; // may equal capacity until the next write wraps it
        float delayMs = 0.0f;
        int baseSamples = 0;
        int modSamples = 0;
        float feedbackGain = 0.0f;
        float dampState = 0.0f;
        OnePoleSmoother baseGlide, modGlide, totalGlide;
        float previousRead = 0.0f;   // loop allpass input memory (Room B)
        float previousResult = 0.0f; // loop allpass output memory (Room B)

        /** One comb step: returns the read (Room B: the loop allpass result) that goes to the output. */
        float process(float in, int wanderSamples, float modDepth, float dEff, bool frozen);
        /** A held frozen tail: the glides wait, the read takes the whole sample nearest the delay, no
            damping, unit gain. */
        float processHeld();
    };

    /** Comb line j: left 0..5, right 6..11. */
    CombLine& comb(size_t j) { return j < left.size() ? left[j] : right[j - left.size()]; }

    std::array<CombLine, RoomConstants::kCombs> left, right;
};

using RoomNetwork = CombRoomNetwork<false>;
using RoomBNetwork = CombRoomNetwork<true>;

extern template class CombRoomNetwork<false>;
extern template class CombRoomNetwork<true>;

} // namespace tessmark::reference
