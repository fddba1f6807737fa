/*
 * Holds the shared plate stages and the per-sample loops of two plate tanks. PlateNetworkBase
 * passes preparation, reset and coefficient updates to PlatePreparation and supplies three steps
 * to both tanks: inputStep (freeze, high-pass and gain), diffuse (the input allpass chain) and
 * tankFeed (a tanh into a tank filter). Both tanks cross-couple two halves. Half 1 reads lineB and
 * writes lineA, then half 2 reads that lineA and writes lineB, so this order must be kept. Plate2
 * adds a glide delay and a smoothing one-pole to each half.
 */
#include "engine/networks/reference/PlateReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using PC = PlateConstants;
using P1 = Plate1Constants;
using P2 = Plate2Constants;

// Memories are cleared by the plate's own reset when the rate is unchanged.
void PlateNetworkBase::prepareCommon(double sampleRate, const std::array<double, 3>& inputStageMs,
                                     bool rateChanged)
{
    PlatePreparation::prepareCommon(*this, sampleRate, inputStageMs, rateChanged);
}

void PlateNetworkBase::resetCommon()
{
    PlatePreparation::resetCommon(*this);
}

void PlateNetworkBase::updateCommon(const EngineValues& values)
{
    PlatePreparation::updateCommon(*this, values);
}

float PlateNetworkBase::inputStep(float xL, float xR, float& k, float& frz)
{
    // The freeze advances here on every sample, including held ones, because both process loops
    // call this before their held check.
    frz = freeze.step();
    k = 1.0f - frz;
    const float s = xL + xR;
    const float lp = inputFilter.process(std::tanh(s));
    // k fades the input out as freeze rises. At frz = 1 the returned input is 0.
    return PC::inputGain * k * (s - lp);
}

float PlateNetworkBase::diffuse(float x)
{
    // The modulated allpass is given 0 as its first argument, and each fixed stage follows in
    // order.
    x = inputStage1.process(0, x, PC::diffusion);
    for (auto& stage : inputStages)
        x = stage.process(x, PC::diffusion);
    return x;
}

// ---------------------------------------------------------------------------------------------------------

void Plate1Network::process(float* left, float* right, int n)
{
    const auto msScale = static_cast<float>(rate * 0.001);
    // For example, modDepth 1 and loopGain 0.5 give half the wander.
    const float depth = modDepth * loopGain; // the lines wander less as the tank gets shorter

    for (int s = 0; s < n; ++s)
    {
        float k, frz;
        const bool held = freezehold::holding(freeze);
        // The input is diffused before the held branch, so the diffuser state advances while held
        // as well.
        const float x = diffuse(inputStep(left[s], right[s], k, frz));
        if (held)
        {
            // A held frozen tail: the oscillators wait, the lines are read at whole samples, the tank
            // filters follow the tank without being in it.
            const float rB = lineB.readHeld();
            // The held tank runs at gain 1, and the filter's output is discarded. The read value
            // goes straight into the half.
            tankFeed(tankFilter1, rB, 1.0f);
            const float out1 = half1[1].process(half1[0].process(x + rB, PC::diffusion), PC::diffusion);
            lineA.write(out1);
            const float rA = lineA.readHeld();
            tankFeed(tankFilter2, rA, 1.0f);
            const float out2 = half2[1].process(half2[0].process(x + rA, PC::diffusion), PC::diffusion);
            lineB.write(out2);
            left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
            right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
            continue;
        }

        oscA.readQuadrature();
        oscB.readQuadrature();
        const auto a = static_cast<float>(oscA.quadSin);
        const auto b = static_cast<float>(oscB.quadSin);
        // For example, loopGain 0.6 with frz 0.25 gives 0.6 × 0.75 + 0.25 = 0.7. At frz 1 the gain
        // is 1 and the tail holds.
        const float tankGain = loopGain * k + frz;

        // Half 1 reads line B (written last sample by half 2) and writes line A.
        const float rB = lineB.read((P1::lineBMs + guard(b * P1::lineBModMs * depth)) * msScale);
        // h1 saturates and filters the lineB read before it joins the diffused input in half 1.
        const float h1 = tankFeed(tankFilter1, rB, tankGain);
        const float out1 = half1[1].process(half1[0].process(x + h1, PC::diffusion), PC::diffusion);
        lineA.write(out1);

        // Half 2 reads line A after this sample's write, then writes line B.
        const float rA = lineA.read((P1::lineAMs + guard(a * P1::lineAModMs * depth)) * msScale);
        const float h2 = tankFeed(tankFilter2, rA, tankGain);
        const float out2 = half2[1].process(half2[0].process(x + h2, PC::diffusion), PC::diffusion);
        lineB.write(out2);

        // Left is half 1's output and right is half 2's, each through its own EQ.
        left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
        right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

// ---------------------------------------------------------------------------------------------------------

void Plate2Network::process(float* left, float* right, int n)
{
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain;

    for (int s = 0; s < n; ++s)
    {
        float k, frz;
        const bool held = freezehold::holding(freeze);
        const float in = inputStep(left[s], right[s], k, frz);
        if (held)
        {
            // As Plate 1's held tank, with the smoothing one-poles passed by as well.
            s0 = P2::inputFresh * in;
            const float x = diffuse(in);
            const float rB = lineB.readHeld();
            tankFeed(tankFilter1, rB, 1.0f);
            // The glide delays are read at whole samples and do not glide while held.
            const float q1 = half1Delay.processHeld(half1First.process(0, x + rB, PC::diffusion), 0.0f);
            s1 = P2::half1Fresh * q1;
            const float out1 = half1Last.process(q1, PC::diffusion);
            lineA.write(out1);
            const float rA = lineA.readHeld();
            tankFeed(tankFilter2, rA, 1.0f);
            const float q2 = half2Delay.processHeld(half2First.process(0, x + rA, PC::diffusion), 0.0f);
            s2 = P2::half2Fresh * q2;
            const float out2 = half2Last.process(q2, PC::diffusion);
            lineB.write(out2);
            left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
            right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
            continue;
        }
        // A short smoothing one-pole on the input; frozen, it is bypassed (and the input is 0 anyway).
        const float u0 = P2::inputFresh * in;
        // At frz 0 this is inputOld s0 + inputFresh in. At frz 1 the raw input passes and the
        // smoother is bypassed.
        const float x = diffuse(in * frz + (P2::inputOld * s0 + u0) * k);
        s0 = u0;

        // Both oscillators take a smoothed-random step every unheld sample.
        oscA.advanceShape(KX_QuadratureOsc::randSmooth);
        oscB.advanceShape(KX_QuadratureOsc::randSmooth);
        const auto a = static_cast<float>(oscA.value);
        const auto b = static_cast<float>(oscB.value);
        const float tankGain = loopGain * k + frz;

        const float rB = lineB.read((P2::lineBMs + guard(b * P2::lineBModMs * depth)) * msScale);
        const float h1 = tankFeed(tankFilter1, rB, tankGain);
        const float q1 = half1Delay.process(half1First.process(0, x + h1, PC::diffusion), 0.0f);
        const float u1 = P2::half1Fresh * q1;
        // z1 blends the smoothed half-1 signal with the raw q1 by freeze, in the same way as the
        // input.
        const float z1 = q1 * frz + (P2::half1Old * s1 + u1) * k;
        s1 = u1;
        const float out1 = half1Last.process(z1, PC::diffusion);
        lineA.write(out1);

        const float rA = lineA.read((P2::lineAMs + guard(a * P2::lineAModMs * depth)) * msScale);
        const float h2 = tankFeed(tankFilter2, rA, tankGain);
        const float q2 = half2Delay.process(half2First.process(0, x + h2, PC::diffusion), 0.0f);
        const float u2 = P2::half2Fresh * q2;
        // Half 2 mirrors half 1 on the lineA read. It writes lineB for half 1 on the next sample.
        const float z2 = q2 * frz + (P2::half2Old * s2 + u2) * k;
        s2 = u2;
        const float out2 = half2Last.process(z2, PC::diffusion);
        lineB.write(out2);

        left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
        right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

} // namespace tessmark::reference
