/*
 * Implements the hall ring. Each sample, the summed input is high-passed against a tanh-fed
 * saturating low-pass and sent through the fixed input allpasses. It is then fed to each branch in
 * turn with the previous branch's output, scaled by the loop gain. A branch runs two gliding
 * allpasses, two cascaded saturating low-poles and a gliding delay line. Fixed taps of the branch
 * outputs feed one EQ per channel. Preparation, reset and tone updates go through HallPreparation,
 * and process simply calls processWithLoopGain with storedLoopGain.
 */
#include "engine/networks/reference/HallReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using HC = HallConstants;

// As an example of the interpolated read, writeIndex 10 and d 3.25 give p 6.75. That yields m 6
// and f 0.75, so r = 0.75 buf[7] + 0.25 buf[6]. The write and output form an allpass with
// coefficient c.
float HallNetwork::BranchAllpass::process(float target, float x, float c)
{
    glide.target = target;
    const float d = glide.step();
    const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    const float r = f * buffer[static_cast<size_t>(wrapIndex(m + 1, capacity))] +
                    (1.0f - f) * buffer[static_cast<size_t>(wrapIndex(m, capacity))];
    const float w = quantise(-c * r + x);
    buffer[static_cast<size_t>(writeIndex)] = w;
    // The write position wraps to 0 after capacity - 1.
    writeIndex = (writeIndex + 1) % capacity;
    return c * w + r;
}

void HallNetwork::prepare(double sampleRate)
{
    HallPreparation::prepare(*this, sampleRate);
}

void HallNetwork::reset()
{
    HallPreparation::reset(*this);
}

void HallNetwork::setToneAndModulation(float toneHz, float modNormalised)
{
    HallPreparation::setToneAndModulation(*this, toneHz, modNormalised);
}

void HallNetwork::updateCoefficients(const EngineValues& values)
{
    setToneAndModulation(values.toneHz, values.mod);
    HallPreparation::updateRest(*this, values);
}

float HallNetwork::BranchAllpass::processHeld(float x, float c)
{
    // glide.current is rounded without a step, so the delay stays where the glide stood when the
    // hold began.
    const float d = std::nearbyint(glide.current);
    const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
    const float r = buffer[static_cast<size_t>(wrapIndex(static_cast<int>(p), capacity))];
    const float w = quantise(-c * r + x);
    buffer[static_cast<size_t>(writeIndex)] = w;
    if (++writeIndex >= capacity)
        writeIndex = 0;
    return c * w + r;
}

void HallNetwork::process(float* left, float* right, int n)
{
    processWithLoopGain(left, right, n, storedLoopGain);
}

void HallNetwork::processWithLoopGain(float* left, float* right, int n, float loopGain)
{
    // This converts the wander into samples. At 48 kHz it is 24 samples, so a value of 1 at full
    // modDepth moves an allpass by 24 samples.
    const double msToSamplesHalf = rate * 0.5 * 0.001; // the allpass wander: up to +-0.5 ms
    const auto lineScale = rate * 0.001;

    for (int s = 0; s < n; ++s)
    {
        // A held frozen tail: the ring passes its band-passes by (they follow it), the oscillators and
        // glides wait and every read takes the whole sample nearest its delay.
        const bool held = freezehold::holding(freeze);
        // The smoother is stepped only after held is taken. The held path sees the state from
        // before this sample's step.
        const float frz = freeze.step();

        const float sum = left[s] + right[s];
        const float lp = inputFilter.process(std::tanh(sum));
        float in = (1.0f - frz) * inputGain * (sum - lp);
        for (auto& ap : inputAllpasses)
            in = ap.process(in, HC::inputAllpassGain);

        if (held)
        {
            std::array<float, HC::kBranches> o{};
            for (size_t i = 0; i < branches.size(); ++i)
            {
                auto& b = branches[i];
                // Branch i is fed branch i-1's output from this same sample. The first branch gets
                // the last branch's output from the previous sample through previousOutput.
                const float y1 = b.ap1.processHeld(previousOutput + in, HC::branchAllpassGain);
                const float y2 = b.ap2.processHeld(y1, HC::branchAllpassGain);
                b.lp2.process(std::tanh(b.lp1.process(std::tanh(y2))));
                // While held, the line takes y2 directly. The low-passes run only so their state
                // keeps following the ring.
                o[i] = b.line.processHeld(y2, 0.0f);
                previousOutput = o[i];
            }
            left[s] = static_cast<float>(
                eqL.process(static_cast<double>(HC::tapMain * o[0] + HC::tapSide * o[1] + o[2])));
            right[s] = static_cast<float>(
                eqR.process(static_cast<double>(HC::tapMain * o[3] + HC::tapSide * o[0] + o[2])));
            continue;
        }

        oscA.advanceRandomHold();
        oscB.advanceRandomHold();
        const double a = oscA.value;
        // The unipolar draw is mapped to -0.125..0.125, so ap2 wanders an eighth as far as ap1.
        const double bShifted = oscB.heldUnipolar * 0.25 - 0.125;
        const double wanderA = a * msToSamplesHalf * static_cast<double>(modDepth);
        const double wanderB = bShifted * msToSamplesHalf * static_cast<double>(modDepth);

        // As soon as freeze is partly on, the ring runs at unity gain regardless of the gain
        // handed in.
        const float g = frz != 0.0f ? 1.0f : loopGain;

        std::array<float, HC::kBranches> o{};
        for (size_t i = 0; i < branches.size(); ++i)
        {
            auto& b = branches[i];

            // The smoothed random runs once per branch: four steps per sample.
            oscC.advanceShape(KX_QuadratureOsc::randSmooth);
            const auto c = static_cast<float>(oscC.value);
            // This is the line target in milliseconds times lineScale. At 48 kHz, 1 ms is 48
            // samples.
            b.line.glide.target = static_cast<float>(
                static_cast<double>(guard(c * HC::lineModMs * modDepth) + HC::lineMs[i]) * lineScale);

            const auto t1 =
                static_cast<float>(static_cast<int>(static_cast<double>(b.ap1.baseSamples) + wanderA));
            const float y1 = b.ap1.process(t1, g * previousOutput + in, HC::branchAllpassGain);
            const auto t2 =
                static_cast<float>(static_cast<int>(static_cast<double>(b.ap2.baseSamples) + wanderB));
            const float y2 = b.ap2.process(t2, y1, HC::branchAllpassGain);

            const float h1 = b.lp1.process(std::tanh(y2));
            const float h2 = b.lp2.process(std::tanh(h1));
            // The difference of the two cascaded low-passes feeds the line as a band-pass.
            o[i] = b.line.process(h1 - h2, 0.0f);
            previousOutput = o[i];
        }

        left[s] = static_cast<float>(
            eqL.process(static_cast<double>(HC::tapMain * o[0] + HC::tapSide * o[1] + o[2])));
        right[s] = static_cast<float>(
            eqR.process(static_cast<double>(HC::tapMain * o[3] + HC::tapSide * o[0] + o[2])));
    }
}

} // namespace tessmark::reference
