#include "engine/networks/ShimmerNetwork.h"

#include "dsp/AllpassRunWide.h"
#include "dsp/BiquadLanes2.h"
#include "dsp/CpuFeatures.h"
#include "dsp/Exp2Rounded.h"
#include "dsp/FastMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/PitchShifterLanes.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

using K = ShimmerConstants;

void ShimmerNetwork::prepare(double newRate)
{
    prepareState(newRate);
    avx512 = cpu::useAvx512();
}

void ShimmerNetwork::reset()
{
    resetState();
}

void ShimmerNetwork::updateCoefficients(const EngineValues& values)
{
    updateState(values);
}

void ShimmerNetwork::process(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
#if KELVANE_AVX512_PATH
    if (avx512)
        processRunningAvx512(left, right, running);
    else
        processRunning(left, right, running);
#else
    processRunning(left, right, running);
#endif
    for (int start = running; start < n;)
    {
        const int len = std::min(kChunk, n - start);
        if (lineL.heldRunFits(len) && lineR.heldRunFits(len))
            processHeldChunk(left + start, right + start, len);
        else
            for (int i = start; i < start + len; ++i)
                heldStep(left[i], right[i]);
        start += len;
    }
}

KELVANE_INLINE_BODY void ShimmerNetwork::shifterControls(ShifterControls& c, int n)
{
    const Settled vibratoAt(vibratoSmoother), gate1At(gate1), gate2At(gate2);
    if (vibratoAt.settled && vibratoSmoother.current == 0.0f)
    {
        // No vibrato (Mod 0): a finite sine times zero is a zero, which leaves an interval as it is (0 + -0
        // is +0), so the sines are not read, only their phases move on.
        for (int i = 0; i < n; ++i)
        {
            vibratoA.advancePhaseOnly();
            vibratoB.advancePhaseOnly();
            c.semis1[i] = interval1 + 0.0f;
            c.semis2[i] = interval2 + 0.0f;
            c.k1[i] = gate1At.step();
            c.k2[i] = gate2At.step();
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float vib = vibratoAt.step();
            vibratoA.advanceShape(KX_QuadratureOsc::sine);
            vibratoB.advanceShape(KX_QuadratureOsc::sine);
            const float vA = static_cast<float>(vibratoA.value) * 0.5f * vib;
            const float vB = static_cast<float>(vibratoB.value) * 0.5f * vib;
            c.semis1[i] = interval1 + vA;
            c.semis2[i] = interval2 + vB;
            c.k1[i] = gate1At.step();
            c.k2[i] = gate2At.step();
        }
    }
    pairSpeeds(c.semis1, c.speed1, lastSemitones1, lastSpeed1, n);
    pairSpeeds(c.semis2, c.speed2, lastSemitones2, lastSpeed2, n);
}

template <typename ToneFilters>
KELVANE_INLINE_BODY void ShimmerNetwork::shiftersBeside(const ShifterControls& c, const float* l,
                                                        const float* rr, float* pair1, float* pair2, int n,
                                                        ToneFilters&& toneFilters)
{
    // All four shifters side by side where they can, else the filters first and the shifters pair by pair.
    PitchShifter* const shifters[4] = {&shifter1, &shifter2, &shifter3, &shifter4};
    const float* const semitones[4] = {c.semis1, c.semis1, c.semis2, c.semis2};
    const float* const speeds[4] = {c.speed1, c.speed1, c.speed2, c.speed2};
    const float* const inputs[4] = {l, rr, l, rr};
    const float* const gates[4] = {c.k1, c.k1, c.k2, c.k2};
    float* const outputs[4] = {pair1, pair1 + kChunk, pair2, pair2 + kChunk};
    if (processUnsaturatedLanes4Beside(shifters, semitones, speeds, inputs, 0.5f, outputs, n, toneFilters))
    {
        for (int j = 0; j < 4; ++j)
            saturateAndGate(*shifters[j], gates[j], outputs[j], n);
    }
    else
    {
        toneFilters(0, n);
        runShifters(shifter1, shifter2, c.semis1, c.speed1, c.k1, l, rr, pair1, n);
        runShifters(shifter3, shifter4, c.semis2, c.speed2, c.k2, l, rr, pair2, n);
    }
}

void ShimmerNetwork::processHeldChunk(float* left, float* right, int n)
{
    // heldStep over a chunk, in processChunk's order: the lines' held reads go first (they lie behind every
    // write of the chunk), then the vibrato, intervals and gates, the four shifters side by side with the
    // tone filters following beside them, the allpass chains, the outputs and the high-passes following.
    // The chains' outputs are the lines' next writes.
    float readL[kChunk], readR[kChunk];
    alignas(16) float l[kChunk], rr[kChunk];
    const Settled feedbackAt(feedbackSmoother), lineModAt(lineModSmoother);
    int wl = lineL.writeIndex, wr = lineR.writeIndex;
    for (int i = 0; i < n; ++i)
    {
        feedbackAt.step();
        lineModAt.step();
        readL[i] = l[i] = lineL.heldReadAt(wl);
        readR[i] = rr[i] = lineR.heldReadAt(wr);
        wl = (wl >= lineL.capacity ? wl - lineL.capacity : wl) + 1;
        wr = (wr >= lineR.capacity ? wr - lineR.capacity : wr) + 1;
    }

    ShifterControls controls;
    shifterControls(controls, n);

    alignas(16) float satL[kChunk], satR[kChunk];
    fastTanhN(l, satL, n);
    fastTanhN(rr, satR, n);
#if defined(__SSE2__)
    SatOnePoleLanes4 tone;
    const SatOnePole* const toneIn[4] = {&toneFilterL, &toneFilterR, &toneFilterL, &toneFilterR};
    tone.load(toneIn);
    const auto toneFilters = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
            tone.stepRational(_mm_set_ps(satR[i], satL[i], satR[i], satL[i]));
    };
#else
    const auto toneFilters = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            satOnePoleStep(toneFilterL, satL[i]);
            satOnePoleStep(toneFilterR, satR[i]);
        }
    };
#endif

    float pair1[2 * kChunk], pair2[2 * kChunk];
    shiftersBeside(controls, l, rr, pair1, pair2, n, toneFilters);
#if defined(__SSE2__)
    SatOnePole spare[2];
    SatOnePole* const toneOut[4] = {&toneFilterL, &toneFilterR, &spare[0], &spare[1]};
    tone.store(toneOut);
#endif

    const bool chainRuns = chain1.runFits(n) && chain2.runFits(n);
    if (chainRuns)
    {
        chainRun(chain1, true, l, n);
        chainRun(chain1, false, rr, n);
        chainRun(chain2, true, l, n);
        chainRun(chain2, false, rr, n);
    }
    float feedL[kChunk + 1], feedR[kChunk + 1];
    feedL[0] = feedbackL;
    feedR[0] = feedbackR;
    for (int i = 0; i < n; ++i)
    {
        const float c = chainRuns ? l[i] : chain2.processLeft(chain1.processLeft(l[i]));
        const float d = chainRuns ? rr[i] : chain2.processRight(chain1.processRight(rr[i]));
        feedL[i + 1] = c;
        feedR[i + 1] = d;
        left[i] = 0.5f * (pair2[i] + pair1[i]) + c;
        right[i] = 0.5f * (pair2[kChunk + i] + pair1[kChunk + i]) + d;
    }
#if defined(__SSE2__)
    BiquadLanes2 hp;
    hp.load(hpL, hpR);
    for (int i = 0; i < n; ++i)
        hp.process(_mm_setr_pd(static_cast<double>(left[i]), static_cast<double>(right[i])));
    hp.store(hpL, hpR);
#else
    for (int i = 0; i < n; ++i)
    {
        hpL.process(left[i]);
        hpR.process(right[i]);
    }
#endif
    lineL.writeHeldRun(feedL, readL, n, 0.0f);
    lineR.writeHeldRun(feedR, readR, n, 0.0f);
    feedbackL = feedL[n];
    feedbackR = feedR[n];
}

#if KELVANE_AVX512_PATH
KELVANE_AVX512_BUILD void ShimmerNetwork::processRunningAvx512(float* left, float* right, int n)
{
    processRunning(left, right, n);
}
#endif

KELVANE_INLINE_BODY void ShimmerNetwork::processRunning(float* left, float* right, int n)
{
    for (int start = 0; start < n;)
    {
        const int len = std::min(kChunk, n - start);
        if (chunkFits(len))
            processChunk(left + start, right + start, len);
        else
            processSamples(left + start, right + start, len);
        start += len;
    }
}

void ShimmerNetwork::heldStep(float& left, float& right)
{
    // The smoothers, the vibrato and the shifters keep running; the line modulation waits, the lines are read
    // at whole samples, and the tone filters and high-passes follow the loop without being in it.
    feedbackSmoother.step();
    lineModSmoother.step();
    const float vib = vibratoSmoother.step();
    vibratoA.advanceShape(KX_QuadratureOsc::sine);
    vibratoB.advanceShape(KX_QuadratureOsc::sine);
    const float vA = static_cast<float>(vibratoA.value) * 0.5f * vib;
    const float vB = static_cast<float>(vibratoB.value) * 0.5f * vib;
    setPairInterval(shifter1, shifter2, interval1 + vA);
    setPairInterval(shifter3, shifter4, interval2 + vB);

    const float l = lineL.processHeld(feedbackL, 0.0f);
    const float rr = lineR.processHeld(feedbackR, 0.0f);
    satOnePoleStep(toneFilterL, fastTanh(l));
    satOnePoleStep(toneFilterR, fastTanh(rr));

    const float k1 = gate1.step();
    const float k2 = gate2.step();
    const float p1 = shifter1.process(0.5f * l) * k1;
    const float q1 = shifter2.process(0.5f * rr) * k1;
    const float pL = shifter3.process(0.5f * l) * k2 + p1;
    const float pR = shifter4.process(0.5f * rr) * k2 + q1;
    const float c = chain2.processLeft(chain1.processLeft(l));
    const float d = chain2.processRight(chain1.processRight(rr));
    const float outL = 0.5f * pL + c;
    const float outR = 0.5f * pR + d;
    hpL.process(outL);
    hpR.process(outR);

    // Only the allpass chains recirculate: they pass the loop's energy on unchanged, where every shifted
    // pass would add its own and, at unit gain, grow without bound. The shifters are still heard on the
    // held tail.
    feedbackL = c;
    feedbackR = d;
    left = outL;
    right = outR;
}

bool ShimmerNetwork::chunkFits(int len) const
{
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    const float m = std::max(std::fabs(lineModSmoother.current), std::fabs(lineModSmoother.target));
    if (!(m <= 8.0f))
        return false;
    const float swing = m * 0.125f + 0.01f;
    const auto ms = static_cast<float>(K::kLineDelayMs);
    const float lo = (ms - swing) * samplesPerMs;
    const float hi = (ms + swing) * samplesPerMs;
    return glidesplit::runFits(lineL, len, lo, hi) && glidesplit::runFits(lineR, len, lo, hi);
}

void ShimmerNetwork::processSamples(float* left, float* right, int n)
{
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    for (int i = 0; i < n; ++i)
    {
        const float frz = freeze.step();
        const float fb = feedbackSmoother.step();
        const float vib = vibratoSmoother.step();

        lfo.advanceRandomHold();
        const auto r = static_cast<float>(lfo.heldUnipolar);
        vibratoA.advanceShape(KX_QuadratureOsc::sine);
        vibratoB.advanceShape(KX_QuadratureOsc::sine);

        const float m = lineModSmoother.step();
        const float o = m * (r * 0.25f - 0.125f);
        lineL.glide.target = (static_cast<float>(K::kLineDelayMs) + o) * samplesPerMs;
        lineR.glide.target = (static_cast<float>(K::kLineDelayMs) - o) * samplesPerMs;

        const float vA = static_cast<float>(vibratoA.value) * 0.5f * vib;
        const float vB = static_cast<float>(vibratoB.value) * 0.5f * vib;
        setPairInterval(shifter1, shifter2, interval1 + vA);
        setPairInterval(shifter3, shifter4, interval2 + vB);

        const float g = frz != 0.0f ? 1.0f : K::kLoopScale * fb;
        const float loopL = lineL.process(feedbackL, 0.0f) * g + left[i] * (1.0f - frz) * K::kInputGain;
        const float loopR = lineR.process(feedbackR, 0.0f) * g + right[i] * (1.0f - frz) * K::kInputGain;

        // Frozen, the tone filters drop out of the loop so the held tail keeps its brightness.
        const float tL = satOnePoleStep(toneFilterL, fastTanh(loopL));
        const float tR = satOnePoleStep(toneFilterR, fastTanh(loopR));
        const float l = loopL * frz + tL * (1.0f - frz);
        const float rr = loopR * frz + tR * (1.0f - frz);

        const float k1 = gate1.step();
        const float k2 = gate2.step();
        const float p1 = shifter1.process(0.5f * l) * k1;
        const float q1 = shifter2.process(0.5f * rr) * k1;
        const float pL = shifter3.process(0.5f * l) * k2 + p1;
        const float pR = shifter4.process(0.5f * rr) * k2 + q1;

        const float a = chain1.processLeft(l);
        const float b = chain1.processRight(rr);
        const float c = chain2.processLeft(a);
        const float d = chain2.processRight(b);

        const float outL = 0.5f * pL + c;
        const float outR = 0.5f * pR + d;
        feedbackL = static_cast<float>(hpL.process(outL));
        feedbackR = static_cast<float>(hpR.process(outR));
        left[i] = outL;
        right[i] = outR;
    }
}

void ShimmerNetwork::runShifters(PitchShifter& a, PitchShifter& b, const float* semitones, const float* speed,
                                 const float* gate, const float* inA, const float* inB, float* out, int n)
{
    // The pair's interval as setPairInterval sets it, sample by sample, with the power taken in the first
    // pass; a shifter's own steps do not depend on the other shifters, so each runs alone over the chunk,
    // and its output tanh, which nothing feeds back, four samples at a time afterwards.
    const auto run = [&](PitchShifter& shifter, const float* in, float* result)
    {
        for (int i = 0; i < n; ++i)
        {
            if (semitones[i] != 0.0f)
                shifter.speed = speed[i];
            else
                shifter.setInterval(0.0f);
            result[i] = shifter.processUnsaturated(0.5f * in[i]);
        }
        saturateAndGate(shifter, gate, result, n);
    };
    run(a, inA, out);
    run(b, inB, out + kChunk);
}

void ShimmerNetwork::pairSpeeds(const float* semitones, float* speed, float& lastSemitones, float& lastSpeed,
                                int n)
{
    // With the vibrato off the interval stays put: the power of the last chunk serves.
    bool moved = false;
    for (int i = 0; i < n; ++i)
        moved = moved || !(semitones[i] == lastSemitones);
    if (moved)
    {
        alignas(16) float y[kChunk];
        for (int i = 0; i < n; ++i)
            y[i] = semitones[i] / 12.0f;
        exp2RoundedN(y, speed, n);
        for (int i = 0; i < n; ++i)
            speed[i] = semitones[i] != 0.0f ? 1.0f - speed[i] : 0.0f;
        lastSemitones = semitones[n - 1];
        lastSpeed = speed[n - 1];
    }
    else
    {
        for (int i = 0; i < n; ++i)
            speed[i] = lastSpeed;
    }
}

void ShimmerNetwork::chainRun(AllpassChain4& chain, bool leftSide, float* x, int n)
{
    for (size_t j = 0; j < 4; ++j)
    {
        const float delay =
            (leftSide ? chain.leftDelay[j] : chain.rightDelay[j]) + static_cast<float>(chain.offset);
        allpasswide::processRun(leftSide ? chain.left[j] : chain.right[j], x, n,
                                leftSide ? chain.leftGain[j] : chain.rightGain[j], static_cast<int>(delay));
    }
}

void ShimmerNetwork::saturateAndGate(PitchShifter& shifter, const float* gate, float* result, int n)
{
    // A gate shut for the whole chunk (exactly +0) leaves only the zero's sign, which is the input's, as
    // tanh keeps it (a NaN stays NaN): the tanh itself is needed for the last sample alone.
    bool shut = true;
    for (int i = 0; i < n; ++i)
        shut = shut && gate[i] == 0.0f && !std::signbit(gate[i]);
    if (shut)
    {
        shifter.lastOutput = libraryTanh(result[n - 1]);
        for (int i = 0; i < n; ++i)
            result[i] = result[i] != result[i] ? result[i] : std::copysign(0.0f, result[i]);
        return;
    }
    // Eight vectors at a time; where all their values are small enough for expm1 to need no reduction (a
    // tail at a moderate level), the steps of the reduction are left out, for the same values.
    int done = 0;
#if defined(__SSE2__)
    constexpr int V = kTanhBatchVectors;
    for (; done + 4 * V <= n; done += 4 * V)
    {
        __m128 x[V], y[V];
        for (int v = 0; v < V; ++v)
            x[v] = _mm_loadu_ps(result + done + 4 * v);
        libraryTanhVectors<V, V>(x, y);
        for (int v = 0; v < V; ++v)
            _mm_storeu_ps(result + done + 4 * v, y[v]);
    }
#endif
    libraryTanhN(result + done, n - done);
    shifter.lastOutput = result[n - 1];
    for (int i = 0; i < n; ++i)
        result[i] *= gate[i];
}

KELVANE_INLINE_BODY void ShimmerNetwork::processChunk(float* left, float* right, int n)
{
    // Both lines are read at least n samples after they were written, so within the chunk the loop is
    // feed-forward from the line reads to the feedback: the modulation and reads run first, then the tone
    // filters, then the four pitch shifters side by side over the chunk, then the allpass chains, the
    // outputs and the writes.
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    // Every scratch array is written up to n before it is read.
    float readL[kChunk], readR[kChunk], l[kChunk], rr[kChunk];
    alignas(16) float loopAtL[kChunk], loopAtR[kChunk], frzAt[kChunk];
    // A settled smoother's step gives back its value: such a smoother is read instead of stepped.
    const Settled freezeAt(freeze), feedbackAt(feedbackSmoother), lineModAt(lineModSmoother);
    int wl = lineL.writeIndex, wr = lineR.writeIndex;
    for (int i = 0; i < n; ++i)
    {
        const float frz = freezeAt.step();
        const float fb = feedbackAt.step();

        lfo.advanceRandomHold();
        const auto r = static_cast<float>(lfo.heldUnipolar);
        const float m = lineModAt.step();
        const float o = m * (r * 0.25f - 0.125f);
        lineL.glide.target = (static_cast<float>(K::kLineDelayMs) + o) * samplesPerMs;
        lineR.glide.target = (static_cast<float>(K::kLineDelayMs) - o) * samplesPerMs;

        const float g = frz != 0.0f ? 1.0f : K::kLoopScale * fb;
        readL[i] = glidesplit::read(lineL, wl);
        readR[i] = glidesplit::read(lineR, wr);
        wl = glidesplit::advance(lineL, wl);
        wr = glidesplit::advance(lineR, wr);
        loopAtL[i] = readL[i] * g + left[i] * (1.0f - frz) * K::kInputGain;
        loopAtR[i] = readR[i] * g + right[i] * (1.0f - frz) * K::kInputGain;
        frzAt[i] = frz;
    }

    // The vibrato, the intervals' powers and the gates over the chunk; then the tone filters' input tanh.
    // The filters' recursions (on the rational tanh, as in the per-sample loop, so the two paths agree bit
    // for bit) step inside the shifters' loop, a few samples ahead of the shifters that take their output,
    // so that the shifters' reads fill the recursions' waits.
    ShifterControls controls;
    shifterControls(controls, n);

    alignas(16) float satL[kChunk], satR[kChunk];
    fastTanhN(loopAtL, satL, n);
    fastTanhN(loopAtR, satR, n);
#if defined(__SSE2__)
    // Both filters as two lanes of one vector (the other two step copies of them, unused).
    SatOnePoleLanes4 tone;
    const SatOnePole* const toneIn[4] = {&toneFilterL, &toneFilterR, &toneFilterL, &toneFilterR};
    tone.load(toneIn);
    const auto toneFilters = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            alignas(16) float t[4];
            _mm_store_ps(t, tone.stepRational(_mm_set_ps(satR[i], satL[i], satR[i], satL[i])));
            const float frz = frzAt[i];
            l[i] = loopAtL[i] * frz + t[0] * (1.0f - frz);
            rr[i] = loopAtR[i] * frz + t[1] * (1.0f - frz);
        }
    };
#else
    const auto toneFilters = [&](int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            const float frz = frzAt[i];
            const float tL = satOnePoleStep(toneFilterL, satL[i]);
            const float tR = satOnePoleStep(toneFilterR, satR[i]);
            l[i] = loopAtL[i] * frz + tL * (1.0f - frz);
            rr[i] = loopAtR[i] * frz + tR * (1.0f - frz);
        }
    };
#endif

    float pair1[2 * kChunk], pair2[2 * kChunk];
    shiftersBeside(controls, l, rr, pair1, pair2, n, toneFilters);
#if defined(__SSE2__)
    SatOnePole spare[2];
    SatOnePole* const toneOut[4] = {&toneFilterL, &toneFilterR, &spare[0], &spare[1]};
    tone.store(toneOut);
#endif

    // The allpass chains read back at least 2 ms, before the chunk: stage by stage over it where the rate
    // allows, each stage then a loop across samples.
    const bool chainRuns = chain1.runFits(n) && chain2.runFits(n);
    if (chainRuns)
    {
        chainRun(chain1, true, l, n);
        chainRun(chain1, false, rr, n);
        chainRun(chain2, true, l, n);
        chainRun(chain2, false, rr, n);
    }
    // The outputs; then the high-passes, whose outputs feed the lines' next writes; then the writes as runs.
    float feedL[kChunk + 1], feedR[kChunk + 1];
    feedL[0] = feedbackL;
    feedR[0] = feedbackR;
    for (int i = 0; i < n; ++i)
    {
        const float pL = pair2[i] + pair1[i];
        const float pR = pair2[kChunk + i] + pair1[kChunk + i];

        const float c = chainRuns ? l[i] : chain2.processLeft(chain1.processLeft(l[i]));
        const float d = chainRuns ? rr[i] : chain2.processRight(chain1.processRight(rr[i]));

        left[i] = 0.5f * pL + c;
        right[i] = 0.5f * pR + d;
    }
#if defined(__SSE2__)
    BiquadLanes2 hp;
    hp.load(hpL, hpR);
    for (int i = 0; i < n; ++i)
    {
        const __m128d y =
            hp.process(_mm_setr_pd(static_cast<double>(left[i]), static_cast<double>(right[i])));
        alignas(16) float f[4];
        _mm_store_ps(f, _mm_cvtpd_ps(y));
        feedL[i + 1] = f[0];
        feedR[i + 1] = f[1];
    }
    hp.store(hpL, hpR);
#else
    for (int i = 0; i < n; ++i)
    {
        feedL[i + 1] = static_cast<float>(hpL.process(left[i]));
        feedR[i + 1] = static_cast<float>(hpR.process(right[i]));
    }
#endif
    glidesplit::writeRun(lineL, feedL, readL, 1, n, 1.0f);
    glidesplit::writeRun(lineR, feedR, readR, 1, n, 1.0f);
    feedbackL = feedL[n];
    feedbackR = feedR[n];
}

} // namespace tessmark
