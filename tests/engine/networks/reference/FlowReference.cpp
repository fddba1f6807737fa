#include "engine/networks/reference/FlowReference.h"

#include "dsp/DspMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/Primes.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

std::array<int, FlowNetwork::kSmearStages> FlowNetwork::smearTable(double ms, double fs)
{
    std::array<int, kSmearStages> table{};
    const int p = smallestPrimeAbove(msToSamples(ms, fs));
    table[0] = smallestPrimeAbove(p);
    table[1] = p;
    int below = p;
    for (size_t k = 2; k < table.size(); ++k)
    {
        const int next = largestPrimeBelow(below);
        below = next > 0 ? next : 1;
        table[k] = std::max(below, 1);
    }
    return table;
}

void FlowNetwork::prepare(double newRate)
{
    rate = newRate;

    // Stage 1.
    tableA = smearTable(FlowConstants::smearStartMsA, rate);
    tableB = smearTable(FlowConstants::smearStartMsB, rate);
    const int memory = msToSamples(FlowConstants::smearMemoryMs, rate);
    for (size_t k = 0; k < kSmearStages; ++k)
    {
        // The tables stay below 10 ms at any real rate; the memories grow if they ever did not.
        smearA[k].prepare(std::max(memory, tableA[k]));
        smearA[k].delay = tableA[k];
        smearB[k].prepare(std::max(memory, tableB[k]));
        smearB[k].delay = tableB[k];
    }

    // Stage 2.
    freeze.setTime(0.001, rate);
    freeze.current = 0.0f;
    lfo.prepare(rate);
    lfo.setRate(FlowConstants::lfoHz);
    lineL.prepare(rate, FlowConstants::lineCapacityMs, 0.1);
    lineR.prepare(rate, FlowConstants::lineCapacityMs, 0.1);
    lineL.setDelayMs(FlowConstants::lineMs);
    lineR.setDelayMs(FlowConstants::lineMs);
    for (auto* f : {&inputFilterL, &inputFilterR})
    {
        f->prepare(rate);
        f->setCutoff(values.p2Plain);
    }
    for (auto* f : {&toneFilterL, &toneFilterR})
    {
        f->prepare(rate);
        f->setCutoff(std::min(FlowConstants::preparedToneHz, static_cast<double>(values.toneHz)));
    }
    chains.prepare(rate, FlowConstants::chainMs[3]);
    const auto& ms = FlowConstants::chainMs;
    chains.setDelays(false, ms[0], ms[1], ms[2], ms[3]);
    const auto& g = FlowConstants::chainGains;
    chains.setGains(g[0], g[1], g[2], g[3]);
    previousL = 0.0f;
    previousR = 0.0f;
}

void FlowNetwork::reset()
{
    for (size_t k = 0; k < kSmearStages; ++k)
    {
        smearA[k].clear();
        smearB[k].clear();
    }
    lineL.clear();
    lineR.clear();
    inputFilterL.reset();
    inputFilterR.reset();
    toneFilterL.reset();
    toneFilterR.reset();
    chains.clear();
    previousL = 0.0f;
    previousR = 0.0f;
}

void FlowNetwork::updateCoefficients(const EngineValues& v)
{
    values = v;
    blend = v.param1;
    depth = 1.0f + 3.0f * v.mod;
    decay = 0.5f + 0.5f * v.time;
    inputFilterL.setCutoff(v.p2Plain);
    inputFilterR.setCutoff(v.p2Plain);
    toneFilterL.setCutoff(v.toneHz);
    toneFilterR.setCutoff(v.toneHz);
}

void FlowNetwork::process(float* left, float* right, int n)
{
    for (int start = 0; start < n; start += kMaxNetworkBlock)
        processPiece(left + start, right + start, std::min(kMaxNetworkBlock, n - start));
}

void FlowNetwork::processPiece(float* left, float* right, int n)
{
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
        const float o = (static_cast<float>(lfo.heldUnipolar) * 0.25f - 0.125f) * depth;
        lineL.setDelayMs(FlowConstants::lineMs + static_cast<double>(o));
        lineR.setDelayMs(FlowConstants::lineMs - static_cast<double>(o));

        const float dL = lineL.process(previousL, 0.0f);
        const float dR = lineR.process(previousR, 0.0f);
        const float gain = frz != 0.0f ? 1.0f : decay;

        const float inL = left[s];
        const float inR = right[s];
        const float tL =
            dL * gain + k * FlowConstants::inputGain * (inL - inputFilterL.process(std::tanh(inL)));
        const float tR =
            dR * gain + k * FlowConstants::inputGain * (inR - inputFilterR.process(std::tanh(inR)));
        const float qL = toneFilterL.process(std::tanh(tL));
        const float qR = toneFilterR.process(std::tanh(tR));
        const float outL = chains.processLeft(tL * frz + qL * k);
        const float outR = chains.processRight(tR * frz + qR * k);

        previousL = outL;
        previousR = outR;
        left[s] = outL;
        right[s] = outR;
    }
}

} // namespace tessmark::reference
