#pragma once

#include "dsp/FixedAllpass.h"
#include "dsp/OnePoleSmoother.h"

#include <array>

namespace tessmark
{

/** Four allpasses per channel in front of the networks; the channels never exchange signal. */
class InputDiffuser
{
public:
    static constexpr double kLeftMs[4] = {2.86, 4.08, 6.10, 10.07};
    static constexpr double kRightMs[4] = {3.42, 4.65, 5.56, 9.18};
    static constexpr double kCapacityMs = 20.0;
    static constexpr float kGain = 0.625f;

    /** Memories sized for 44100 Hz (882 samples) until the first prepare. */
    InputDiffuser();

    /** Reallocates and zeroes the memories (20 ms each) and resets the amount smoother. */
    void prepare(double fs);
    void clear();

    /** In place; amount 0 leaves the signal untouched, 1 replaces it with the diffused signal.
        Eight allpass steps and one smoother step per sample, the allpasses stage by stage over runs. */
    void process(float* left, float* right, int n, float amount);

    std::array<FixedAllpass, 4> leftStages;
    std::array<FixedAllpass, 4> rightStages;
    OnePoleSmoother amountSmoother; // a(0.01), target stays 0
    double sampleRate = 44100.0;
};

} // namespace tessmark
