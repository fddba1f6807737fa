/*
 * Prepares, clears and updates the state shared by Flow's smear and tank outside the per-sample
 * loops. prepareState readies each allpass, line, filter and chain for a sample rate and fills
 * both prime tables from smearTable. resetState clears memories but leaves coefficients, the
 * freeze smoother and the oscillator alone. prepareState takes its cutoffs from the values stored
 * by the last updateState.
 */
#include "engine/networks/FlowNetworkTables.h"

#include "dsp/DspMath.h"
#include "dsp/Primes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessmark
{

std::array<int, FlowState::kSmearStages> FlowState::smearTable(double ms, double fs)
{
    std::array<int, kSmearStages> table{};
    // If msToSamples gives 220 (5 ms at 44.1 kHz), p is 223, table[0] is 227, table[1] is 223, and
    // then 211, 199, 197 follow.
    const int p = smallestPrimeAbove(msToSamples(ms, fs));
    table[0] = smallestPrimeAbove(p);
    table[1] = p;
    int below = p;
    for (size_t k = 2; k < table.size(); ++k)
    {
        const int next = largestPrimeBelow(below);
        // A non-positive result becomes 1, so no entry is ever below 1.
        below = next > 0 ? next : 1;
        table[k] = std::max(below, 1);
    }
    return table;
}

void FlowState::prepareState(double newRate)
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
    // Starts unfrozen without touching the target that setFreeze sets.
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
        // Capped at preparedToneHz here; updateState later sets the full Tone value.
        f->setCutoff(std::min(FlowConstants::preparedToneHz, static_cast<double>(values.toneHz)));
    }
    // Sized for the longest chain delay.
    chains.prepare(rate, FlowConstants::chainMs[3]);
    const auto& ms = FlowConstants::chainMs;
    chains.setDelays(false, ms[0], ms[1], ms[2], ms[3]);
    const auto& g = FlowConstants::chainGains;
    chains.setGains(g[0], g[1], g[2], g[3]);
    previousL = 0.0f;
    previousR = 0.0f;
}

void FlowState::resetState()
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

void FlowState::updateState(const EngineValues& v)
{
    values = v;
    blend = v.param1;
    // mod 0 gives depth 1 and mod 1 gives 4; time 0 gives decay 0.5 and time 1 gives 1.0.
    depth = 1.0f + 3.0f * v.mod;
    decay = 0.5f + 0.5f * v.time;
    inputFilterL.setCutoff(v.p2Plain);
    inputFilterR.setCutoff(v.p2Plain);
    toneFilterL.setCutoff(v.toneHz);
    toneFilterR.setCutoff(v.toneHz);
}

} // namespace tessmark
