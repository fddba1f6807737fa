#pragma once

#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/RoomNetworkTables.h"

#include <array>
#include <vector>

namespace tessmark
{

/** Six lowpass-feedback combs per channel with randomly wandering delays, summed into one allpass per
    channel; the right bank is 23 samples longer and sums with alternating signs. Room B puts a first-order
    allpass inside every comb loop and does not smooth the base delay.

    The twelve lines are kept side by side (one memory, one write position, shared glide poles): their
    glides step as one vectorisable loop and the reads and writes follow in a plain scalar loop. The input
    high-passes run over a chunk ahead of the combs, since nothing feeds back into them.
    Per sample: about 36 glide steps, twelve two-tap reads and writes, six oscillator steps, two allpasses
    and two saturating input filters (rational tanh). */
template <bool LoopAllpass> class CombRoomNetwork final : public ReverbNetwork, public RoomState
{
public:
    static constexpr int kLines = 2 * RoomConstants::kCombs; // left 0..5, right 6..11

    void prepare(double sampleRate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

private:
    /** One comb sample for all twelve lines; returns the two bank sums. */
    void combStep(float inL, float inR, float frz, float& sumL, float& sumR);
    /** The network as it runs unfrozen or fading into a freeze. */
    void processRunning(float* xL, float* xR, int n);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no damping, still lines read at whole
        samples. */
    void processHeld(float* xL, float* xR, int n);

    // The twelve lines, structure of arrays.
    std::vector<float> memory; // kLines * capacity, line j at j * capacity
    int capacity = 1;
    int writeIndex = 0; // may equal capacity until the next write wraps it
    float baseA = 0.0f, baseB = 1.0f, modA = 0.0f, modB = 1.0f, totalA = 0.0f, totalB = 1.0f;
    alignas(16) std::array<float, kLines> delayMs{};
    alignas(16) std::array<int, kLines> baseSamples{};
    alignas(16) std::array<float, kLines> baseSamplesF{};
    alignas(16) std::array<float, kLines> wander{};           // the oscillators' offsets in whole samples
    std::array<double, RoomConstants::kCombs> wanderSource{}; // the oscillator values they came from
    double leftWanderSamples = 0.0, rightWanderSamples = 0.0;
    alignas(16) std::array<float, kLines> feedbackGain{};
    alignas(16) std::array<float, kLines> baseCurrent{}, baseTarget{};
    alignas(16) std::array<float, kLines> modCurrent{};
    alignas(16) std::array<float, kLines> totalCurrent{};
    alignas(16) std::array<float, kLines> dampState{};
    alignas(16) std::array<float, kLines> previousRead{};   // loop allpass input memory (Room B)
    alignas(16) std::array<float, kLines> previousResult{}; // loop allpass output memory (Room B)
};

using RoomNetwork = CombRoomNetwork<false>;
using RoomBNetwork = CombRoomNetwork<true>;

extern template class CombRoomNetwork<false>;
extern template class CombRoomNetwork<true>;

} // namespace tessmark
