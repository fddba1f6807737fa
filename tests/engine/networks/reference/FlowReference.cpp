/*
 * Reference Flow processing. Blocks are cut into pieces of at most kMaxNetworkBlock; each piece is
 * copied into stack buffers, smeared in full and then passed through the tank in full. The smear
 * runs the left input through allpass pairs and blends the result into both channels by `blend`.
 * The tank is a pair of feedback lines whose delays are moved in opposite directions by a
 * random-hold oscillator. Freeze crossfades the input, decay and tone filter out of the loop and,
 * once held, switches to whole-sample reads with the oscillator stopped.
 */
#include "engine/networks/reference/FlowReference.h"

#include "dsp/DspMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/Primes.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

void FlowNetwork::process(float* left, float* right, int n)
{
    for (int start = 0; start < n; start += kMaxNetworkBlock)
        processPiece(left + start, right + start, std::min(kMaxNetworkBlock, n - start));
}

void FlowNetwork::processPiece(float* left, float* right, int n)
{
    // These are fixed-size stack arrays, so n must not exceed kMaxNetworkBlock, which process
    // guarantees.
    float bufL[kMaxNetworkBlock];
    float bufR[kMaxNetworkBlock];
    std::copy(left, left + n, bufL);
    std::copy(right, right + n, bufR);
    smear(bufL, bufR, n);
    tank(bufL, bufR, n);
    std::copy(bufL, bufL + n, left);
    std::copy(bufR, bufR + n, right);
}

void FlowNetwork::smear(float* left, float* right, int n)
{
    const float m = blend;
    for (int s = 0; s < n; ++s)
    {
        float x = left[s];
        for (size_t k = 0; k < kSmearStages; ++k)
        {
            x = smearA[k].process(x, FlowConstants::smearGain);
            x = smearB[k].process(x, FlowConstants::smearGain);
        }
        left[s] = left[s] * (1.0f - m) + x * m;
        // Only the left input is smeared; the right input survives only in the dry part. At m = 1
        // both channels carry the same smeared signal.
        right[s] = right[s] * (1.0f - m) + x * m;
    }
}

void FlowNetwork::tank(float* left, float* right, int n)
{
    for (int s = 0; s < n; ++s)
    {
        if (freezehold::holding(freeze))
        {
            // A held frozen tail: the oscillator waits, the lines are read at whole samples and the
            // filters follow the loop without being in it.
            const float dL = lineL.processHeld(previousL, 0.0f);
            const float dR = lineR.processHeld(previousR, 0.0f);
            inputFilterL.process(std::tanh(left[s]));
            inputFilterR.process(std::tanh(right[s]));
            toneFilterL.process(std::tanh(dL));
            toneFilterR.process(std::tanh(dR));
            previousL = chains.processLeft(dL);
            previousR = chains.processRight(dR);
            left[s] = previousL;
            right[s] = previousR;
            continue;
        }
        const float frz = freeze.step();
        const float k = 1.0f - frz;

        lfo.advanceRandomHold();
        // A held value of 0 gives -0.125·depth and a value of 1 gives +0.125·depth. The right line
        // receives the opposite offset.
        const float o = (static_cast<float>(lfo.heldUnipolar) * 0.25f - 0.125f) * depth;
        lineL.setDelayMs(FlowConstants::lineMs + static_cast<double>(o));
        lineR.setDelayMs(FlowConstants::lineMs - static_cast<double>(o));

        const float dL = lineL.process(previousL, 0.0f);
        const float dR = lineR.process(previousR, 0.0f);
        // Any nonzero freeze level already removes the decay.
        const float gain = frz != 0.0f ? 1.0f : decay;

        const float inL = left[s];
        const float inR = right[s];
        // Only the input's difference from its saturating low-pass enters the loop, scaled by k,
        // so it vanishes at full freeze.
        const float tL =
            dL * gain + k * FlowConstants::inputGain * (inL - inputFilterL.process(std::tanh(inL)));
        const float tR =
            dR * gain + k * FlowConstants::inputGain * (inR - inputFilterR.process(std::tanh(inR)));
        const float qL = toneFilterL.process(std::tanh(tL));
        const float qR = toneFilterR.process(std::tanh(tR));
        // Unfrozen, the loop passes through the tone filter; frozen, the filter is bypassed.
        const float outL = chains.processLeft(tL * frz + qL * k);
        const float outR = chains.processRight(tR * frz + qR * k);

        // These outputs feed the lines on the next sample.
        previousL = outL;
        previousR = outR;
        left[s] = outL;
        right[s] = outR;
    }
}

} // namespace tessmark::reference
