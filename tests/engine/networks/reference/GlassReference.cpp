/*
 * Runs a feedback delay network of eight lines sample by sample. The high-passed mono input is
 * added to each line's previous output, the mix passes through a Walsh-Hadamard transform, and
 * each line is read at a randomly wandering length through an allpass and a low-pass. The left
 * channel sums all lines and the right alternates their signs, each through its own EQ biquad.
 * Preparation, reset and coefficient updates are delegated to GlassState.
 */
#include "engine/networks/reference/GlassReference.h"

#include "dsp/DspMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/Primes.h"

#include <cmath>

namespace tessmark::reference
{

void GlassNetwork::process(float* left, float* right, int n)
{
    // At full modDepth the lines wander by up to 7 samples.
    const float depth = 7.0f * modDepth;

    for (int s = 0; s < n; ++s)
    {
        const float x = left[s] + right[s];
        // A held frozen tail: the input filter follows the muted input, the oscillators and glides wait,
        // the lines are read at whole samples and nothing is low-passed.
        const bool held = freezehold::holding(freeze);
        // While held, the freeze smoother is not stepped, so the freeze stays exactly where it is.
        const float frz = held ? 1.0f : freeze.step();
        const float k = 1.0f - frz;
        const float lp = inputFilter.process(std::tanh(x));
        const float in = held ? 0.0f : inputGain * k * (x - lp);

        // Line lengths: even lines follow the held bipolar draw mapped to 0..1, odd lines the unipolar
        // draw mapped to -0.125..0.125.
        for (size_t i = 0; i < kLines && !held; ++i)
        {
            auto& osc = lfo[i];
            osc.advanceRandomHold();
            // With depth 7, an even line at 0.5 adds 3.5 samples. Odd lines move by at most ±0.875
            // samples.
            const float value = i % 2 == 0 ? static_cast<float>((osc.heldBipolar + 1.0) / 2.0)
                                           : static_cast<float>(osc.heldUnipolar) * 0.25f - 0.125f;
            lines[i].setDelaySamples(guard(value * depth + static_cast<float>(lineLength[i])));
        }

        if (held)
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i];
        }
        else if (frz == 0.0f)
        {
            // Decay is applied only when fully unfrozen. During a freeze fade the loop runs at
            // unity, so the tail stops decaying.
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] * decay[i] + in;
        }
        else
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] + in;
        }

        // Fast Walsh-Hadamard transform, natural order.
        for (size_t span = 1; span < kLines; span *= 2)
            for (size_t start = 0; start < kLines; start += 2 * span)
                for (size_t j = start; j < start + span; ++j)
                {
                    // Each stage performs four butterflies across the three spans 1, 2 and 4,
                    // which gives the 24 adds.
                    const float a = mixVector[j];
                    const float b = mixVector[j + span];
                    mixVector[j] = a + b;
                    mixVector[j + span] = a - b;
                }

        for (size_t i = 0; i < kLines; ++i)
        {
            // The transform alone gains sqrt(8). The scale makes it orthonormal, so decay[i] sets
            // the loop gain.
            const float v = mixVector[i] * kHadamardScale;
            float y = guard(held ? lines[i].processHeld(v, 0.0f) : lines[i].process(v, 0.0f));
            y = allpasses[i].process(y, kGlassLines[i].allpassGain);
            const float l = lowPass[i].lowpass(y);
            // The freeze crossfades from the low-passed read (k = 1) to the unfiltered read (frz =
            // 1), so a frozen tail stops losing highs.
            output[i] = held ? y : y * frz + l * k;
        }

        const float sum =
            output[0] + output[1] + output[2] + output[3] + output[4] + output[5] + output[6] + output[7];
        const float diff =
            output[0] - output[1] + output[2] - output[3] + output[4] - output[5] + output[6] - output[7];
        left[s] = static_cast<float>(eqL.process(0.4f * sum));
        right[s] = static_cast<float>(eqR.process(0.5f * diff));
    }
}

} // namespace tessmark::reference
