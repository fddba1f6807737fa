#include "engine/networks/FlowNetwork.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/HeldTap.h"
#include "dsp/Primes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessmark
{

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
    const int running = freezehold::samplesBeforeHold(freeze, n);
    tank(bufL, bufR, running);
    if (running < n)
        tankHeld(bufL + running, bufR + running, n - running);
    std::copy(bufL, bufL + n, left);
    std::copy(bufR, bufR + n, right);
}

void FlowNetwork::smear(float* left, float* right, int n)
{
    // Stage by stage over the whole block, each stage in runs no longer than its own delay: 50 allpasses of
    // about six vector flops per four samples, instead of one serial chain of 50 allpasses per sample. A
    // stage only waits on its own past and on the stage before it at the same sample.
    const float m = blend;
    float* const x = smearBuffer.data();
    std::copy(left, left + n, x);
    const auto stage = [&](FixedAllpass& ap)
    {
        const int run = std::max(ap.delay, 1);
        for (int start = 0; start < n; start += run)
            ap.processSpan(x + start, std::min(run, n - start), FlowConstants::smearGain);
    };
    for (size_t k = 0; k < kSmearStages; ++k)
    {
        stage(smearA[k]);
        stage(smearB[k]);
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] = left[i] * (1.0f - m) + x[i] * m;
        right[i] = right[i] * (1.0f - m) + x[i] * m;
    }
}

void FlowNetwork::tank(float* left, float* right, int n)
{
    if (n <= 0)
        return;
    const float swingMs = 0.125f * std::fabs(depth); // the lines wander this far either way
    const auto msScale = static_cast<float>(rate * 0.001);
    const auto lowest = (static_cast<float>(FlowConstants::lineMs) - swingMs - 1.0f) * msScale;
    const auto highest = (static_cast<float>(FlowConstants::lineMs) + swingMs + 1.0f) * msScale;

    // The input stage runs kAhead samples ahead of the tone filters, across chunks; only the block's first
    // kAhead samples have it on its own.
    TankInput in;
    int ready = std::min(kAhead, n);
    tankInput(left, right, 0, ready, in);
    for (int start = 0; start < n; start += kTankChunk)
    {
        const int count = std::min(kTankChunk, n - start);
        const int end = std::min(count + kAhead, n - start);
        float* const l = left + start;
        float* const r = right + start;
        if (glidesplit::runFits(lineL, count, lowest, highest) &&
            glidesplit::runFits(lineR, count, lowest, highest))
        {
            tankChunk(l, r, count, ready, end, in);
        }
        else
        {
            tankInput(l, r, ready, end, in);
            tankSamples(l, r, count, in);
        }
        // What the chunk did ahead becomes the start of the next one.
        ready = end - count;
        std::copy(in.frz + count, in.frz + end, in.frz);
        std::copy(in.inL + count, in.inL + end, in.inL);
        std::copy(in.inR + count, in.inR + end, in.inR);
    }
}

void FlowNetwork::tankInputStep(const float* l, const float* r, int s, TankInput& in)
{
    const float frz = freeze.step();
    const float k = 1.0f - frz;
    in.frz[s] = frz;
    in.inL[s] = k * FlowConstants::inputGain * (l[s] - satOnePoleStep(inputFilterL, in.satL[s]));
    in.inR[s] = k * FlowConstants::inputGain * (r[s] - satOnePoleStep(inputFilterR, in.satR[s]));
}

void FlowNetwork::tankInput(const float* l, const float* r, int from, int to, TankInput& in)
{
    if (to <= from)
        return;
    fastTanhN(l + from, in.satL + from, to - from);
    fastTanhN(r + from, in.satR + from, to - from);
    for (int s = from; s < to; ++s)
        tankInputStep(l, r, s, in);
}

void FlowNetwork::tankChunk(float* l, float* r, int count, int ready, int end, TankInput& in)
{
    // The lines are read at least a chunk after they were written, so their reads go first.
    alignas(16) float readL[kTankChunk], readR[kTankChunk], tL[kTankChunk]{}, tR[kTankChunk]{};
    int wl = lineL.writeIndex, wr = lineR.writeIndex;
    // Without modulation the targets stay at the lines' own delay: once the glides have settled there,
    // every read of the chunk is at the same delay, four at a time (the held random still steps).
    bool resting = false;
    if (depth == 0.0f)
    {
        lineL.setDelayMs(FlowConstants::lineMs);
        lineR.setDelayMs(FlowConstants::lineMs);
        resting = glidesplit::restsAt(lineL) && glidesplit::restsAt(lineR);
    }
    if (resting)
    {
        for (int s = 0; s < count; ++s)
            lfo.advanceRandomHold();
        glidesplit::readRunAtRest(lineL, 0, readL, count);
        glidesplit::readRunAtRest(lineR, 0, readR, count);
    }
    // The held random changes a few times a second: the targets are only worked out again then.
    float lastOffset = std::numeric_limits<float>::quiet_NaN();
    for (int s = 0; s < count && !resting; ++s)
    {
        lfo.advanceRandomHold();
        const float o = (static_cast<float>(lfo.heldUnipolar) * 0.25f - 0.125f) * depth;
        if (!(o == lastOffset))
        {
            lastOffset = o;
            lineL.setDelayMs(FlowConstants::lineMs + static_cast<double>(o));
            lineR.setDelayMs(FlowConstants::lineMs - static_cast<double>(o));
        }
        readL[s] = glidesplit::read(lineL, wl);
        readR[s] = glidesplit::read(lineR, wr);
        wl = glidesplit::advance(lineL, wl);
        wr = glidesplit::advance(lineR, wr);
    }
    // The tone filters' input at s, once the input stage has done s.
    const auto toneInputs = [&](int s)
    {
        const float gain = in.frz[s] != 0.0f ? 1.0f : decay;
        tL[s] = readL[s] * gain + in.inL[s];
        tR[s] = readR[s] * gain + in.inR[s];
    };
    const bool chainRuns = chains.runFits(count);
    int toneDone = 0;
#if defined(__SSE2__)
    // Steps whose input lanes have a sample kAhead further on.
    const int lockstep = chainRuns && ready == kAhead ? std::min(count, end - kAhead) : 0;
    if (lockstep > 0)
    {
        // The four recursions (both tone filters at s, both input filters at s + kAhead) as the lanes of
        // one vector, the one-division step with the rational tanh, as the per-sample paths take it.
        SatOnePole* const filters[4] = {&toneFilterL, &toneFilterR, &inputFilterL, &inputFilterR};
        SatOnePoleLanes4 lanes;
        lanes.load(filters);
        const auto inputsAt = [&](int s)
        {
            toneInputs(s);
            const int j = s + kAhead;
            return j < end ? _mm_setr_ps(tL[s], tR[s], l[j], r[j]) : _mm_setr_ps(tL[s], tR[s], 0.0f, 0.0f);
        };
        for (int s = 0; s < lockstep; ++s)
        {
            alignas(16) float out[4];
            _mm_store_ps(out, lanes.stepRational(fastTanh4(inputsAt(s))));

            const int j = s + kAhead;
            const float frzAhead = freeze.step();
            const float thawAhead = 1.0f - frzAhead;
            in.frz[j] = frzAhead;
            in.inL[j] = thawAhead * FlowConstants::inputGain * (l[j] - out[2]);
            in.inR[j] = thawAhead * FlowConstants::inputGain * (r[j] - out[3]);
            const float frz = in.frz[s];
            const float k = 1.0f - frz;
            l[s] = tL[s] * frz + out[0] * k;
            r[s] = tR[s] * frz + out[1] * k;
        }
        lanes.store(filters);
        toneDone = lockstep;
    }
#endif
    // The rest (the block's last kAhead samples, or a chunk whose allpass chains cannot run across it) with
    // the input stage on its own first.
    tankInput(l, r, toneDone > 0 ? toneDone + kAhead : ready, end, in);
    for (int s = toneDone; s < count; ++s)
    {
        toneInputs(s);
        const float frz = in.frz[s];
        const float k = 1.0f - frz;
        const float qL = satOnePoleStep(toneFilterL, fastTanh(tL[s]));
        const float qR = satOnePoleStep(toneFilterR, fastTanh(tR[s]));
        l[s] = tL[s] * frz + qL * k;
        r[s] = tR[s] * frz + qR * k;
        if (!chainRuns)
        {
            l[s] = chains.processLeft(l[s]);
            r[s] = chains.processRight(r[s]);
        }
    }
    if (chainRuns)
    {
        chains.processLeftRun(l, count);
        chains.processRightRun(r, count);
    }

    writeLines(l, r, readL, readR, count);
}

void FlowNetwork::writeLines(const float* l, const float* r, const float* readL, const float* readR,
                             int count)
{
    if (count <= 0)
        return;
    // What the lines take in at a sample: the previous sample's output.
    alignas(16) float intoL[kTankChunk], intoR[kTankChunk];
    intoL[0] = previousL;
    intoR[0] = previousR;
    std::copy(l, l + count - 1, intoL + 1);
    std::copy(r, r + count - 1, intoR + 1);
    glidesplit::writeRun(lineL, intoL, readL, 1, count, 1.0f);
    glidesplit::writeRun(lineR, intoR, readR, 1, count, 1.0f);
    previousL = l[count - 1];
    previousR = r[count - 1];
}

void FlowNetwork::tankSamples(float* l, float* r, int count, const TankInput& in)
{
    for (int s = 0; s < count; ++s)
    {
        const float frz = in.frz[s];
        const float k = 1.0f - frz;
        lfo.advanceRandomHold();
        const float o = (static_cast<float>(lfo.heldUnipolar) * 0.25f - 0.125f) * depth;
        lineL.setDelayMs(FlowConstants::lineMs + static_cast<double>(o));
        lineR.setDelayMs(FlowConstants::lineMs - static_cast<double>(o));

        const float dL = lineL.process(previousL, 0.0f);
        const float dR = lineR.process(previousR, 0.0f);
        const float gain = frz != 0.0f ? 1.0f : decay;

        const float tL = dL * gain + in.inL[s];
        const float tR = dR * gain + in.inR[s];
        const float qL = satOnePoleStep(toneFilterL, fastTanh(tL));
        const float qR = satOnePoleStep(toneFilterR, fastTanh(tR));
        const float outL = chains.processLeft(tL * frz + qL * k);
        const float outR = chains.processRight(tR * frz + qR * k);

        previousL = outL;
        previousR = outR;
        l[s] = outL;
        r[s] = outR;
    }
}

void FlowNetwork::tankHeld(float* l, float* r, int count)
{
    for (int start = 0; start < count;)
    {
        const int len = std::min(kTankChunk, count - start);
        if (lineL.heldRunFits(len) && lineR.heldRunFits(len))
            tankHeldChunk(l + start, r + start, len);
        else
            tankHeldSamples(l + start, r + start, len);
        start += len;
    }
}

void FlowNetwork::tankHeldChunk(float* l, float* r, int n)
{
    // tankHeldSamples over a chunk whose line reads all lie behind its writes: the reads first, the four
    // filters that follow (input and tone, both sides) as the lanes of one vector, the allpass chains stage
    // by stage where their delays allow, then the writes, each the output before it.
    alignas(16) float satInL[kTankChunk], satInR[kTankChunk], readL[kTankChunk], readR[kTankChunk],
        satL[kTankChunk], satR[kTankChunk], outL[kTankChunk], outR[kTankChunk];
    HeldTap tapL, tapR;
    lineL.startHeldTap(tapL);
    lineR.startHeldTap(tapR);
    for (int s = 0, rl = tapL.read, rr = tapR.read; s < n; ++s)
    {
        readL[s] = outL[s] = tapL.buffer[rl];
        readR[s] = outR[s] = tapR.buffer[rr];
        rl = rl + 1 == tapL.capacity ? 0 : rl + 1;
        rr = rr + 1 == tapR.capacity ? 0 : rr + 1;
    }
    fastTanhN(l, satInL, n);
    fastTanhN(r, satInR, n);
    fastTanhN(readL, satL, n);
    fastTanhN(readR, satR, n);
#if defined(__SSE2__)
    SatOnePoleLanes4 lanes;
    SatOnePole* const filters[4] = {&inputFilterL, &inputFilterR, &toneFilterL, &toneFilterR};
    lanes.load(filters);
    for (int s = 0; s < n; ++s)
        lanes.stepRational(_mm_setr_ps(satInL[s], satInR[s], satL[s], satR[s]));
    lanes.store(filters);
#else
    for (int s = 0; s < n; ++s)
    {
        satOnePoleStep(inputFilterL, satInL[s]);
        satOnePoleStep(inputFilterR, satInR[s]);
        satOnePoleStep(toneFilterL, satL[s]);
        satOnePoleStep(toneFilterR, satR[s]);
    }
#endif
    if (chains.runFits(n))
    {
        chains.processLeftRun(outL, n);
        chains.processRightRun(outR, n);
    }
    else
    {
        for (int s = 0; s < n; ++s)
        {
            outL[s] = chains.processLeft(outL[s]);
            outR[s] = chains.processRight(outR[s]);
        }
    }
    for (int s = 0; s < n; ++s)
    {
        tapL.put(0.0f * readL[s] + previousL);
        tapR.put(0.0f * readR[s] + previousR);
        lineL.lastInput = previousL;
        lineR.lastInput = previousR;
        previousL = l[s] = outL[s];
        previousR = r[s] = outR[s];
    }
    lineL.endHeldTap(tapL, lineL.lastInput, readL[n - 1]);
    lineR.endHeldTap(tapR, lineR.lastInput, readR[n - 1]);
}

void FlowNetwork::tankHeldSamples(float* l, float* r, int count)
{
    for (int s = 0; s < count; ++s)
    {
        // The input and tone filters keep running on what they are given, so that a release goes on from
        // where they are; the loop passes them by, and the oscillator waits.
        satOnePoleStep(inputFilterL, fastTanh(l[s]));
        satOnePoleStep(inputFilterR, fastTanh(r[s]));
        const float dL = lineL.processHeld(previousL, 0.0f);
        const float dR = lineR.processHeld(previousR, 0.0f);
        satOnePoleStep(toneFilterL, fastTanh(dL));
        satOnePoleStep(toneFilterR, fastTanh(dR));
        const float outL = chains.processLeft(dL);
        const float outR = chains.processRight(dR);
        previousL = outL;
        previousR = outR;
        l[s] = outL;
        r[s] = outR;
    }
}

} // namespace tessmark
