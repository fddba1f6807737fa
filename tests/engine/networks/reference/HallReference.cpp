#include "engine/networks/reference/HallReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using HC = HallConstants;

void HallNetwork::BranchAllpass::prepare(int capacitySamples, double fs)
{
    capacity = capacitySamples > 0 ? capacitySamples : 1;
    buffer.assign(static_cast<size_t>(capacity), 0.0f);
    writeIndex = 0;
    glide.setTime(HC::glideSeconds, fs);
    glide.target = 0.1f;
}

void HallNetwork::BranchAllpass::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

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
    writeIndex = (writeIndex + 1) % capacity;
    return c * w + r;
}

HallNetwork::HallNetwork()
{
    oscA.shape = KX_QuadratureOsc::rand;
    oscB.shape = KX_QuadratureOsc::rand;
    oscC.shape = KX_QuadratureOsc::randSmooth;
}

void HallNetwork::prepare(double sampleRate)
{
    rate = sampleRate;
    const double cap = cutoffCap(rate);

    for (size_t j = 0; j < inputAllpasses.size(); ++j)
        inputAllpasses[j].prepare(msToSamples(HC::inputAllpassMs[j], rate)); // memory exactly the delay

    for (size_t i = 0; i < branches.size(); ++i)
    {
        auto& b = branches[i];
        b.ap1.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
        b.ap2.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
        b.ap1.baseSamples = msToSamples(HC::ap1Ms[i], rate);
        b.ap2.baseSamples = msToSamples(HC::ap2Ms[i], rate);
        b.lp1.prepare(rate);
        b.lp1.setCutoffUnclamped(std::min(HC::preparedToneHz, cap));
        b.lp2.prepare(rate);
        b.lp2.setCutoffUnclamped(std::min(HC::bandLowHz, cap));
        b.line.prepare(rate, HC::lineCapacityMs, HC::glideSeconds);
        b.line.setDelayMs(static_cast<double>(HC::lineMs[i]));
    }
    previousOutput = 0.0f;

    inputFilter.prepare(rate);
    inputFilter.setCutoffUnclamped(std::min(HC::preparedInputFilterHz, cap));

    oscA.prepare(rate);
    oscB.prepare(rate);
    oscC.prepare(rate);
    oscA.setRate(0.5);
    oscB.setRate(0.25);
    oscC.setRate(HC::smoothRandomHz);

    eqL.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
    eqR.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
    eqL.reset();
    eqR.reset();

    freeze.setTime(0.001, rate);
    freeze.reset(0.0f);
}

void HallNetwork::reset()
{
    for (auto& ap : inputAllpasses)
        ap.clear();
    for (auto& b : branches)
    {
        b.ap1.clear();
        b.ap2.clear();
        b.line.clear();
        b.line.lastInput = 0.0f;
        b.line.lastOutput = 0.0f;
    }
    previousOutput = 0.0f;
}

void HallNetwork::setToneAndModulation(float toneHz, float modNormalised)
{
    for (auto& b : branches)
        b.lp1.setCutoff(static_cast<double>(toneHz));
    oscA.setRate(0.5 + 1.5 * static_cast<double>(modNormalised));
    oscB.setRate(0.25 + 0.75 * static_cast<double>(modNormalised));
    modDepth = modNormalised;
}

void HallNetwork::updateCoefficients(const EngineValues& values)
{
    setToneAndModulation(values.toneHz, values.mod);
    inputGain = HC::runningInputGain;
    const auto p1 = static_cast<double>(values.p1Plain);
    eqL.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, p1);
    eqR.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, p1);
    inputFilter.setCutoff(static_cast<double>(values.p2Plain));
    storedLoopGain = values.time;
}

float HallNetwork::BranchAllpass::processHeld(float x, float c)
{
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
    const double msToSamplesHalf = rate * 0.5 * 0.001; // the allpass wander: up to +-0.5 ms
    const auto lineScale = rate * 0.001;

    for (int s = 0; s < n; ++s)
    {
        // A held frozen tail: the ring passes its band-passes by (they follow it), the oscillators and
        // glides wait and every read takes the whole sample nearest its delay.
        const bool held = freezehold::holding(freeze);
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
                const float y1 = b.ap1.processHeld(previousOutput + in, HC::branchAllpassGain);
                const float y2 = b.ap2.processHeld(y1, HC::branchAllpassGain);
                b.lp2.process(std::tanh(b.lp1.process(std::tanh(y2))));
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
        const double bShifted = oscB.heldUnipolar * 0.25 - 0.125;
        const double wanderA = a * msToSamplesHalf * static_cast<double>(modDepth);
        const double wanderB = bShifted * msToSamplesHalf * static_cast<double>(modDepth);

        const float g = frz != 0.0f ? 1.0f : loopGain;

        std::array<float, HC::kBranches> o{};
        for (size_t i = 0; i < branches.size(); ++i)
        {
            auto& b = branches[i];

            // The smoothed random runs once per branch: four steps per sample.
            oscC.advanceShape(KX_QuadratureOsc::randSmooth);
            const auto c = static_cast<float>(oscC.value);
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
