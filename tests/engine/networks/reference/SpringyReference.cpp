/*
 * Runs the mono spring loop in pieces of at most kMaxNetworkBlock samples, the size of outBuffer.
 * Each sample, the input minus its saturated low-pass joins the feedback in a tanh. It then passes
 * the input cascade, lineA, the high-pass, two allpasses, lineB (with the input added again), the
 * low-pass and two more allpasses back to the feedback, and the sum of both line stages goes to
 * outBuffer. A second pass sends the buffer through the output cascade and writes the same sample
 * to both channels.
 */
#include "engine/networks/reference/SpringyReference.h"

#include "dsp/DspMath.h"
#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

void SpringyNetwork::process(float* left, float* right, int n)
{
    for (int start = 0; start < n; start += kMaxNetworkBlock)
        processPiece(left + start, right + start, std::min(kMaxNetworkBlock, n - start));
}

void SpringyNetwork::processPiece(float* left, float* right, int n)
{
    const float c = dispersion;
    const float time = values.time;

    for (int i = 0; i < n; ++i)
    {
        const float s = left[i] + right[i];
        if (freezehold::holding(freeze))
        {
            // A held frozen tail: no input or saturation, the filters follow the loop without being in it,
            // the lines are read at whole samples.
            inputFilter.process(std::tanh(s));
            input = 0.0f;
            const float r1 = lineA.processHeld(cascadeIn.process(feedback, c), 0.0f);
            highPass.process(r1);
            const float b = loopAllpassStep(1, loopAllpassStep(0, r1));
            const float r2 = lineB.processHeld(b, 0.0f);
            lowPass.process(r2);
            feedback = loopAllpassStep(3, loopAllpassStep(2, r2));
            outBuffer[static_cast<size_t>(i)] = r2 + r1;
            continue;
        }
        const float frz = freeze.step();
        const float k = 1.0f - frz;

        const float lp = inputFilter.process(std::tanh(s));
        input = 0.5f * k * (s - lp);

        const float g = frz != 0.0f ? 1.0f : time;
        const float u = std::tanh(g * feedback + input);

        const float r1 = lineA.process(cascadeIn.process(u, c), 0.0f);
        const auto h = static_cast<float>(highPass.process(r1));
        // The freeze crossfades each filter out of the loop: frz = 1 leaves the raw line read.
        const float a1 = r1 * frz + h * k;

        const float b = loopAllpassStep(1, loopAllpassStep(0, a1));

        const float r2 = lineB.process(b + input, 0.0f);
        const auto l = static_cast<float>(lowPass.process(r2));
        const float a2 = r2 * frz + l * k;

        feedback = loopAllpassStep(3, loopAllpassStep(2, a2));
        outBuffer[static_cast<size_t>(i)] = a2 + a1;
    }

    // The output cascade keeps its own state, so running it after the loop gives the same samples
    // as running it inline.
    for (int i = 0; i < n; ++i)
    {
        const float y = cascadeOut.process(outBuffer[static_cast<size_t>(i)], c);
        left[i] = y;
        right[i] = y;
    }
}

} // namespace tessmark::reference
