/*
 * Prepares, clears and retunes the shimmer state that the network and its frozen reference share.
 * prepareState must run first: it sets the rate, smoother times, oscillators, lines, filters,
 * shifters, allpass chains and high-passes. resetState empties the signal memories only.
 * updateState turns engine values into smoother targets, the tone cutoff, the pairs' intervals and
 * the gate targets.
 */
#include "engine/networks/ShimmerNetworkTables.h"

#include <algorithm>

namespace tessmark
{

using K = ShimmerConstants;

void ShimmerState::prepareState(double newRate)
{
    rate = newRate;

    freeze.setTime(K::kFreezeSeconds, rate);
    // Only the current value is zeroed; the freeze target is left as it was.
    freeze.current = 0.0f;
    for (auto* s : {&feedbackSmoother, &vibratoSmoother, &lineModSmoother, &gate1, &gate2})
    {
        s->setTime(K::kSmootherSeconds, rate);
        s->current = 0.0f;
    }

    lfo.prepare(rate);
    lfo.setRate(K::kLfoHz);
    vibratoA.prepare(rate);
    vibratoA.setRate(K::kVibratoAHz);
    vibratoB.prepare(rate);
    vibratoB.setRate(K::kVibratoBHz);

    for (auto* line : {&lineL, &lineR})
    {
        line->prepare(rate, K::kLineCapacityMs, K::kLineGlideSeconds);
        line->setDelayMs(K::kLineDelayMs);
    }

    for (auto* filter : {&toneFilterL, &toneFilterR})
    {
        filter->prepare(rate);
        // Until updateState runs, the cutoff is capped. For example, the default toneHz of 16000
        // gives a prepared cutoff of 4700 Hz.
        filter->setCutoff(std::min(static_cast<double>(toneHz), K::kPreparedToneMaxHz));
    }

    for (auto* shifter : {&shifter1, &shifter2, &shifter3, &shifter4})
        shifter->prepare(rate);

    // The chain is prepared with its last stage's delay, the longest of the four: 17 ms here and
    // 47 ms for chain2.
    chain1.prepare(rate, K::kChain1Ms[3]);
    chain1.setDelays(true, K::kChain1Ms[0], K::kChain1Ms[1], K::kChain1Ms[2], K::kChain1Ms[3]);
    chain1.setGains(K::kChain1Gains[0], K::kChain1Gains[1], K::kChain1Gains[2], K::kChain1Gains[3]);
    chain2.prepare(rate, K::kChain2Ms[3]);
    chain2.setDelays(true, K::kChain2Ms[0], K::kChain2Ms[1], K::kChain2Ms[2], K::kChain2Ms[3]);
    chain2.setGains(K::kChain2Gains[0], K::kChain2Gains[1], K::kChain2Gains[2], K::kChain2Gains[3]);

    for (auto* hp : {&hpL, &hpR})
    {
        // The frequency is passed as a fraction of the rate: 70.2 / 44100 is about 0.00159.
        hp->setup(Biquad::highpass, K::kHighPassHz / rate, K::kHighPassQ, 0.0);
        hp->reset();
    }

    feedbackL = feedbackR = 0.0f;
}

// Times, targets, cutoffs and intervals stay as they are; only the lines, filters and feedback
// lose their signal.
void ShimmerState::resetState()
{
    lineL.clear();
    lineR.clear();
    for (auto* shifter : {&shifter1, &shifter2, &shifter3, &shifter4})
        shifter->clear();
    chain1.clear();
    chain2.clear();
    toneFilterL.reset();
    toneFilterR.reset();
    hpL.reset();
    hpR.reset();
    feedbackL = feedbackR = 0.0f;
}

void ShimmerState::updateState(const EngineValues& values)
{
    // For example, diffuse 0 gives a target of 1 and diffuse 1 gives 4; time 0 gives 0.5 and time
    // 1 gives 1.0.
    lineModSmoother.target = 1.0f + 3.0f * values.diffuse;
    feedbackSmoother.target = 0.5f + 0.5f * values.time;
    vibratoSmoother.target = values.mod;

    toneHz = values.toneHz;
    toneFilterL.setCutoff(toneHz);
    toneFilterR.setCutoff(toneHz);

    // The shifters return to a full wet mix only once an interval actually changes, so a freshly
    // prepared network keeps its half-dry shifters until then.
    const auto applyInterval = [](float s, float& interval, bool& active, PitchShifter& a, PitchShifter& b)
    {
        // active follows s on every call. The pair is retuned only when s differs from the stored
        // interval, so an initial 0 never retunes it.
        active = s != 0.0f;
        if (s != interval)
        {
            setPairInterval(a, b, s);
            a.semitones = b.semitones = s;
            a.shiftMix = b.shiftMix = 1.0f;
            interval = s;
        }
    };
    applyInterval(values.p1Semitones, interval1, active1, shifter1, shifter2);
    applyInterval(values.p2Semitones, interval2, active2, shifter3, shifter4);

    // A gate's target is written only when its on/off state changes.
    const bool vibratoOn = values.mod > 0.001f;
    const auto applyGate = [](bool on, bool& gateOn, OnePoleSmoother& gate)
    {
        if (on != gateOn)
        {
            gate.target = on ? 1.0f : 0.0f;
            gateOn = on;
        }
    };
    applyGate(active1 || vibratoOn, gateOn1, gate1);
    applyGate(active2 || vibratoOn, gateOn2, gate2);
}

void ShimmerState::setPairInterval(PitchShifter& a, PitchShifter& b, float s)
{
    a.setInterval(s);
    // With a non-zero interval, b copies a's speed instead of computing its own; at zero, b is set
    // directly.
    if (s != 0.0f)
        b.speed = a.speed;
    else
        b.setInterval(0.0f);
}

} // namespace tessmark
