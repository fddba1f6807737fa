#include "engine/networks/PlateNetworks.h"

#include "dsp/FastMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/ModulationRuns.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tessmark
{

using PC = PlateConstants;
using P1 = Plate1Constants;
using P2 = Plate2Constants;

// Memories are cleared by the plate's own reset when the rate is unchanged.
void PlateNetworkBase::prepareCommon(double sampleRate, const std::array<double, 3>& inputStageMs,
                                     bool rateChanged)
{
    ahead.pending = false;
    PlatePreparation::prepareCommon(*this, sampleRate, inputStageMs, rateChanged);
}

void PlateNetworkBase::resetCommon()
{
    ahead.pending = false;
    PlatePreparation::resetCommon(*this);
}

void PlateNetworkBase::updateCommon(const EngineValues& values)
{
    PlatePreparation::updateCommon(*this, values);
}

void PlateNetworkBase::saturateChunk(const float* left, const float* right, int n, float* x)
{
    for (int i = 0; i < n; ++i)
        x[i] = left[i] + right[i];
    fastTanhN(x, x, n);
}

bool PlateNetworkBase::tankLinesFit(int count, const TankLineTimes& t) const
{
    const auto msScale = static_cast<float>(rate * 0.001);
    const float swing = std::fabs(modDepth * loopGain); // the lines' wander in units of their mod depth
    return glidesplit::runFits(lineA.memory, count, (t.lineAMs - t.lineAModMs * swing) * msScale,
                               (t.lineAMs + t.lineAModMs * swing) * msScale) &&
           glidesplit::runFits(lineB.memory, count, (t.lineBMs - t.lineBModMs * swing) * msScale,
                               (t.lineBMs + t.lineBModMs * swing) * msScale);
}

namespace
{
/** KX_QuadratureOsc::readQuadrature for the sine alone: the plate never looks at the other two. */
float readSine(KX_QuadratureOsc& osc, const double* sineTable)
{
    osc.quadSin = modruns::sineStep(osc.phase, osc.increment, osc.tableSize, sineTable);
    return static_cast<float>(osc.quadSin);
}

} // namespace

bool PlateNetworkBase::heldLinesFit(int count) const
{
    // Line A is read one write further on than line B.
    return lineA.memory.heldRunFits(count + 1) && lineB.memory.heldRunFits(count + 1);
}

void PlateNetworkBase::heldReads(const float* l, const float* r, int count, float* saturated, float* frzs,
                                 float* readA, float* readB, float* feedA, float* feedB)
{
    saturateChunk(l, r, count, saturated);
    lineB.readHeldRun(0, readB, count);
    lineA.readHeldRun(1, readA, count);
    // tankFeed at a tank gain of 1; the freeze stands settled at 1.
    for (int s = 0; s < count; ++s)
    {
        frzs[s] = freeze.current;
        feedA[s] = 1.0f * readA[s];
        feedB[s] = 1.0f * readB[s];
    }
    fastTanhN(feedA, feedA, count);
    fastTanhN(feedB, feedB, count);
}

void PlateNetworkBase::writeTankAndOutput(const float* out1, const float* out2, float* l, float* r, int count)
{
    lineA.writeRun(out1, count);
    lineB.writeRun(out2, count);
    // A 0 dB EQ at rest returns its input exactly: skip it.
    if (eqL.passesThrough() && eqR.passesThrough())
    {
        std::copy(out1, out1 + count, l);
        std::copy(out2, out2 + count, r);
        return;
    }
    for (int s = 0; s < count; ++s)
    {
        l[s] = static_cast<float>(eqL.process(static_cast<double>(out1[s])));
        r[s] = static_cast<float>(eqR.process(static_cast<double>(out2[s])));
    }
}

void PlateNetworkBase::beginAhead(int count, float depth, float msScale)
{
    ahead.pending = true;
    ahead.count = count;
    ahead.depth = depth;
    ahead.msScale = msScale;
    ahead.incrementA = oscA.increment;
    ahead.incrementB = oscB.increment;
    ahead.oscABefore = modruns::OscSteps::of(oscA);
    ahead.oscBBefore = modruns::OscSteps::of(oscB);
    ahead.glideABefore = lineA.memory.glide;
    ahead.glideBBefore = lineB.memory.glide;
}

void PlateNetworkBase::endAhead()
{
    ahead.oscAAfter = modruns::OscSteps::of(oscA);
    ahead.oscBAfter = modruns::OscSteps::of(oscB);
    ahead.glideAAfter = lineA.memory.glide;
    ahead.glideBAfter = lineB.memory.glide;
    ahead.oscABefore.into(oscA);
    ahead.oscBBefore.into(oscB);
    lineA.memory.glide = ahead.glideABefore;
    lineB.memory.glide = ahead.glideBBefore;
}

bool PlateNetworkBase::takeAhead(int count, float depth, float msScale)
{
    if (!ahead.pending)
        return false;
    ahead.pending = false;
    const auto same = [](const OnePoleSmoother& x, const OnePoleSmoother& y)
    { return x.current == y.current && x.target == y.target && x.a == y.a && x.b == y.b; };
    if (count != ahead.count || depth != ahead.depth || msScale != ahead.msScale ||
        oscA.increment != ahead.incrementA || oscB.increment != ahead.incrementB ||
        oscA.phase != ahead.oscABefore.phase || oscB.phase != ahead.oscBBefore.phase ||
        !same(lineA.memory.glide, ahead.glideABefore) || !same(lineB.memory.glide, ahead.glideBBefore))
        return false;
    ahead.oscAAfter.into(oscA);
    ahead.oscBAfter.into(oscB);
    lineA.memory.glide = ahead.glideAAfter;
    lineB.memory.glide = ahead.glideBAfter;
    return true;
}

void PlateNetworkBase::scaleByTankGain(float* feedA, float* feedB, float* frzs, int count)
{
    // A settled freeze steps to where it is: no step per sample.
    if (freeze.settled())
    {
        const float frz = freeze.current;
        const float tankGain = loopGain * (1.0f - frz) + frz;
        for (int s = 0; s < count; ++s)
        {
            frzs[s] = frz;
            feedA[s] = tankGain * feedA[s];
            feedB[s] = tankGain * feedB[s];
        }
        return;
    }
    for (int s = 0; s < count; ++s)
    {
        const float frz = freeze.step();
        frzs[s] = frz;
        const float tankGain = loopGain * (1.0f - frz) + frz;
        feedA[s] = tankGain * feedA[s];
        feedB[s] = tankGain * feedB[s];
    }
}

// ---------------------------------------------------------------------------------------------------------

void Plate1Network::process(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
    for (int start = 0; start < running; start += kChunk)
    {
        const int count = std::min(kChunk, running - start);
        if (tankLinesFit(count, {P1::lineAMs, P1::lineAModMs, P1::lineBMs, P1::lineBModMs}))
        {
            processChunk(left + start, right + start, count, nextChunkCount(start, running, n));
        }
        else
        {
            ahead.pending = false;
            processSamples(left + start, right + start, count);
        }
    }
    if (running < n)
    {
        ahead.pending = false;
        processHeld(left + running, right + running, n - running);
    }
}

void Plate1Network::processChunk(float* l, float* r, int count, int nextCount)
{
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain; // the lines wander less as the tank gets shorter
    const double* sineTable = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);

    alignas(16) float saturated[kChunk], frzs[kChunk], feedA[kChunk], feedB[kChunk];
    saturateChunk(l, r, count, saturated);
    // Without modulation the glides come to rest at the lines' own delays: then only the phases move on,
    // and every read of the chunk is at the same delay.
    const bool resting =
        depth == 0.0f && lineA.restsAt(P1::lineAMs * msScale) && lineB.restsAt(P1::lineBMs * msScale);
    if (resting)
    {
        ahead.pending = false;
        lineB.readRunAtRest(0, feedB, count);
        lineA.readRunAtRest(1, feedA, count);
        modruns::phaseRun(oscA, count - 1);
        modruns::phaseRun(oscB, count - 1);
        readSine(oscA, sineTable);
        readSine(oscB, sineTable);
    }
    else
    {
        // The glides' delays, worked out in the chunk before or else here: the sines for the whole chunk,
        // then the glides. Without modulation the sines are multiplied by zero: only the phases move on
        // (the last sample reads them, so the oscillators end as the plain loop leaves them), and the
        // targets are the lines' own.
        alignas(16) float delaysA[kChunk], delaysB[kChunk];
        const float* da = ahead.delaysA;
        const float* db = ahead.delaysB;
        if (!takeAhead(count, depth, msScale))
        {
            alignas(16) float targetA[kChunk], targetB[kChunk];
            if (depth != 0.0f)
            {
                modruns::sineRun(oscA, targetA, count);
                modruns::sineRun(oscB, targetB, count);
                // guard() of a sine times the depths is the product itself.
                for (int s = 0; s < count; ++s)
                {
                    targetA[s] = (P1::lineAMs + targetA[s] * P1::lineAModMs * depth) * msScale;
                    targetB[s] = (P1::lineBMs + targetB[s] * P1::lineBModMs * depth) * msScale;
                }
            }
            else
            {
                modruns::phaseRun(oscA, count - 1);
                modruns::phaseRun(oscB, count - 1);
                readSine(oscA, sineTable);
                readSine(oscB, sineTable);
                std::fill(targetA, targetA + count, P1::lineAMs * msScale);
                std::fill(targetB, targetB + count, P1::lineBMs * msScale);
            }
            modruns::glideRun(lineA.memory.glide, targetA, delaysA, count);
            modruns::glideRun(lineB.memory.glide, targetB, delaysB, count);
            da = delaysA;
            db = delaysB;
        }
        modruns::readRunAt(lineB.memory, 0, db, feedB, count);
        // Half 2 reads line A after half 1 has written it in the same sample: one write further on.
        modruns::readRunAt(lineA.memory, 1, da, feedA, count);
    }
    scaleByTankGain(feedA, feedB, frzs, count);
    fastTanhN(feedA, feedA, count);
    fastTanhN(feedB, feedB, count);

    // The three filter recursions (input, both tank halves) side by side, and beside them, while the lines
    // move, the next chunk's sines and glides; then the allpasses, which all read back further than a
    // chunk, stage by stage across it; last the line writes.
    alignas(16) float x[kChunk], half1In[kChunk], half2In[kChunk];
    const bool workAhead = !resting && depth != 0.0f && nextCount > 0;
    const auto filters = [&](int from, int to, auto beside)
    { filterRun(from, to, l, r, saturated, feedA, feedB, frzs, x, half1In, half2In, beside); };
    if (workAhead)
    {
        // The oscillators' phases and the glides step on local copies, which stay in registers.
        beginAhead(nextCount, depth, msScale);
        float phaseA = oscA.phase, phaseB = oscB.phase;
        double sineA = oscA.quadSin, sineB = oscB.quadSin;
        const float incrementA = oscA.increment, incrementB = oscB.increment;
        const int size = oscA.tableSize;
        OnePoleSmoother glideA = lineA.memory.glide, glideB = lineB.memory.glide;
        const auto stepAhead = [&](int s)
        {
            sineA = modruns::sineStep(phaseA, incrementA, size, sineTable);
            sineB = modruns::sineStep(phaseB, incrementB, size, sineTable);
            glideA.target = (P1::lineAMs + static_cast<float>(sineA) * P1::lineAModMs * depth) * msScale;
            glideB.target = (P1::lineBMs + static_cast<float>(sineB) * P1::lineBModMs * depth) * msScale;
            ahead.delaysA[s] = glideA.step();
            ahead.delaysB[s] = glideB.step();
        };
        const int beside = std::min(count, nextCount);
        filters(0, beside, stepAhead);
        filters(beside, count, [](int) {});
        for (int s = beside; s < nextCount; ++s)
            stepAhead(s);
        oscA.phase = phaseA;
        oscB.phase = phaseB;
        oscA.quadSin = sineA;
        oscB.quadSin = sineB;
        lineA.memory.glide = glideA;
        lineB.memory.glide = glideB;
        endAhead();
    }
    else
    {
        filters(0, count, [](int) {});
    }
    diffuseChunk(x, count);
    for (int s = 0; s < count; ++s)
    {
        half1In[s] = x[s] + half1In[s];
        half2In[s] = x[s] + half2In[s];
    }
    for (auto& stage : half1)
        stage.processSpan(half1In, count, PC::diffusion);
    for (auto& stage : half2)
        stage.processSpan(half2In, count, PC::diffusion);

    writeTankAndOutput(half1In, half2In, l, r, count);
}

void Plate1Network::processSamples(float* l, float* r, int count)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain;
    const double* sineTable = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
    for (int s = 0; s < count; ++s)
    {
        const float sum = l[s] + r[s];
        const float frz = freeze.step();
        const float x = diffuse(inputStep(sum, fastTanh(sum), frz));
        const float a = readSine(oscA, sineTable);
        const float b = readSine(oscB, sineTable);
        const float tankGain = loopGain * (1.0f - frz) + frz;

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

        l[s] = eqPass ? out1 : static_cast<float>(eqL.process(static_cast<double>(out1)));
        r[s] = eqPass ? out2 : static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

void Plate1Network::processHeld(float* l, float* r, int count)
{
    for (int start = 0; start < count; start += kChunk)
    {
        const int n = std::min(kChunk, count - start);
        if (heldLinesFit(n))
            processHeldChunk(l + start, r + start, n);
        else
            processHeldSamples(l + start, r + start, n);
    }
}

void Plate1Network::processHeldChunk(float* l, float* r, int count)
{
    // processHeldSamples in processChunk's order: the lines' held reads, the three filter recursions side by
    // side (the tank filters following the reads they no longer shape), the diffuser and the tank allpasses
    // stage by stage, the writes.
    alignas(16) float saturated[kChunk], frzs[kChunk], readA[kChunk], readB[kChunk], feedA[kChunk],
        feedB[kChunk], x[kChunk], half1In[kChunk], half2In[kChunk];
    heldReads(l, r, count, saturated, frzs, readA, readB, feedA, feedB);
    filterRun(0, count, l, r, saturated, feedA, feedB, frzs, x, half1In, half2In, [](int) {});
    diffuseChunk(x, count);
    for (int s = 0; s < count; ++s)
    {
        half1In[s] = x[s] + readB[s];
        half2In[s] = x[s] + readA[s];
    }
    for (auto& stage : half1)
        stage.processSpan(half1In, count, PC::diffusion);
    for (auto& stage : half2)
        stage.processSpan(half2In, count, PC::diffusion);
    writeTankAndOutput(half1In, half2In, l, r, count);
}

void Plate1Network::processHeldSamples(float* l, float* r, int count)
{
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    for (int s = 0; s < count; ++s)
    {
        // The input filter, the diffuser and the tank filters keep running on what they are given, so that a
        // release goes on from where they are; the tank passes the filters by, and the oscillators wait.
        const float sum = l[s] + r[s];
        const float x = diffuse(inputStep(sum, fastTanh(sum), freeze.current));

        const float rB = lineB.readHeld();
        tankFeed(tankFilter1, rB, 1.0f);
        const float out1 = half1[1].process(half1[0].process(x + rB, PC::diffusion), PC::diffusion);
        lineA.write(out1);

        const float rA = lineA.readHeld();
        tankFeed(tankFilter2, rA, 1.0f);
        const float out2 = half2[1].process(half2[0].process(x + rA, PC::diffusion), PC::diffusion);
        lineB.write(out2);

        l[s] = eqPass ? out1 : static_cast<float>(eqL.process(static_cast<double>(out1)));
        r[s] = eqPass ? out2 : static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

// ---------------------------------------------------------------------------------------------------------

void Plate2Network::process(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
    for (int start = 0; start < running; start += kChunk)
    {
        const int count = std::min(kChunk, running - start);
        if (tankLinesFit(count, {P2::lineAMs, P2::lineAModMs, P2::lineBMs, P2::lineBModMs}))
        {
            processChunk(left + start, right + start, count, nextChunkCount(start, running, n));
        }
        else
        {
            ahead.pending = false;
            processSamples(left + start, right + start, count);
        }
    }
    if (running < n)
    {
        ahead.pending = false;
        processHeld(left + running, right + running, n - running);
    }
}

void Plate2Network::processChunk(float* l, float* r, int count, int nextCount)
{
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain;

    alignas(16) float saturated[kChunk], frzs[kChunk], feedA[kChunk], feedB[kChunk];
    saturateChunk(l, r, count, saturated);
    // Without modulation the glides come to rest at the lines' own delays: every read of the chunk is then at
    // the same delay (the random oscillators still step).
    const bool resting =
        depth == 0.0f && lineA.restsAt(P2::lineAMs * msScale) && lineB.restsAt(P2::lineBMs * msScale);
    // Resting lines need nothing from the oscillators per sample: they then step inside the filter loop
    // below, in the shadow of its divisions. Moving lines take the glides' delays worked out in the chunk
    // before, or else the random runs and the glides here, and read as runs (modruns).
    if (resting)
    {
        ahead.pending = false;
        lineB.readRunAtRest(0, feedB, count);
        lineA.readRunAtRest(1, feedA, count);
    }
    else
    {
        alignas(16) float delaysA[kChunk], delaysB[kChunk];
        const float* da = ahead.delaysA;
        const float* db = ahead.delaysB;
        if (!takeAhead(count, depth, msScale))
        {
            alignas(16) float targetA[kChunk], targetB[kChunk];
            oscA.smoothRandomRun(targetA, count);
            oscB.smoothRandomRun(targetB, count);
            // guard() of a smoothed random (within [-1, 1]) times the depths is the product itself.
            for (int s = 0; s < count; ++s)
            {
                targetA[s] = (P2::lineAMs + targetA[s] * P2::lineAModMs * depth) * msScale;
                targetB[s] = (P2::lineBMs + targetB[s] * P2::lineBModMs * depth) * msScale;
            }
            modruns::glideRun(lineA.memory.glide, targetA, delaysA, count);
            modruns::glideRun(lineB.memory.glide, targetB, delaysB, count);
            da = delaysA;
            db = delaysB;
        }
        modruns::readRunAt(lineB.memory, 0, db, feedB, count);
        // Half 2 reads line A after half 1 has written it in the same sample: one write further on.
        modruns::readRunAt(lineA.memory, 1, da, feedA, count);
    }
    scaleByTankGain(feedA, feedB, frzs, count);
    fastTanhN(feedA, feedA, count);
    fastTanhN(feedB, feedB, count);

    // The three filter recursions (input, both tank halves) side by side, and beside them the oscillators'
    // steps: this chunk's for resting lines, the next chunk's with their glides for moving ones. Then the
    // smoothing one-poles, which only look one input back, and the allpasses and delays, which all read back
    // further than a chunk, stage by stage across it; last the line writes.
    alignas(16) float x[kChunk], half1In[kChunk], half2In[kChunk];
    const auto filters = [&](int from, int to, auto beside)
    { filterRun(from, to, l, r, saturated, feedA, feedB, frzs, x, half1In, half2In, beside); };
    // The oscillators' values and phases, and the glides, step on local copies, which stay in registers.
    float currentA = oscA.smoothCurrent, currentB = oscB.smoothCurrent;
    float phaseA = oscA.phase, phaseB = oscB.phase;
    const float incrementA = oscA.increment, incrementB = oscB.increment;
    const auto size = static_cast<float>(oscA.tableSize);
    const auto putBack = [&](int steps)
    {
        oscA.smoothCurrent = currentA;
        oscB.smoothCurrent = currentB;
        oscA.phase = phaseA;
        oscB.phase = phaseB;
        if (steps > 0)
        {
            oscA.value = static_cast<double>(currentA);
            oscB.value = static_cast<double>(currentB);
        }
    };
    if (resting)
    {
        filters(0, count,
                [&](int)
                {
                    modruns::smoothRandomStep(oscA, currentA, phaseA, incrementA, size);
                    modruns::smoothRandomStep(oscB, currentB, phaseB, incrementB, size);
                });
        putBack(count);
    }
    else if (nextCount > 0)
    {
        beginAhead(nextCount, depth, msScale);
        OnePoleSmoother glideA = lineA.memory.glide, glideB = lineB.memory.glide;
        const auto stepAhead = [&](int s)
        {
            const float a = modruns::smoothRandomStep(oscA, currentA, phaseA, incrementA, size);
            const float b = modruns::smoothRandomStep(oscB, currentB, phaseB, incrementB, size);
            glideA.target = (P2::lineAMs + a * P2::lineAModMs * depth) * msScale;
            glideB.target = (P2::lineBMs + b * P2::lineBModMs * depth) * msScale;
            ahead.delaysA[s] = glideA.step();
            ahead.delaysB[s] = glideB.step();
        };
        const int beside = std::min(count, nextCount);
        filters(0, beside, stepAhead);
        filters(beside, count, [](int) {});
        for (int s = beside; s < nextCount; ++s)
            stepAhead(s);
        putBack(nextCount);
        lineA.memory.glide = glideA;
        lineB.memory.glide = glideB;
        endAhead();
    }
    else
    {
        filters(0, count, [](int) {});
    }
    // A short smoothing one-pole on the input; frozen, it is bypassed (and the input is 0 anyway).
    alignas(16) float smoothed[kChunk];
    smoothed[0] = x[0] * frzs[0] + (P2::inputOld * s0 + P2::inputFresh * x[0]) * (1.0f - frzs[0]);
    for (int s = 1; s < count; ++s)
        smoothed[s] = x[s] * frzs[s] +
                      (P2::inputOld * (P2::inputFresh * x[s - 1]) + P2::inputFresh * x[s]) * (1.0f - frzs[s]);
    s0 = P2::inputFresh * x[count - 1];
    diffuseChunk(smoothed, count);

    const auto runHalf = [&](float* in, ModAllpass& first, GlideDelay& delay, float& smoothing, float fresh,
                             float old, FixedAllpass& last)
    {
        for (int s = 0; s < count; ++s)
            in[s] = smoothed[s] + in[s];
        stillAllpassRun(first, in, count, PC::diffusion);
        // The delay never moves: once its glide has settled, the chunk's reads all precede its writes.
        alignas(16) float q[kChunk]{};
        if (glidesplit::restsAt(delay) &&
            glidesplit::runFits(delay, count, delay.glide.target, delay.glide.target))
        {
            glidesplit::readRunAtRest(delay, 0, q, count);
            glidesplit::writeRun(delay, in, q, 1, count, 1.0f);
        }
        else
        {
            for (int s = 0; s < count; ++s)
                q[s] = delay.process(in[s], 0.0f);
        }
        // smoothing is the previous sample's fresh part: written out, the loop runs across samples.
        in[0] = q[0] * frzs[0] + (old * smoothing + fresh * q[0]) * (1.0f - frzs[0]);
        for (int s = 1; s < count; ++s)
            in[s] = q[s] * frzs[s] + (old * (fresh * q[s - 1]) + fresh * q[s]) * (1.0f - frzs[s]);
        smoothing = fresh * q[count - 1];
        last.processSpan(in, count, PC::diffusion);
    };
    runHalf(half1In, half1First, half1Delay, s1, P2::half1Fresh, P2::half1Old, half1Last);
    runHalf(half2In, half2First, half2Delay, s2, P2::half2Fresh, P2::half2Old, half2Last);

    writeTankAndOutput(half1In, half2In, l, r, count);
}

void Plate2Network::processSamples(float* l, float* r, int count)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    const auto msScale = static_cast<float>(rate * 0.001);
    const float depth = modDepth * loopGain;
    for (int s = 0; s < count; ++s)
    {
        const float sum = l[s] + r[s];
        const float frz = freeze.step();
        const float k = 1.0f - frz;
        const float in = inputStep(sum, fastTanh(sum), frz);
        // A short smoothing one-pole on the input; frozen, it is bypassed (and the input is 0 anyway).
        const float u0 = P2::inputFresh * in;
        const float x = diffuse(in * frz + (P2::inputOld * s0 + u0) * k);
        s0 = u0;
        oscA.advanceShape(KX_QuadratureOsc::randSmooth);
        oscB.advanceShape(KX_QuadratureOsc::randSmooth);
        const auto a = static_cast<float>(oscA.value);
        const auto b = static_cast<float>(oscB.value);
        const float tankGain = loopGain * k + frz;

        // Half 1 reads line B (written last sample by half 2) and writes line A.
        const float rB = lineB.read((P2::lineBMs + guard(b * P2::lineBModMs * depth)) * msScale);
        const float h1 = tankFeed(tankFilter1, rB, tankGain);
        const float q1 = half1Delay.process(stillAllpass(half1First, x + h1, PC::diffusion), 0.0f);
        const float u1 = P2::half1Fresh * q1;
        const float z1 = q1 * frz + (P2::half1Old * s1 + u1) * k;
        s1 = u1;
        const float out1 = half1Last.process(z1, PC::diffusion);
        lineA.write(out1);

        // Half 2 reads line A after this sample's write, then writes line B.
        const float rA = lineA.read((P2::lineAMs + guard(a * P2::lineAModMs * depth)) * msScale);
        const float h2 = tankFeed(tankFilter2, rA, tankGain);
        const float q2 = half2Delay.process(stillAllpass(half2First, x + h2, PC::diffusion), 0.0f);
        const float u2 = P2::half2Fresh * q2;
        const float z2 = q2 * frz + (P2::half2Old * s2 + u2) * k;
        s2 = u2;
        const float out2 = half2Last.process(z2, PC::diffusion);
        lineB.write(out2);

        l[s] = eqPass ? out1 : static_cast<float>(eqL.process(static_cast<double>(out1)));
        r[s] = eqPass ? out2 : static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

void Plate2Network::processHeld(float* l, float* r, int count)
{
    for (int start = 0; start < count; start += kChunk)
    {
        const int n = std::min(kChunk, count - start);
        if (heldLinesFit(n))
            processHeldChunk(l + start, r + start, n);
        else
            processHeldSamples(l + start, r + start, n);
    }
}

void Plate2Network::processHeldChunk(float* l, float* r, int count)
{
    // As Plate 1's held chunk; the halves' first allpass, delay and last allpass go sample by sample.
    alignas(16) float saturated[kChunk], frzs[kChunk], readA[kChunk], readB[kChunk], feedA[kChunk],
        feedB[kChunk], x[kChunk], half1In[kChunk], half2In[kChunk], out1[kChunk], out2[kChunk];
    heldReads(l, r, count, saturated, frzs, readA, readB, feedA, feedB);
    filterRun(0, count, l, r, saturated, feedA, feedB, frzs, x, half1In, half2In, [](int) {});
    s0 = P2::inputFresh * x[count - 1];
    diffuseChunk(x, count);
    // Each half's first allpass, delay and last allpass across the chunk; the delay never moves, so its
    // held reads all precede its writes when it is longer than the chunk.
    const auto runHalf = [&](const float* read, float* in, ModAllpass& first, GlideDelay& delay,
                             FixedAllpass& last, float* out)
    {
        for (int s = 0; s < count; ++s)
            in[s] = x[s] + read[s];
        stillAllpassRun(first, in, count, PC::diffusion);
        HeldTap tap;
        if (delay.heldRunFits(count) && delay.startHeldTap(tap))
        {
            for (int s = 0, at = tap.read; s < count; ++s)
            {
                out[s] = tap.buffer[at];
                at = at + 1 == tap.capacity ? 0 : at + 1;
            }
            for (int s = 0; s < count; ++s)
                tap.put(0.0f * out[s] + in[s]);
            delay.endHeldTap(tap, in[count - 1], out[count - 1]);
        }
        else
        {
            for (int s = 0; s < count; ++s)
                out[s] = delay.processHeld(in[s], 0.0f);
        }
        const float q = out[count - 1];
        last.processSpan(out, count, PC::diffusion);
        return q;
    };
    s1 = P2::half1Fresh * runHalf(readB, half1In, half1First, half1Delay, half1Last, out1);
    s2 = P2::half2Fresh * runHalf(readA, half2In, half2First, half2Delay, half2Last, out2);
    writeTankAndOutput(out1, out2, l, r, count);
}

void Plate2Network::processHeldSamples(float* l, float* r, int count)
{
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    for (int s = 0; s < count; ++s)
    {
        // As Plate 1's held loop, with the smoothing one-poles passed by as well (they keep their states).
        const float sum = l[s] + r[s];
        const float in = inputStep(sum, fastTanh(sum), freeze.current);
        s0 = P2::inputFresh * in;
        const float x = diffuse(in);

        const float rB = lineB.readHeld();
        tankFeed(tankFilter1, rB, 1.0f);
        const float q1 = half1Delay.processHeld(stillAllpass(half1First, x + rB, PC::diffusion), 0.0f);
        s1 = P2::half1Fresh * q1;
        const float out1 = half1Last.process(q1, PC::diffusion);
        lineA.write(out1);

        const float rA = lineA.readHeld();
        tankFeed(tankFilter2, rA, 1.0f);
        const float q2 = half2Delay.processHeld(stillAllpass(half2First, x + rA, PC::diffusion), 0.0f);
        s2 = P2::half2Fresh * q2;
        const float out2 = half2Last.process(q2, PC::diffusion);
        lineB.write(out2);

        l[s] = eqPass ? out1 : static_cast<float>(eqL.process(static_cast<double>(out1)));
        r[s] = eqPass ? out2 : static_cast<float>(eqR.process(static_cast<double>(out2)));
    }
}

} // namespace tessmark
