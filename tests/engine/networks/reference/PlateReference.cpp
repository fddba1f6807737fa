#include "engine/networks/reference/PlateReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using PC = PlateConstants;
using P1 = Plate1Constants;
using P2 = Plate2Constants;

namespace
{

/** A ModAllpass whose glide never moves (both coefficients zero): its delay stays 0, so it reads the
    oldest sample and acts as a fixed allpass of its whole memory. */
void prepareStillAllpass(ModAllpass& ap, int capacitySamples)
{
    ap.prepare(capacitySamples);
    ap.glide.a = 0.0f;
    ap.glide.b = 0.0f;
    ap.glide.current = 0.0f;
    ap.glide.target = 0.0f;
}

void prepareExactAllpass(FixedAllpass& ap, double ms, double fs)
{
    ap.prepare(msToSamples(ms, fs)); // memory exactly the delay
}

} // namespace

void PlateTankLine::prepare(double fs, double capacityMs, float baseMs)
{
    memory.prepare(fs, capacityMs, PC::lineGlideSeconds);
    memory.setDelayMs(static_cast<double>(baseMs));
    lastWritten = 0.0f;
}

void PlateTankLine::clear()
{
    memory.clear();
    lastWritten = 0.0f;
}

// Memories are cleared by the plate's own reset when the rate is unchanged.
void PlateNetworkBase::prepareCommon(double sampleRate, const std::array<double, 3>& inputStageMs,
                                     bool rateChanged)
{
    if (rateChanged)
    {
        rate = sampleRate;
        const int stageCapacity = msToSamples(PC::inputStageCapacityMs, rate);
        prepareStillAllpass(inputStage1, stageCapacity);
        for (size_t j = 0; j < inputStages.size(); ++j)
        {
            inputStages[j].prepare(stageCapacity);
            inputStages[j].delay = std::min(stageCapacity, msToSamples(inputStageMs[j], rate));
        }
        const double toneHz = std::min(PC::preparedToneHz, cutoffCap(rate));
        tankFilter1.prepare(rate);
        tankFilter2.prepare(rate);
        tankFilter1.setCutoffUnclamped(toneHz);
        tankFilter2.setCutoffUnclamped(toneHz);
        oscA.prepare(rate);
        oscB.prepare(rate);
    }

    // A kept tank would re-excite itself from one-sample filter states: clear those too.
    tankFilter1.reset();
    tankFilter2.reset();
    eqL.reset();
    eqR.reset();
    inputFilter.prepare(rate);
    inputFilter.setCutoffUnclamped(std::min(PC::preparedInputFilterHz, cutoffCap(rate)));
    eqL.setup(Biquad::peak, PC::eqHz / rate, PC::eqQ, 0.0);
    eqR.setup(Biquad::peak, PC::eqHz / rate, PC::eqQ, 0.0);
    freeze.setTime(0.001, rate);
    freeze.reset(0.0f);
}

void PlateNetworkBase::resetCommon()
{
    inputStage1.clear();
    for (auto& stage : inputStages)
        stage.clear();
    lineA.clear();
    lineB.clear();
}

void PlateNetworkBase::updateCommon(const EngineValues& values)
{
    loopGain = values.time;
    tankFilter1.setCutoff(static_cast<double>(values.toneHz));
    tankFilter2.setCutoff(static_cast<double>(values.toneHz));
    const auto p1 = static_cast<double>(values.p1Plain);
    eqL.setup(Biquad::peak, PC::eqHz / rate, PC::eqQ, p1);
    eqR.setup(Biquad::peak, PC::eqHz / rate, PC::eqQ, p1);
    modDepth = values.mod;
    inputFilter.setCutoff(static_cast<double>(values.p2Plain));
}

float PlateNetworkBase::inputStep(float xL, float xR, float& k, float& frz)
{
    frz = freeze.step();
    k = 1.0f - frz;
    const float s = xL + xR;
    const float lp = inputFilter.process(std::tanh(s));
    return PC::inputGain * k * (s - lp);
}

float PlateNetworkBase::diffuse(float x)
{
    x = inputStage1.process(0, x, PC::diffusion);
    for (auto& stage : inputStages)
        x = stage.process(x, PC::diffusion);
    return x;
}

// ---------------------------------------------------------------------------------------------------------

Plate1Network::Plate1Network()
{
    oscA.shape = KX_QuadratureOsc::sine;
    oscB.shape = KX_QuadratureOsc::sine;
}

void Plate1Network::prepare(double sampleRate)
{
    const bool rateChanged = sampleRate != rate;
    prepareCommon(sampleRate, P1::inputStageMs, rateChanged);
    if (rateChanged)
    {
        for (size_t j = 0; j < 2; ++j)
        {
            prepareExactAllpass(half1[j], P1::half1AllpassMs[j], rate);
            prepareExactAllpass(half2[j], P1::half2AllpassMs[j], rate);
        }
        lineA.prepare(rate, P1::lineCapacityMs, P1::lineAMs);
        lineB.prepare(rate, P1::lineCapacityMs, P1::lineBMs);
        oscA.setRate(P1::oscABaseHz);
        oscB.setRate(P1::oscBBaseHz);
    }
    else
    {
        reset();
    }
}

void Plate1Network::reset()
{
    resetCommon();
    for (size_t j = 0; j < 2; ++j)
    {
        half1[j].clear();
        half2[j].clear();
    }
}

void Plate1Network::updateCoefficients(const EngineValues& values)
{
    updateCommon(values);
    const auto mod = static_cast<double>(values.mod);
    oscA.setRate(P1::oscABaseHz + P1::oscAModHz * mod);
    oscB.setRate(P1::oscBBaseHz + P1::oscBModHz * mod);
}

void Plate1Network::process(float* left, float* right, int n)
{
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain; // the lines wander less as the tank gets shorter

    for (int s = 0; s < n; ++s)
    {
        float k, frz;
        const bool held = freezehold::holding(freeze);
        const float x = diffuse(inputStep(left[s], right[s], k, frz));
        if (held)
        {
            // A held frozen tail: the oscillators wait, the lines are read at whole samples, the tank
            // filters follow the tank without being in it.
            const float rB = lineB.readHeld();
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
        const float tankGain = loopGain * k + frz;

        // Half 1 reads line B (written last sample by half 2) and writes line A.
        const float rB = lineB.read((P1::lineBMs + guard(b * P1::lineBModMs * depth)) * msScale);
        const float h1 = tankFeed(tankFilter1, rB, tankGain);
        const float out1 = half1[1].process(half1[0].process(x + h1, PC::diffusion), PC::diffusion);
        lineA.write(out1);

        // Half 2 reads line A after this sample's write, then writes line B.
        const float rA = lineA.read((P1::lineAMs + guard(a * P1::lineAModMs * depth)) * msScale);
        const float h2 = tankFeed(tankFilter2, rA, tankGain);
        const float out2 = half2[1].process(half2[0].process(x + h2, PC::diffusion), PC::diffusion);
        lineB.write(out2);

        left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
        right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

// ---------------------------------------------------------------------------------------------------------

Plate2Network::Plate2Network()
{
    oscA.shape = KX_QuadratureOsc::randSmooth;
    oscB.shape = KX_QuadratureOsc::randSmooth;
}

void Plate2Network::prepare(double sampleRate)
{
    const bool rateChanged = sampleRate != rate;
    prepareCommon(sampleRate, P2::inputStageMs, rateChanged);
    if (rateChanged)
    {
        prepareStillAllpass(half1First, msToSamples(P2::half1FirstAllpassMs, rate));
        prepareStillAllpass(half2First, msToSamples(P2::half2FirstAllpassMs, rate));
        half1Delay.prepare(rate, P2::delayCapacityMs, PC::lineGlideSeconds);
        half2Delay.prepare(rate, P2::delayCapacityMs, PC::lineGlideSeconds);
        half1Delay.setDelayMs(P2::half1DelayMs);
        half2Delay.setDelayMs(P2::half2DelayMs);
        prepareExactAllpass(half1Last, P2::half1LastAllpassMs, rate);
        prepareExactAllpass(half2Last, P2::half2LastAllpassMs, rate);
        lineA.prepare(rate, P2::delayCapacityMs, P2::lineAMs);
        lineB.prepare(rate, P2::delayCapacityMs, P2::lineBMs);
        oscA.setRate(P2::oscABaseHz);
        oscB.setRate(P2::oscBBaseHz);
        s0 = s1 = s2 = 0.0f;
    }
    else
    {
        reset();
    }
}

void Plate2Network::reset()
{
    resetCommon();
    half1First.clear();
    half2First.clear();
    half1Delay.clear();
    half2Delay.clear();
    half1Last.clear();
    half2Last.clear();
    s0 = s1 = s2 = 0.0f;
}

void Plate2Network::updateCoefficients(const EngineValues& values)
{
    updateCommon(values);
    const auto mod = static_cast<double>(values.mod);
    oscA.setRate(P2::oscABaseHz + P2::oscAModHz * mod);
    oscB.setRate(P2::oscBBaseHz + P2::oscBModHz * mod);
}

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
        const float x = diffuse(in * frz + (P2::inputOld * s0 + u0) * k);
        s0 = u0;

        oscA.advanceShape(KX_QuadratureOsc::randSmooth);
        oscB.advanceShape(KX_QuadratureOsc::randSmooth);
        const auto a = static_cast<float>(oscA.value);
        const auto b = static_cast<float>(oscB.value);
        const float tankGain = loopGain * k + frz;

        const float rB = lineB.read((P2::lineBMs + guard(b * P2::lineBModMs * depth)) * msScale);
        const float h1 = tankFeed(tankFilter1, rB, tankGain);
        const float q1 = half1Delay.process(half1First.process(0, x + h1, PC::diffusion), 0.0f);
        const float u1 = P2::half1Fresh * q1;
        const float z1 = q1 * frz + (P2::half1Old * s1 + u1) * k;
        s1 = u1;
        const float out1 = half1Last.process(z1, PC::diffusion);
        lineA.write(out1);

        const float rA = lineA.read((P2::lineAMs + guard(a * P2::lineAModMs * depth)) * msScale);
        const float h2 = tankFeed(tankFilter2, rA, tankGain);
        const float q2 = half2Delay.process(half2First.process(0, x + h2, PC::diffusion), 0.0f);
        const float u2 = P2::half2Fresh * q2;
        const float z2 = q2 * frz + (P2::half2Old * s2 + u2) * k;
        s2 = u2;
        const float out2 = half2Last.process(z2, PC::diffusion);
        lineB.write(out2);

        left[s] = static_cast<float>(eqL.process(static_cast<double>(out1)));
        right[s] = static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

} // namespace tessmark::reference
