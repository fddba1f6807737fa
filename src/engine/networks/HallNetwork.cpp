#include "engine/networks/HallNetwork.h"

#include "dsp/BiquadLanes2.h"
#include "dsp/CpuFeatures.h"
#include "dsp/FastMath.h"
#include "dsp/FourTaps.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/HeldTap.h"
#include "dsp/ModulatedRead.h"
#include "dsp/TanhChains.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessmark
{

using HC = HallConstants;

void HallNetwork::prepare(double sampleRate)
{
    finishChunks(); // the filters' and line random's states stay across a preparation
    HallPreparation::prepare(*this, sampleRate);
    avx512 = cpu::useAvx512();
}

void HallNetwork::reset()
{
    finishChunks(); // the filters' states stay, as if the waiting chunks had run in their own block
    HallPreparation::reset(*this);
}

bool HallNetwork::changesToneOrModulation(float toneHz, float modNormalised) const
{
    SatOnePole tone = branches[0].lp1;
    tone.setCutoff(static_cast<double>(toneHz));
    return tone.g != branches[0].lp1.g || modNormalised != modDepth;
}

void HallNetwork::setToneAndModulation(float toneHz, float modNormalised)
{
    if (changesToneOrModulation(toneHz, modNormalised))
        finishChunks();
    HallPreparation::setToneAndModulation(*this, toneHz, modNormalised);
}

void HallNetwork::updateCoefficients(const EngineValues& values)
{
    SatOnePole input = inputFilter;
    input.setCutoff(static_cast<double>(values.p2Plain));
    if (input.g != inputFilter.g || inputGain != HC::runningInputGain)
        finishChunks();
    setToneAndModulation(values.toneHz, values.mod); // runs the waiting chunks out first if these change
    HallPreparation::updateRest(*this, values);
}

void HallNetwork::setFreeze(bool on)
{
    const float target = on ? 1.0f : 0.0f;
    if (target != freeze.target)
        finishChunks();
    freeze.target = target;
}

void HallNetwork::process(float* left, float* right, int n)
{
    processWithLoopGain(left, right, n, storedLoopGain);
}

namespace
{

#if defined(__SSE2__)
/** The shortest delay a run of allpass reads four samples per group may take: a group's reads come before
    its writes, so every read must lie behind the group's first write (more than four samples, plus the
    interpolation's second slot, with a margin). */
constexpr float kRunDelay = 8.0f;

/** One stage of branch allpasses (every branch's first, or every branch's second) as the four lanes of a
    vector: BranchAllpass::process operation for operation, only the memory reads and writes lane by lane.
    Holds the glides and write positions for a chunk. */
template <typename Allpass> struct AllpassLanes
{
    Allpass* ap[4];
    float* memory[4];
    __m128 current, a, b;
    __m128i writeIndex;
    int capacity;

    /** False when the four do not share a memory size. */
    bool load(Allpass* const stage[4])
    {
        capacity = stage[0]->capacity;
        alignas(16) float cur[4], pa[4], pb[4];
        alignas(16) int w[4];
        for (int j = 0; j < 4; ++j)
        {
            ap[j] = stage[j];
            if (stage[j]->capacity != capacity)
                return false;
            memory[j] = stage[j]->buffer.data();
            cur[j] = stage[j]->glide.current;
            pa[j] = stage[j]->glide.a;
            pb[j] = stage[j]->glide.b;
            w[j] = stage[j]->writeIndex;
        }
        current = _mm_load_ps(cur);
        a = _mm_load_ps(pa);
        b = _mm_load_ps(pb);
        writeIndex = _mm_load_si128(reinterpret_cast<const __m128i*>(w));
        return true;
    }

    /** The glides move to target; interpolated reads; w = quantise(-c r + x) written; returns c w + r. The
        delays stay below the memory size, so a read position is at most one memory below 0. */
    __m128 process(__m128 target, __m128 x, float c)
    {
        current = _mm_add_ps(_mm_mul_ps(target, b), _mm_mul_ps(current, a));
        return processAtCurrent(x, c);
    }

    /** process with the glides already stepped: the read at current, the write and the output. */
    __m128 processAtCurrent(__m128 x, float c)
    {
        const __m128 capF = _mm_set1_ps(static_cast<float>(capacity));
        const __m128i capI = _mm_set1_epi32(capacity), oneI = _mm_set1_epi32(1);
        __m128 p = _mm_sub_ps(_mm_cvtepi32_ps(writeIndex), current);
        p = _mm_add_ps(p, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), capF));
        const __m128i m = _mm_cvttps_epi32(p);
        const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
        const auto wrapDown = [&](__m128i v)
        { return _mm_sub_epi32(v, _mm_andnot_si128(_mm_cmplt_epi32(v, capI), capI)); };
        alignas(16) int m0[4], m1[4], w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(m0), wrapDown(m));
        _mm_store_si128(reinterpret_cast<__m128i*>(m1), wrapDown(_mm_add_epi32(m, oneI)));
        _mm_store_si128(reinterpret_cast<__m128i*>(w), writeIndex);
        const __m128 later =
            _mm_set_ps(memory[3][m1[3]], memory[2][m1[2]], memory[1][m1[1]], memory[0][m1[0]]);
        const __m128 earlier =
            _mm_set_ps(memory[3][m0[3]], memory[2][m0[2]], memory[1][m0[1]], memory[0][m0[0]]);
        const __m128 r =
            _mm_add_ps(_mm_mul_ps(f, later), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), earlier));
        const __m128 cV = _mm_set1_ps(c), tenth = _mm_set1_ps(0.1f);
        const __m128 v = _mm_sub_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), cV), r), x), tenth), tenth);
        alignas(16) float written[4];
        _mm_store_ps(written, v);
        for (int j = 0; j < 4; ++j)
            memory[j][w[j]] = written[j];
        const __m128i next = _mm_add_epi32(writeIndex, oneI);
        writeIndex = _mm_andnot_si128(_mm_cmpeq_epi32(next, capI), next);
        return _mm_add_ps(_mm_mul_ps(cV, v), r);
    }

    /** Whether every glide has come to rest at target: one more step would leave it where it is. */
    bool restsAt(__m128 target) const
    {
        const __m128 next = _mm_add_ps(_mm_mul_ps(target, b), _mm_mul_ps(current, a));
        return _mm_movemask_ps(_mm_cmpeq_ps(next, current)) == 0xf;
    }

    /** process over a run with every glide at rest at target: each lane on its own, four samples per
        vector, so that its reads and writes go four at a time where they do not wrap. Operation for
        operation the same; no read of the run lands on a slot it writes (the delays are far longer). */
    void processResting(__m128 target, const float (*x)[4], float (*y)[4], int count, float c)
    {
        alignas(16) float cur[4];
        alignas(16) int wi[4];
        _mm_store_ps(cur, current);
        _mm_store_si128(reinterpret_cast<__m128i*>(wi), writeIndex);
        const __m128 capF = _mm_set1_ps(static_cast<float>(capacity)), one = _mm_set1_ps(1.0f);
        const __m128i capI = _mm_set1_epi32(capacity), oneI = _mm_set1_epi32(1);
        const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
        const __m128 cV = _mm_set1_ps(c), negC = _mm_sub_ps(_mm_setzero_ps(), cV), tenth = _mm_set1_ps(0.1f);
        const auto wrapDown = [&](__m128i v)
        { return _mm_sub_epi32(v, _mm_andnot_si128(_mm_cmplt_epi32(v, capI), capI)); };
        int s = 0;
        for (; s + 4 <= count; s += 4)
        {
            __m128 in[4] = {_mm_load_ps(x[s]), _mm_load_ps(x[s + 1]), _mm_load_ps(x[s + 2]),
                            _mm_load_ps(x[s + 3])};
            _MM_TRANSPOSE4_PS(in[0], in[1], in[2], in[3]); // in[j]: lane j's four samples
            __m128 out[4];
            for (int j = 0; j < 4; ++j)
            {
                float* const mem = memory[j];
                const int w0 = wi[j];
                // The four write positions: w0 on, wrapping to 0 at the memory's end.
                const __m128i w = wrapDown(_mm_add_epi32(_mm_set1_epi32(w0), steps));
                const int after = w0 + 4;
                wi[j] = after >= capacity ? after - capacity : after;
                __m128 p = _mm_sub_ps(_mm_cvtepi32_ps(w), _mm_set1_ps(cur[j]));
                p = _mm_add_ps(p, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), capF));
                const __m128i m = _mm_cvttps_epi32(p);
                const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
                const __m128i m0 = wrapDown(m), m1 = wrapDown(_mm_add_epi32(m, oneI));
                __m128 earlier, later;
                loadFourTaps(mem, m0, m1, 1, earlier, later);
                const __m128 r = _mm_add_ps(_mm_mul_ps(f, later), _mm_mul_ps(_mm_sub_ps(one, f), earlier));
                const __m128 v = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(negC, r), in[j]), tenth), tenth);
                if (w0 + 4 <= capacity)
                {
                    _mm_storeu_ps(mem + w0, v);
                }
                else
                {
                    alignas(16) float written[4];
                    alignas(16) int at[4];
                    _mm_store_ps(written, v);
                    _mm_store_si128(reinterpret_cast<__m128i*>(at), w);
                    for (int k = 0; k < 4; ++k)
                        mem[at[k]] = written[k];
                }
                out[j] = _mm_add_ps(_mm_mul_ps(cV, v), r);
            }
            _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
            for (int k = 0; k < 4; ++k)
                _mm_store_ps(y[s + k], out[k]);
        }
        writeIndex = _mm_load_si128(reinterpret_cast<const __m128i*>(wi));
        for (; s < count; ++s)
            _mm_store_ps(y[s], process(target, _mm_load_ps(x[s]), c));
    }

    /** process over a run whose glides are already known (delay[s], the glide's current after the step
        of sample s): each lane on its own, four samples per vector, its reads through modread::read4.
        Operation for operation process(); no read of the run lands on a slot it writes (the delays are
        far longer). y may be x. */
    void processRun(const float (*delay)[4], const float (*x)[4], float (*y)[4], int count, float c)
    {
        alignas(16) int wi[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(wi), writeIndex);
        const int size = capacity; // not reloaded after every memory write
        const __m128 cV = _mm_set1_ps(c), negC = _mm_sub_ps(_mm_setzero_ps(), cV), tenth = _mm_set1_ps(0.1f);
        for (int s = 0; s < count; s += 4)
        {
            // A short last group repeats its last sample's delay and input; only its own samples are kept.
            const int n = std::min(4, count - s);
            const int k1 = std::min(1, n - 1), k2 = std::min(2, n - 1), k3 = std::min(3, n - 1);
            __m128 d0 = _mm_load_ps(delay[s]), d1 = _mm_load_ps(delay[s + k1]),
                   d2 = _mm_load_ps(delay[s + k2]), d3 = _mm_load_ps(delay[s + k3]);
            __m128 x0 = _mm_load_ps(x[s]), x1 = _mm_load_ps(x[s + k1]), x2 = _mm_load_ps(x[s + k2]),
                   x3 = _mm_load_ps(x[s + k3]);
            _MM_TRANSPOSE4_PS(d0, d1, d2, d3); // dj: lane j's four delays
            _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
            const __m128 dLane[4] = {d0, d1, d2, d3}, xLane[4] = {x0, x1, x2, x3};
            __m128 out[4];
            for (int j = 0; j < 4; ++j)
            {
                float* const mem = memory[j];
                const int w0 = wi[j];
                const __m128i w = modread::writePositions4(w0, size);
                const __m128 r = modread::read4<1>(mem, size, w, dLane[j]);
                const __m128 v =
                    _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(negC, r), xLane[j]), tenth), tenth);
                if (n == 4 && w0 + 4 <= size)
                {
                    _mm_storeu_ps(mem + w0, v);
                }
                else
                {
                    alignas(16) float written[4];
                    alignas(16) int at[4];
                    _mm_store_ps(written, v);
                    _mm_store_si128(reinterpret_cast<__m128i*>(at), w);
                    for (int k = 0; k < n; ++k)
                        mem[at[k]] = written[k];
                }
                const int after = w0 + n;
                wi[j] = after >= size ? after - size : after;
                out[j] = _mm_add_ps(_mm_mul_ps(cV, v), r);
            }
            _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
            if (n == 4)
            {
                _mm_store_ps(y[s], out[0]);
                _mm_store_ps(y[s + 1], out[1]);
                _mm_store_ps(y[s + 2], out[2]);
                _mm_store_ps(y[s + 3], out[3]);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    _mm_store_ps(y[s + k], out[k]);
            }
        }
        writeIndex = _mm_load_si128(reinterpret_cast<const __m128i*>(wi));
    }

    /** Hands the glides (with their last target) and write positions back. */
    void store(__m128 lastTarget) const
    {
        alignas(16) float cur[4], target[4];
        alignas(16) int w[4];
        _mm_store_ps(cur, current);
        _mm_store_ps(target, lastTarget);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), writeIndex);
        for (int j = 0; j < 4; ++j)
        {
            ap[j]->glide.current = cur[j];
            ap[j]->glide.target = target[j];
            ap[j]->writeIndex = w[j];
        }
    }
};
#endif

} // namespace

void HallNetwork::saturateInput(const float* l, const float* r, int count, RingInput& input)
{
    for (int s = 0; s < count; ++s)
        input.sum[s] = input.sat[s] = l[s] + r[s];
    libraryTanhN(input.sat, count);
}

void HallNetwork::ringInputStep(int s, RingInput& input)
{
    ringInputFinish(s, satOnePoleLibraryStep(inputFilter, input.sat[s]), input);
}

void HallNetwork::ringInputFinish(int s, float lowPassed, RingInput& input)
{
    const float frz = freeze.step();
    input.frz[s] = frz;
    input.in[s] = (1.0f - frz) * inputGain * (input.sum[s] - lowPassed);
}

void HallNetwork::diffuseInput(int count, RingInput& input)
{
    for (auto& ap : inputAllpasses)
        ap.processSpan(input.in, count, HC::inputAllpassGain);
}

void HallNetwork::ringInput(const float* l, const float* r, int count, RingInput& input)
{
    saturateInput(l, r, count, input);
    for (int s = 0; s < count; ++s)
        ringInputStep(s, input);
    diffuseInput(count, input);
}

HallNetwork::SampleStart HallNetwork::ringStart(float in, float frz, float loopGain)
{
    oscA.advanceRandomHold();
    oscB.advanceRandomHold();
    const double msToSamplesHalf = rate * 0.5 * 0.001; // the allpass wander: up to +-0.5 ms
    SampleStart start;
    start.in = in;
    start.wanderA = oscA.value * msToSamplesHalf * static_cast<double>(modDepth);
    start.wanderB = (oscB.heldUnipolar * 0.25 - 0.125) * msToSamplesHalf * static_cast<double>(modDepth);
    start.g = frz != 0.0f ? 1.0f : loopGain;
    return start;
}

float HallNetwork::nextLineTarget(size_t i)
{
    // The smoothed random runs once per branch, four steps per sample.
    oscC.advanceShape(KX_QuadratureOsc::randSmooth);
    const auto c = static_cast<float>(oscC.value);
    return static_cast<float>(static_cast<double>(guard(c * HC::lineModMs * modDepth) + HC::lineMs[i]) *
                              (rate * 0.001));
}

void HallNetwork::lineTargets(float (*target)[HC::kBranches], int count)
{
    const double samplesPerMs = rate * 0.001;
    if (modDepth == 0.0f)
    {
        // Without modulation the random's steps are multiplied by zero: every target is the line's own
        // delay.
        float still[HC::kBranches];
        for (size_t i = 0; i < HC::kBranches; ++i)
            still[i] = static_cast<float>(static_cast<double>(HC::lineMs[i]) * samplesPerMs);
        for (int s = 0; s < count; ++s)
            for (size_t i = 0; i < HC::kBranches; ++i)
                target[s][i] = still[i];
        return;
    }
    // target holds the random's steps (bandAndInput took them): the four branches of a sample as one
    // vector, nextLineTarget's arithmetic lane by lane.
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(HC::lineModMs), depth = _mm_set1_ps(modDepth);
    const __m128 lineMs = _mm_setr_ps(HC::lineMs[0], HC::lineMs[1], HC::lineMs[2], HC::lineMs[3]);
    const __m128 guardF = _mm_set1_ps(kGuardThreshold);
    const __m128d perMs = _mm_set1_pd(samplesPerMs);
    for (int s = 0; s < count; ++s)
    {
        const __m128 c = _mm_mul_ps(_mm_mul_ps(_mm_load_ps(target[s]), scale), depth);
        const __m128 ms = _mm_add_ps(_mm_andnot_ps(_mm_cmple_ps(c, guardF), c), lineMs);
        const __m128 lo = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(ms), perMs));
        const __m128 hi = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(ms, ms)), perMs));
        _mm_store_ps(target[s], _mm_movelh_ps(lo, hi));
    }
#else
    for (int s = 0; s < count; ++s)
        for (size_t i = 0; i < HC::kBranches; ++i)
            target[s][i] = static_cast<float>(
                static_cast<double>(guard(target[s][i] * HC::lineModMs * modDepth) + HC::lineMs[i]) *
                samplesPerMs);
#endif
}

float HallNetwork::nextLineDelay(size_t i)
{
    auto& line = branches[i].line;
    line.glide.target = nextLineTarget(i);
    return guard(line.glide.step());
}

float HallNetwork::branchAllpasses(size_t i, float previous, const SampleStart& start)
{
    auto& b = branches[i];
    const auto t1 =
        static_cast<float>(static_cast<int>(static_cast<double>(b.ap1.baseSamples) + start.wanderA));
    const float y1 = b.ap1.process(t1, start.g * previous + start.in, HC::branchAllpassGain);
    const auto t2 =
        static_cast<float>(static_cast<int>(static_cast<double>(b.ap2.baseSamples) + start.wanderB));
    return b.ap2.process(t2, y1, HC::branchAllpassGain);
}

bool HallNetwork::chunkFits(int count, int ahead) const
{
    // Reads of a chunk must not reach a slot written by the chunks still to write or by the chunk itself:
    // every line at least that many samples (plus a margin) long now and at its target. The targets are
    // all above 60 ms, so only the glide up from a fresh preparation fails this.
    const auto lo = static_cast<float>(count + ahead + 8);
    for (const auto& b : branches)
        if (b.line.glide.current < lo || b.line.glide.target < lo)
            return false;
    return true;
}

void HallNetwork::processWithLoopGain(float* left, float* right, int n, float loopGain, Feeder* feeder)
{
    // Frozen, the waiting chunks run out first, so that the freeze smoother stands at this block's first
    // sample and the held ring starts with nothing waiting.
    int running = n;
    if (freeze.target == 1.0f)
    {
        finishChunks();
        running = freezehold::samplesBeforeHold(freeze, n);
    }
    if (running > 0)
    {
#if KELVANE_AVX512_PATH
        if (avx512)
            processBlockAvx512(left, right, running, loopGain, feeder);
        else
            processBlock(left, right, running, loopGain, feeder);
#else
        processBlock(left, right, running, loopGain, feeder);
#endif
    }
    if (running < n)
    {
        finishChunks();
#if KELVANE_AVX512_PATH
        if (avx512)
            processHeldAvx512(left, right, running, n, feeder);
        else
            processHeld(left, right, running, n, feeder);
#else
        processHeld(left, right, running, n, feeder);
#endif
    }
}

#if KELVANE_AVX512_PATH
KELVANE_AVX512_BUILD void HallNetwork::processHeldAvx512(float* left, float* right, int from, int to,
                                                         Feeder* feeder)
{
    processHeld(left, right, from, to, feeder);
}
#endif

KELVANE_INLINE_BODY void HallNetwork::processHeld(float* left, float* right, int from, int to, Feeder* feeder)
{
    const auto lp1Filters = stageFilters(&Branch::lp1), lp2Filters = stageFilters(&Branch::lp2);
    SatOnePoleLanes4 lp1, lp2;
    lp1.load(lp1Filters.data());
    lp2.load(lp2Filters.data());
    // The held delays as taps whose positions step on together (BranchAllpass::processHeld and
    // GlideDelay::processHeld slot for slot): allpasses then line, branch by branch.
    std::array<HeldTap, 3 * HC::kBranches> taps;
    bool tapped = true;
    for (size_t i = 0; i < branches.size() && tapped; ++i)
    {
        auto& b = branches[i];
        auto& line = b.line;
        const int lineWrite =
            line.writeIndex >= line.capacity ? line.writeIndex - line.capacity : line.writeIndex;
        const float lineDelay = std::nearbyint(guard(line.glide.current));
        tapped = taps[3 * i].start(b.ap1.buffer.data(), b.ap1.capacity, b.ap1.writeIndex,
                                   std::nearbyint(b.ap1.glide.current), 0) &&
                 taps[3 * i + 1].start(b.ap2.buffer.data(), b.ap2.capacity, b.ap2.writeIndex,
                                       std::nearbyint(b.ap2.glide.current), 0) &&
                 lineDelay >= 1.0f &&
                 taps[3 * i + 2].start(line.buffer.data(), line.capacity, lineWrite, lineDelay, 1);
    }
    Chunk& held = chunks[0]; // nothing waits in a held ring: the pipeline's arrays are free
    // The input stage of each chunk runs beside the band-pass of the chunk before (only the first has it on
    // its own), in chunks of half the running ones, so that less of it runs alone. A feeder's filter steps
    // two chunks ahead, so its first chunk and the first input stage both run alone at every block's
    // start: with a feeder, chunks of a quarter make that lead half as long (Formant held: 1.15 x its
    // running cost with chunks of 64, 1.08 x with 32; 16 measured no better).
    const int heldChunk = feeder != nullptr ? kChunk / 4 : kChunk / 2;
    RingInput inputs[2];
    int current = 0;
    // A feeder's stage for a chunk (its filter, then its own work, which writes the chunk's input) comes
    // before the chunk's input stage: its filter steps two chunks ahead, beside the input high-pass of the
    // chunk after the one whose band-pass steps. Only the first chunk's goes on its own.
    const int first = std::min(heldChunk, to - from);
    if (feeder != nullptr)
        feedAlone(*feeder, from, first);
    saturateInput(left + from, right + from, first, inputs[0]);
    HeldBandTail tail;
    followHeld(held, 0, lp1, lp2, inputs[0], first, feeder, from + first,
               feeder != nullptr ? std::max(0, std::min(heldChunk, to - from - first)) : 0, tail, false);
    diffuseInput(first, inputs[0]);
    int last = 0;
    for (int start = from; start < to; start += heldChunk)
    {
        const int count = std::min(heldChunk, to - start);
        const int nextCount = std::max(0, std::min(heldChunk, to - start - count));
        float* const l = left + start;
        float* const r = right + start;
        const RingInput& input = inputs[current];
        RingInput& next = inputs[1 - current];
        if (tapped)
            heldRing(taps, held, count, input);
        else
            for (int s = 0; s < count; ++s)
            {
                float* const o = held.o[s];
                float* const y2 = held.y2[s];
                for (size_t i = 0; i < branches.size(); ++i)
                {
                    auto& b = branches[i];
                    const float x = (i == 0 ? previousOutput : o[i - 1]) + input.in[s];
                    y2[i] =
                        b.ap2.processHeld(b.ap1.processHeld(x, HC::branchAllpassGain), HC::branchAllpassGain);
                    o[i] = b.line.processHeld(y2[i], 0.0f);
                }
                previousOutput = o[3];
            }
        if (feeder != nullptr && nextCount > 0)
            feeder->filteredUpTo(start + count, start + count + nextCount);
        if (nextCount > 0)
            saturateInput(l + count, r + count, nextCount, next);
        // The band-pass follows the ring without being in it, so that a release goes on from where it
        // is: its four branches as four lanes.
        const int feedFrom = start + count + nextCount;
        followHeld(held, count, lp1, lp2, next, nextCount, feeder, feedFrom,
                   feeder != nullptr ? std::max(0, std::min(heldChunk, to - feedFrom)) : 0, tail,
                   nextCount == 0);
        if (nextCount > 0)
            diffuseInput(nextCount, next);
        held.count = count;
        output(l, r, held);
        held.count = 0;
        last = count - 1;
        current = 1 - current;
    }
    if (tapped)
        for (size_t i = 0; i < branches.size(); ++i)
        {
            auto& b = branches[i];
            b.ap1.writeIndex = taps[3 * i].write;
            b.ap2.writeIndex = taps[3 * i + 1].write;
            // The line's position may stand at its capacity until the next write wraps it.
            auto& line = b.line;
            const int w = taps[3 * i + 2].write;
            line.writeIndex = w == 0 ? line.capacity : w;
            line.writeIndexF = static_cast<float>(line.writeIndex);
            line.lastInput = held.y2[last][i];
            line.lastOutput = held.o[last][i];
        }
    lp1.store(lp1Filters.data());
    lp2.store(lp2Filters.data());
}

void HallNetwork::heldRing(std::array<HeldTap, 3 * HC::kBranches>& taps, Chunk& held, int count,
                           const RingInput& input)
{
    constexpr float c = HC::branchAllpassGain;
    const auto allpass = [](HeldTap& tap, float x)
    {
        const float r = tap.get();
        const float w = quantise(-c * r + x);
        tap.put(w);
        return c * w + r;
    };
    for (int s = 0; s < count; ++s)
    {
        float* const o = held.o[s];
        float* const y2 = held.y2[s];
        for (size_t i = 0; i < HC::kBranches; ++i)
        {
            const float x = (i == 0 ? previousOutput : o[i - 1]) + input.in[s];
            y2[i] = allpass(taps[3 * i + 1], allpass(taps[3 * i], x));
            HeldTap& line = taps[3 * i + 2];
            o[i] = line.get();
            line.put(0.0f * o[i] + y2[i]);
        }
        previousOutput = o[3];
    }
}

void HallNetwork::followHeld(Chunk& held, int count, SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2,
                             RingInput& next, int nextCount, Feeder* feeder, int feedFrom, int feedCount,
                             HeldBandTail& tail, bool flush)
{
#if defined(__SSE2__)
    // As the running band-pass (bandAndInput): at step t the high filters take sample t, the tanh of their
    // output t - 1 is taken, the low filters take sample t - 2, the input high-pass takes sample t of the
    // next chunk, and the tanh of the high filters' input t + 1 is taken, so that the recursions overlap.
    // Unless flushed, the band-pass's last two samples (the low filters two behind, their tanh one) wait for
    // the next chunk's loop, which takes them at its first two steps beside its own: samples -1 and -2 of
    // h1 and u2 are the last chunk's.
    alignas(16) float u1[kChunk][HC::kBranches], h1Slots[kChunk + 1][HC::kBranches],
        u2Slots[kChunk + 2][HC::kBranches];
    float(*const h1)[HC::kBranches] = h1Slots + 1;
    float(*const u2)[HC::kBranches] = u2Slots + 2;
    std::copy(tail.h1, tail.h1 + HC::kBranches, h1[-1]);
    std::copy(&tail.u2[0][0], &tail.u2[0][0] + 2 * HC::kBranches, u2[-2]);
    // The input filter in the first lane, the feeder's in the second; the others only mirror the first.
    SatOnePole* const inputFilters[4] = {&inputFilter, feedCount > 0 ? feeder->filter : &inputFilter,
                                         &inputFilter, &inputFilter};
    SatOnePoleLanes4 in;
    in.load(inputFilters);
    float inputState = inputFilter.s;
    const __m128 none = _mm_setzero_ps();
    if (count > 0)
        _mm_store_ps(u1[0], libraryTanh4(_mm_load_ps(held.y2[0])));
    const int carried = tail.lowFrom < 0 ? 2 : 0;
    const int steps = std::max({count > 0 ? count + (flush ? 2 : 0) : 0, carried, nextCount, feedCount});
    for (int t = 0; t < steps; ++t)
    {
        const bool high = t < count;
        const bool mid = t <= count && (t >= 1 || tail.mid);
        const bool low = t < count + 2 && t - 2 >= tail.lowFrom;
        const bool inputNow = t < nextCount, fedNow = t < feedCount;
        __m128 x[5], y[5], vHigh = none, vLow = none, vIn = none;
        x[0] = low ? lp2.begin(_mm_load_ps(u2[t - 2]), vLow) : none;
        const float uFeed = fedNow ? feeder->saturated[feedFrom + t] : 0.0f;
        const float u = inputNow ? next.sat[t] : uFeed;
        x[1] = inputNow || fedNow ? in.begin(_mm_setr_ps(u, fedNow ? uFeed : u, u, u), vIn) : none;
        x[2] = high ? lp1.begin(_mm_load_ps(u1[t]), vHigh) : none;
        x[3] = mid ? _mm_load_ps(h1[t - 1]) : none;
        x[4] = t + 1 < count ? _mm_load_ps(held.y2[t + 1]) : none;
        libraryTanhChains<5, 2, 3>(x, y);
        if (t + 1 < count)
            _mm_store_ps(u1[t + 1], y[4]);
        if (high)
            _mm_store_ps(h1[t], lp1.finishRatio(vHigh, y[2]));
        if (mid)
            _mm_store_ps(u2[t - 1], y[3]);
        if (low)
            lp2.finishRatio(vLow, y[0]);
        if (inputNow || fedNow)
        {
            alignas(16) float filtered[4];
            _mm_store_ps(filtered, in.finishRatio(vIn, y[1]));
            if (inputNow)
            {
                ringInputFinish(t, filtered[0], next);
                if (t + 1 == nextCount)
                    inputState = in.s[0];
            }
            if (fedNow)
            {
                feeder->filtered[feedFrom + t] = filtered[1];
                if (t + 1 == feedCount)
                    feeder->filter->s = in.s[1];
            }
        }
    }
    inputFilter.s = inputState;
    // What did not run waits for the next chunk, counted back from its first sample.
    if (count > 0)
    {
        tail.mid = steps == count;
        if (tail.mid)
            std::copy(h1[count - 1], h1[count - 1] + HC::kBranches, tail.h1);
        tail.lowFrom = std::min(0, steps - 2 - count);
        // (the last one only if its tanh ran)
        for (int j = tail.lowFrom; j < (tail.mid ? -1 : 0); ++j)
            std::copy(u2[count + j], u2[count + j] + HC::kBranches, tail.u2[2 + j]);
    }
    else
    {
        tail.mid = false;
        tail.lowFrom = 0;
    }
#else
    static_cast<void>(tail);
    static_cast<void>(flush);
    alignas(16) float u[kChunk][HC::kBranches];
    libraryTanhN(&held.y2[0][0], &u[0][0], count * static_cast<int>(HC::kBranches));
    for (int s = 0; s < count; ++s)
        lp1.processSaturated(u[s], u[s]);
    libraryTanhN(&u[0][0], count * static_cast<int>(HC::kBranches));
    for (int s = 0; s < count; ++s)
        lp2.processSaturated(u[s], u[s]);
    for (int s = 0; s < nextCount; ++s)
        ringInputStep(s, next);
    for (int s = 0; s < feedCount; ++s)
        feeder->filtered[feedFrom + s] =
            satOnePoleLibraryStep(*feeder->filter, feeder->saturated[feedFrom + s]);
#endif
}

#if KELVANE_AVX512_PATH
KELVANE_AVX512_BUILD void HallNetwork::processBlockAvx512(float* left, float* right, int n, float loopGain,
                                                          Feeder* feeder)
{
    processBlock(left, right, n, loopGain, feeder);
}
#endif

KELVANE_INLINE_BODY void HallNetwork::processBlock(float* left, float* right, int n, float loopGain,
                                                   Feeder* feeder)
{
    // The waiting chunks came with the last block's loop gain.
    if (loopGain != waitingLoopGain)
        finishChunks();
    waitingLoopGain = loopGain;

    // The branch filters step as four lanes for the block.
    const auto lp1Filters = stageFilters(&Branch::lp1), lp2Filters = stageFilters(&Branch::lp2);
    SatOnePoleLanes4 lp1, lp2;
    lp1.load(lp1Filters.data());
    lp2.load(lp2Filters.data());
    for (int start = 0; start < n; start += kChunk)
    {
        const int count = std::min(kChunk, n - start);
        if (chunkFits(count, chunks[awaitingInput].count + chunks[awaitingBand].count))
        {
            step(left + start, right + start, count, loopGain, lp1, lp2, feeder, start);
            continue;
        }
        // A line gliding up from no delay may pass its own input through: sample by sample, branch after
        // branch, with nothing waiting.
        finishChunks(lp1, lp2, loopGain);
        if (feeder != nullptr)
            feedAlone(*feeder, start, count);
        RingInput input;
        ringInput(left + start, right + start, count, input);
        processSamples(left + start, right + start, count, loopGain, lp1, lp2, input);
    }
    lp1.store(lp1Filters.data());
    lp2.store(lp2Filters.data());
}

void HallNetwork::step(float* l, float* r, int count, float loopGain, SatOnePoleLanes4& lp1,
                       SatOnePoleLanes4& lp2, Feeder* feeder, int feedFrom)
{
    // The recursions of the chunks waiting first, with the feeder's for this one and the line random's
    // steps for this one beside them (their values only when the lines are modulated). Then this chunk's
    // reads, the band chunk's writes now done (every read is older than the writes still to come), the
    // allpasses of the chunk before, this chunk's input (the feeder's now written), and last its output
    // over the input it replaces.
    Chunk& chunk = chunks[incoming];
    chunk.count = count;
    alignas(16) float target[kChunk][HC::kBranches];
    const int feedCount = feeder != nullptr ? count : 0;
    bandAndInput(lp1, lp2, count, modDepth != 0.0f ? &target[0][0] : nullptr, feeder, feedFrom, feedCount);
    readLines(count, chunks[awaitingInput].count, target, chunk.o);
    if (chunks[awaitingInput].count > 0)
        allpasses(chunks[awaitingInput], loopGain);
    if (feeder != nullptr)
        feeder->filteredUpTo(feedFrom, feedFrom + count);
    saturateInput(l, r, count, chunk.input);
    output(l, r, chunk);

    const size_t written = awaitingBand;
    awaitingBand = awaitingInput;
    awaitingInput = incoming;
    incoming = written;
    chunks[incoming].count = 0;
}

void HallNetwork::finishChunks(SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, float loopGain)
{
    // As steps with no chunk coming in: at most two.
    while (chunks[awaitingInput].count > 0 || chunks[awaitingBand].count > 0)
    {
        bandAndInput(lp1, lp2, 0, nullptr, nullptr, 0, 0);
        if (chunks[awaitingInput].count > 0)
            allpasses(chunks[awaitingInput], loopGain);
        const size_t written = awaitingBand;
        awaitingBand = awaitingInput;
        awaitingInput = written;
        chunks[awaitingInput].count = 0;
    }
}

void HallNetwork::finishChunks()
{
    if (chunks[awaitingInput].count == 0 && chunks[awaitingBand].count == 0)
        return;
    const auto lp1Filters = stageFilters(&Branch::lp1), lp2Filters = stageFilters(&Branch::lp2);
    SatOnePoleLanes4 lp1, lp2;
    lp1.load(lp1Filters.data());
    lp2.load(lp2Filters.data());
    finishChunks(lp1, lp2, waitingLoopGain);
    lp1.store(lp1Filters.data());
    lp2.store(lp2Filters.data());
}

void HallNetwork::readLines(int count, int ahead, float (*target)[HC::kBranches], float (*o)[HC::kBranches])
{
    // The lines' modulated targets, then their reads four lines wide.
    lineTargets(target, count);
    const bool stillLines = modDepth == 0.0f;
    GlideDelay* const lines[HC::kBranches] = {&branches[0].line, &branches[1].line, &branches[2].line,
                                              &branches[3].line};
    // Without modulation the lines' glides come to rest at their own delays: then each line's reads go four
    // samples at a time, the same values as stepping a glide that no longer moves.
    bool atRest = stillLines;
    for (size_t i = 0; i < HC::kBranches && atRest; ++i)
        atRest = lines[i]->glide.target == target[0][i] && glidesplit::restsAt(*lines[i]);
    if (atRest)
    {
        alignas(16) float run[HC::kBranches][kChunk];
        for (size_t i = 0; i < HC::kBranches; ++i)
            glidesplit::readRunAtRest(*lines[i], ahead, run[i], count);
        for (int s = 0; s < count; ++s)
            for (size_t i = 0; i < HC::kBranches; ++i)
                o[s][i] = run[i][s];
    }
    else
    {
        glidesplit::readFour(lines, target[0], o[0], HC::kBranches, count, ahead);
    }
}

void HallNetwork::allpasses(Chunk& chunk, float loopGain)
{
    const int count = chunk.count;
    const RingInput& input = chunk.input;
    const float(*o)[HC::kBranches] = chunk.o;
    float(*y2)[HC::kBranches] = chunk.y2;
#if defined(__SSE2__)
    // Both allpass stages of the four branches as vectors, where their memories match (they always do).
    AllpassLanes<BranchAllpass> first, second;
    BranchAllpass* const firstStage[4] = {&branches[0].ap1, &branches[1].ap1, &branches[2].ap1,
                                          &branches[3].ap1};
    BranchAllpass* const secondStage[4] = {&branches[0].ap2, &branches[1].ap2, &branches[2].ap2,
                                           &branches[3].ap2};
    if (first.load(firstStage) && second.load(secondStage))
    {
        alignas(16) int base1[4], base2[4];
        for (size_t i = 0; i < HC::kBranches; ++i)
        {
            base1[i] = branches[i].ap1.baseSamples;
            base2[i] = branches[i].ap2.baseSamples;
        }
        const __m128d base1Lo = _mm_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(base1)));
        const __m128d base1Hi = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base1 + 2)));
        const __m128d base2Lo = _mm_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(base2)));
        const __m128d base2Hi = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base2 + 2)));
        // The target: the integer part of base + wander, taken in double precision.
        const auto targets = [](__m128d lo, __m128d hi, double wander)
        {
            const __m128d w = _mm_set1_pd(wander);
            return _mm_cvtepi32_ps(
                _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_add_pd(lo, w)), _mm_cvttpd_epi32(_mm_add_pd(hi, w))));
        };
        __m128 t1 = _mm_setzero_ps(), t2 = _mm_setzero_ps();
        // Without modulation the wander is zero and the targets stay at the bases.
        const bool still = modDepth == 0.0f;
        const __m128 still1 = targets(base1Lo, base1Hi, 0.0), still2 = targets(base2Lo, base2Hi, 0.0);
        if (still && first.restsAt(still1) && second.restsAt(still2))
        {
            // Their delays no longer move: each branch's allpasses run across the chunk.
            alignas(16) float x[kChunk][HC::kBranches];
            for (int s = 0; s < count; ++s)
            {
                // The oscillators still step (their wander is multiplied by zero).
                oscA.advanceRandomHold();
                oscB.advanceRandomHold();
                const float g = input.frz[s] != 0.0f ? 1.0f : loopGain;
                const __m128 previous = _mm_set_ps(o[s][2], o[s][1], o[s][0], previousOutput);
                _mm_store_ps(x[s],
                             _mm_add_ps(_mm_mul_ps(_mm_set1_ps(g), previous), _mm_set1_ps(input.in[s])));
                previousOutput = o[s][3];
            }
            first.processResting(still1, x, x, count, HC::branchAllpassGain);
            second.processResting(still2, x, y2, count, HC::branchAllpassGain);
            t1 = still1;
            t2 = still2;
        }
        else
        {
            // The gliding form: first the inputs, targets and glides of the run (the random-hold wander, and
            // so a target, changes only when its oscillator draws), then each stage's reads four samples
            // per memory and its writes.
            alignas(16) float x[kChunk][HC::kBranches], delay1[kChunk][HC::kBranches],
                delay2[kChunk][HC::kBranches];
            __m128 current1 = first.current, current2 = second.current;
            __m128 shortest1 = current1, shortest2 = current2; // the run's shortest delays, lane by lane
            const double msToSamplesHalf = rate * 0.5 * 0.001; // as ringStart
            const auto depth = static_cast<double>(modDepth);
            double heldA = 0.0, heldB = 0.0;
            t1 = still1;
            t2 = still2;
            bool fresh = true;
            for (int s = 0; s < count; ++s)
            {
                oscA.advanceRandomHold();
                oscB.advanceRandomHold();
                const float g = input.frz[s] != 0.0f ? 1.0f : loopGain;
                const __m128 previous = _mm_set_ps(o[s][2], o[s][1], o[s][0], previousOutput);
                _mm_store_ps(x[s],
                             _mm_add_ps(_mm_mul_ps(_mm_set1_ps(g), previous), _mm_set1_ps(input.in[s])));
                previousOutput = o[s][3];
                if (!still && (fresh || oscA.value != heldA || oscB.heldUnipolar != heldB))
                {
                    heldA = oscA.value;
                    heldB = oscB.heldUnipolar;
                    fresh = false;
                    t1 = targets(base1Lo, base1Hi, heldA * msToSamplesHalf * depth);
                    t2 = targets(base2Lo, base2Hi, (heldB * 0.25 - 0.125) * msToSamplesHalf * depth);
                }
                // Both stages' glides (OnePoleSmoother::step), their chains beside the rest of the loop.
                current1 = _mm_add_ps(_mm_mul_ps(t1, first.b), _mm_mul_ps(current1, first.a));
                current2 = _mm_add_ps(_mm_mul_ps(t2, second.b), _mm_mul_ps(current2, second.a));
                _mm_store_ps(delay1[s], current1);
                _mm_store_ps(delay2[s], current2);
                shortest1 = _mm_min_ps(shortest1, current1);
                shortest2 = _mm_min_ps(shortest2, current2);
            }
            if (_mm_movemask_ps(_mm_cmplt_ps(_mm_min_ps(shortest1, shortest2), _mm_set1_ps(kRunDelay))) == 0)
            {
                first.current = current1;
                second.current = current2;
                first.processRun(delay1, x, x, count, HC::branchAllpassGain);
                second.processRun(delay2, x, y2, count, HC::branchAllpassGain);
            }
            else
            {
                // A delay shorter than a group (a glide up from a fresh preparation) would read what its
                // own group writes: sample by sample, each read after the writes before it.
                for (int s = 0; s < count; ++s)
                {
                    first.current = _mm_load_ps(delay1[s]);
                    second.current = _mm_load_ps(delay2[s]);
                    const __m128 y1 = first.processAtCurrent(_mm_load_ps(x[s]), HC::branchAllpassGain);
                    _mm_store_ps(y2[s], second.processAtCurrent(y1, HC::branchAllpassGain));
                }
            }
        }
        first.store(t1);
        second.store(t2);
    }
    else
#endif
    {
        for (int s = 0; s < count; ++s)
        {
            const SampleStart start = ringStart(input.in[s], input.frz[s], loopGain);
            for (size_t i = 0; i < branches.size(); ++i)
                y2[s][i] = branchAllpasses(i, i == 0 ? previousOutput : o[s][i - 1], start);
            previousOutput = o[s][3];
        }
    }
}

void HallNetwork::output(float* l, float* r, const Chunk& chunk)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    if (eqPass)
    {
        for (int s = 0; s < chunk.count; ++s)
        {
            const float* os = chunk.o[s];
            l[s] = HC::tapMain * os[0] + HC::tapSide * os[1] + os[2];
            r[s] = HC::tapMain * os[3] + HC::tapSide * os[0] + os[2];
        }
        return;
    }
#if defined(__SSE2__)
    // Both channels' EQs as the two lanes of one vector: half the instructions of two.
    BiquadLanes2 eq;
    eq.load(eqL, eqR);
    for (int s = 0; s < chunk.count; ++s)
    {
        const float* os = chunk.o[s];
        const float tapL = HC::tapMain * os[0] + HC::tapSide * os[1] + os[2];
        const float tapR = HC::tapMain * os[3] + HC::tapSide * os[0] + os[2];
        const __m128d y = eq.process(_mm_setr_pd(static_cast<double>(tapL), static_cast<double>(tapR)));
        l[s] = static_cast<float>(_mm_cvtsd_f64(y));
        r[s] = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
    }
    eq.store(eqL, eqR);
#else
    for (int s = 0; s < chunk.count; ++s)
    {
        const float* os = chunk.o[s];
        const float tapL = HC::tapMain * os[0] + HC::tapSide * os[1] + os[2];
        const float tapR = HC::tapMain * os[3] + HC::tapSide * os[0] + os[2];
        l[s] = static_cast<float>(eqL.process(static_cast<double>(tapL)));
        r[s] = static_cast<float>(eqR.process(static_cast<double>(tapR)));
    }
#endif
}

void HallNetwork::bandAndInput(SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, int randomSteps, float* random,
                               Feeder* feeder, int feedFrom, int feedCount)
{
    // The band-pass as a pipeline. At step t the high filters take sample t, the tanh of their output t - 1
    // (the low filters' input) is taken, the low filters take sample t - 2, the input high-pass takes
    // sample t of its chunk (and the feeder's filter sample t of its own), and the tanh of the high
    // filters' input t + 1 is taken: the five tanh of a step go side by side, so the four chains overlap
    // instead of queueing for the out-of-order window.
    Chunk& band = chunks[awaitingBand];
    Chunk& next = chunks[awaitingInput];
    const int bandCount = band.count, inputCount = next.count;
    const int feeding = feeder != nullptr ? feedCount : 0;
    alignas(16) float u1[kChunk][HC::kBranches];
    alignas(16) float h1[kChunk][HC::kBranches], u2[kChunk][HC::kBranches], out[kChunk][HC::kBranches];
    int steps = std::max({bandCount > 0 ? bandCount + 2 : 0, inputCount, feeding});
#if defined(__SSE2__)
    // The input filter in the first lane, the feeder's in the second; the others only mirror the first.
    SatOnePole* const inputFilters[4] = {&inputFilter, feeding > 0 ? feeder->filter : &inputFilter,
                                         &inputFilter, &inputFilter};
    SatOnePoleLanes4 in;
    in.load(inputFilters);
    float inputState = inputFilter.s;
    const float* const feed = feeding > 0 ? feeder->saturated + feedFrom : nullptr;
    const __m128 none = _mm_setzero_ps();
    if (bandCount > 0)
        _mm_store_ps(u1[0], libraryTanh4(_mm_load_ps(band.y2[0])));
    for (int t = 0; t < steps; ++t)
    {
        // The line random's steps ride along here, one branch's each (their values kept when modulated).
        if (t < randomSteps)
            oscC.smoothRandomSteps(random != nullptr ? random + t * HC::kBranches : nullptr,
                                   static_cast<int>(HC::kBranches));
        const bool high = t < bandCount, mid = t >= 1 && t <= bandCount, low = t >= 2 && t < bandCount + 2;
        const bool inputNow = t < inputCount, fedNow = t < feeding;
        __m128 x[5], y[5], vHigh = none, vLow = none, vIn = none;
        // The three filters' own tanh first, as the ratios tanh(a) / a their steps take: the recursions
        // wait on those, the steady ones (the 40 Hz filters, whose arguments nearly never need expm1's
        // reduction) ahead of the band's high filters (often), then the riders. A lane with nothing to
        // take mirrors the other, and its state is put back below.
        x[2] = high ? lp1.begin(_mm_load_ps(u1[t]), vHigh) : none;
        x[0] = low ? lp2.begin(_mm_load_ps(u2[t - 2]), vLow) : none;
        const float uFeed = fedNow ? feed[t] : 0.0f;
        const float u = inputNow ? next.input.sat[t] : uFeed;
        x[1] = inputNow || fedNow ? in.begin(_mm_setr_ps(u, fedNow ? uFeed : u, u, u), vIn) : none;
        x[3] = mid ? _mm_load_ps(h1[t - 1]) : none;
        x[4] = t + 1 < bandCount ? _mm_load_ps(band.y2[t + 1]) : none;
        libraryTanhChains<5, 2, 3>(x, y);
        if (t + 1 < bandCount)
            _mm_store_ps(u1[t + 1], y[4]);
        if (high)
            _mm_store_ps(h1[t], lp1.finishRatio(vHigh, y[2]));
        if (mid)
            _mm_store_ps(u2[t - 1], y[3]);
        if (low)
            _mm_store_ps(out[t - 2], _mm_sub_ps(_mm_load_ps(h1[t - 2]), lp2.finishRatio(vLow, y[0])));
        if (inputNow || fedNow)
        {
            alignas(16) float filtered[4];
            _mm_store_ps(filtered, in.finishRatio(vIn, y[1]));
            if (inputNow)
            {
                ringInputFinish(t, filtered[0], next.input);
                if (t + 1 == inputCount)
                    inputState = in.s[0];
            }
            if (fedNow)
            {
                feeder->filtered[feedFrom + t] = filtered[1];
                if (t + 1 == feeding)
                    feeder->filter->s = in.s[1];
            }
        }
    }
    inputFilter.s = inputState;
#else
    for (int s = 0; s < inputCount; ++s)
        ringInputStep(s, next.input);
    for (int s = 0; s < feeding; ++s)
        feeder->filtered[feedFrom + s] =
            satOnePoleLibraryStep(*feeder->filter, feeder->saturated[feedFrom + s]);
    libraryTanhN(&band.y2[0][0], &u1[0][0], bandCount * HC::kBranches);
    for (int s = 0; s < bandCount; ++s)
    {
        lp1.processSaturated(u1[s], h1[s]);
        libraryTanh4(h1[s], u2[s]);
        alignas(16) float h2[HC::kBranches];
        lp2.processSaturated(u2[s], h2);
        for (size_t i = 0; i < HC::kBranches; ++i)
            out[s][i] = h1[s][i] - h2[i];
    }
    steps = 0;
#endif
    if (randomSteps > steps)
        oscC.smoothRandomSteps(random != nullptr ? random + steps * HC::kBranches : nullptr,
                               (randomSteps - steps) * static_cast<int>(HC::kBranches));
    diffuseInput(inputCount, next.input);

    for (size_t i = 0; i < branches.size(); ++i)
        glidesplit::writeRun(branches[i].line, &out[0][i], &band.o[0][i], HC::kBranches, bandCount, 1.0f);
}

void HallNetwork::feedAlone(Feeder& feeder, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        feeder.filtered[i] = satOnePoleLibraryStep(*feeder.filter, feeder.saturated[i]);
    feeder.filteredUpTo(from, from + count);
}

std::array<SatOnePole*, HC::kBranches> HallNetwork::stageFilters(SatOnePole Branch::*stage)
{
    return {&(branches[0].*stage), &(branches[1].*stage), &(branches[2].*stage), &(branches[3].*stage)};
}

void HallNetwork::processSamples(float* l, float* r, int count, float loopGain, SatOnePoleLanes4& lp1,
                                 SatOnePoleLanes4& lp2, const RingInput& input)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    // A line gliding up from no delay may pass its own input through: one branch after the other.
    for (int s = 0; s < count; ++s)
    {
        const SampleStart start = ringStart(input.in[s], input.frz[s], loopGain);
        float d[HC::kBranches];
        for (size_t i = 0; i < branches.size(); ++i)
            d[i] = nextLineDelay(i);

        float o[HC::kBranches];
        for (size_t i = 0; i < branches.size(); ++i)
        {
            auto& b = branches[i];
            const float y2 = branchAllpasses(i, i == 0 ? previousOutput : o[i - 1], start);
            const float h1 = lp1.processTanhOne(static_cast<int>(i), y2);
            const float h2 = lp2.processTanhOne(static_cast<int>(i), h1);
            const float x = h1 - h2;
            o[i] = d[i] > 0.0001f ? glidesplit::readAt(b.line, b.line.writeIndex, d[i]) : x;
            glidesplit::write(b.line, x, o[i]);
        }
        previousOutput = o[3];

        const float tapL = HC::tapMain * o[0] + HC::tapSide * o[1] + o[2];
        const float tapR = HC::tapMain * o[3] + HC::tapSide * o[0] + o[2];
        l[s] = eqPass ? tapL : static_cast<float>(eqL.process(static_cast<double>(tapL)));
        r[s] = eqPass ? tapR : static_cast<float>(eqR.process(static_cast<double>(tapR)));
    }
}

} // namespace tessmark
