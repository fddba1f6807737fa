/*
 * Runs the shimmer loop one sample at a time: each channel's glide delay reads the last feedback,
 * which is scaled, summed with the fading input, saturated through a tone filter, then split
 * between two gated pitch-shifter pairs and two allpass chains. The output is half the shifted sum
 * plus the chain output, and its high-passed copy becomes the next feedback. While a freeze is
 * held, no input enters, the line modulation stops and only the allpass chains recirculate.
 */
#include "engine/networks/reference/ShimmerReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using K = ShimmerConstants;

void ShimmerNetwork::process(float* left, float* right, int n)
{
    // Converts milliseconds to samples for the line targets: 48 per ms at 48 kHz.
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    for (int i = 0; i < n; ++i)
    {
        if (freezehold::holding(freeze))
        {
            // A held frozen tail: the smoothers, vibrato and shifters keep running, the line modulation
            // waits, the lines are read at whole samples, the tone filters and high-passes follow the
            // loop without being in it, and only the allpass chains recirculate (the shifters are heard).
            feedbackSmoother.step();
            lineModSmoother.step();
            const float vib = vibratoSmoother.step();
            vibratoA.advanceShape(KX_QuadratureOsc::sine);
            vibratoB.advanceShape(KX_QuadratureOsc::sine);
            const float vA = static_cast<float>(vibratoA.value) * 0.5f * vib;
            const float vB = static_cast<float>(vibratoB.value) * 0.5f * vib;
            setPairInterval(shifter1, shifter2, interval1 + vA);
            setPairInterval(shifter3, shifter4, interval2 + vB);
            const float l = lineL.processHeld(feedbackL, 0.0f);
            const float rr = lineR.processHeld(feedbackR, 0.0f);
            toneFilterL.process(std::tanh(l));
            toneFilterR.process(std::tanh(rr));
            const float k1 = gate1.step();
            const float k2 = gate2.step();
            const float p1 = shifter1.process(0.5f * l) * k1;
            const float q1 = shifter2.process(0.5f * rr) * k1;
            const float pL = shifter3.process(0.5f * l) * k2 + p1;
            const float pR = shifter4.process(0.5f * rr) * k2 + q1;
            const float c = chain2.processLeft(chain1.processLeft(l));
            const float d = chain2.processRight(chain1.processRight(rr));
            const float outL = 0.5f * pL + c;
            const float outR = 0.5f * pR + d;
            hpL.process(outL);
            hpR.process(outR);
            feedbackL = c;
            feedbackR = d;
            left[i] = outL;
            right[i] = outR;
            continue;
        }
        const float frz = freeze.step();
        const float fb = feedbackSmoother.step();
        const float vib = vibratoSmoother.step();

        lfo.advanceRandomHold();
        const auto r = static_cast<float>(lfo.heldUnipolar);
        vibratoA.advanceShape(KX_QuadratureOsc::sine);
        vibratoB.advanceShape(KX_QuadratureOsc::sine);

        const float m = lineModSmoother.step();
        // The random offset is centred on zero: r = 0 gives -0.125 m ms, r = 1 gives +0.125 m ms,
        // and the right line takes the opposite sign, so the two lines spread apart around
        // kLineDelayMs.
        const float o = m * (r * 0.25f - 0.125f);
        lineL.glide.target = (static_cast<float>(K::kLineDelayMs) + o) * samplesPerMs;
        lineR.glide.target = (static_cast<float>(K::kLineDelayMs) - o) * samplesPerMs;

        // Half-scale vibrato times its smoothed depth is added to each pair's interval, so both
        // shifters of a pair bend together.
        const float vA = static_cast<float>(vibratoA.value) * 0.5f * vib;
        const float vB = static_cast<float>(vibratoB.value) * 0.5f * vib;
        setPairInterval(shifter1, shifter2, interval1 + vA);
        setPairInterval(shifter3, shifter4, interval2 + vB);

        // While freezing, the loop runs at unit gain and the input fades by 1 - frz; otherwise the
        // smoothed feedback is scaled by kLoopScale.
        const float g = frz != 0.0f ? 1.0f : K::kLoopScale * fb;
        const float loopL = lineL.process(feedbackL, 0.0f) * g + left[i] * (1.0f - frz) * K::kInputGain;
        const float loopR = lineR.process(feedbackR, 0.0f) * g + right[i] * (1.0f - frz) * K::kInputGain;

        // Frozen, the tone filters drop out of the loop so the held tail keeps its brightness.
        const float tL = toneFilterL.process(std::tanh(loopL));
        const float tR = toneFilterR.process(std::tanh(loopR));
        const float l = loopL * frz + tL * (1.0f - frz);
        const float rr = loopR * frz + tR * (1.0f - frz);

        const float k1 = gate1.step();
        const float k2 = gate2.step();
        // Shifters 1 and 3 take the left signal, 2 and 4 the right; gate 1 scales the first pair,
        // gate 2 the second, and the pairs sum per channel.
        const float p1 = shifter1.process(0.5f * l) * k1;
        const float q1 = shifter2.process(0.5f * rr) * k1;
        const float pL = shifter3.process(0.5f * l) * k2 + p1;
        const float pR = shifter4.process(0.5f * rr) * k2 + q1;

        const float a = chain1.processLeft(l);
        const float b = chain1.processRight(rr);
        const float c = chain2.processLeft(a);
        const float d = chain2.processRight(b);

        const float outL = 0.5f * pL + c;
        const float outR = 0.5f * pR + d;
        // Only the feedback is high-passed; the output written back stays ahead of the filter.
        feedbackL = static_cast<float>(hpL.process(outL));
        feedbackR = static_cast<float>(hpR.process(outR));
        left[i] = outL;
        right[i] = outR;
    }
}

} // namespace tessmark::reference
