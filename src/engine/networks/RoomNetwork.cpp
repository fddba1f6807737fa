/*
 * Runs the comb-filter room, built in two variants: the template flag adds a first-order allpass
 * inside each comb loop. prepare() lays every comb line into one flat memory of kLines × capacity
 * samples, and all lines share one write index. process() splits a block where freezehold says the
 * freeze holds. Before that point, processRunning handles 64-sample chunks: tanh first, then per
 * sample the saturating input high-pass, combStep and the output allpasses. After it, processHeld
 * reads the lines at fixed whole-sample delays with unit gain. Lines below kCombs feed the left
 * sum; the rest feed the right sum with alternating signs.
 */
#include "engine/networks/RoomNetwork.h"

#include "dsp/FastMath.h"
#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

using RC = RoomConstants;

namespace
{
// The input high-passes run this many samples ahead of the combs.
constexpr int kChunk = 64;
} // namespace

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::prepare(double sampleRate)
{
    rate = sampleRate;
    // At least one sample, so each line has a slot and the wrap arithmetic below has a nonzero
    // capacity.
    capacity = std::max(1, msToSamples(RC::combCapacityMs, rate));
    // Line j starts at j × capacity in this block.
    memory.assign(static_cast<size_t>(kLines) * static_cast<size_t>(capacity), 0.0f);
    writeIndex = 0;
    // Only the smoother's coefficients are kept: each glide below steps as current = target × b +
    // current × a.
    OnePoleSmoother pole;
    pole.setTime(RC::baseGlideSeconds, rate);
    baseA = pole.a;
    baseB = pole.b;
    pole.setTime(RC::modGlideSeconds, rate);
    modA = pole.a;
    modB = pole.b;
    pole.setTime(RC::totalGlideSeconds, rate);
    totalA = pole.a;
    totalB = pole.b;
    previousRead.fill(0.0f);
    previousResult.fill(0.0f);
    // The prepared base delays come from the exact milliseconds, not their float copies.
    RoomPreparation::forEachComb(rate, 1.0,
                                 [this](size_t j, double ms)
                                 {
                                     // Sets each comb's prepared delay; the glide target starts at
                                     // its whole-sample base.
                                     delayMs[j] = static_cast<float>(ms);
                                     baseSamples[j] = msToSamples(ms, rate);
                                     baseTarget[j] = static_cast<float>(baseSamples[j]);
                                     baseSamplesF[j] = static_cast<float>(baseSamples[j]);
                                 });

    // Wander depths in samples are ms × rate / 1000; for example, 2 ms at 48000 Hz gives 96
    // samples.
    leftWanderSamples = RC::leftWanderMs * rate * 0.001;
    rightWanderSamples = RC::rightWanderMs * rate * 0.001;
    // A NaN never compares equal, so combStep's `osc.value != wanderSource[i]` holds at the next
    // step for every comb, and the wander is recomputed with this rate's depths.
    wanderSource.fill(std::numeric_limits<double>::quiet_NaN()); // converted again at the next step
    RoomPreparation::prepareShared(*this);
}

// Clears the lines and the output allpasses; the glide, damping, wander and loop-allpass states
// keep their values here.
template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::reset()
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    writeIndex = 0;
    outputAllpassL.clear();
    outputAllpassR.clear();
}

// With the loop allpass, combStep reads baseSamplesF directly, so baseTarget is left alone;
// without it, the base delay glides towards baseTarget through baseCurrent.
template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::updateCoefficients(const EngineValues& values)
{
    RoomPreparation::update(*this, values,
                            [this](size_t j, float ms, int samples, float gain)
                            {
                                delayMs[j] = ms;
                                baseSamples[j] = samples;
                                baseSamplesF[j] = static_cast<float>(samples);
                                if constexpr (!LoopAllpass)
                                    baseTarget[j] = static_cast<float>(samples);
                                feedbackGain[j] = gain;
                            });
}

template <bool LoopAllpass>
void CombRoomNetwork<LoopAllpass>::combStep(float inL, float inR, float frz, float& sumL, float& sumR)
{
    // Any nonzero freeze sets the loop gain to 1, and dEff fades the damping out as frz goes to 1.
    const bool frozen = frz != 0.0f;
    const float dEff = damping * (1.0f - frz);

    // The wander only changes when an oscillator draws (twice a second at most): convert it then.
    for (size_t i = 0; i < RC::kCombs; ++i)
    {
        auto& osc = oscillators[i];
        osc.advanceRandomHold();
        if (osc.value != wanderSource[i])
        {
            wanderSource[i] = osc.value;
            // The truncating cast keeps the wander at whole samples: a value of 0.37 with a depth
            // of 96 gives 35.52, which becomes 35.
            wander[i] = static_cast<float>(static_cast<int>(osc.value * leftWanderSamples));
            wander[i + RC::kCombs] = static_cast<float>(static_cast<int>(osc.value * rightWanderSamples));
        }
    }

    alignas(16) float reads[kLines];
    // writeIndex can equal capacity after the last step (writeIndex = w + 1), so it is folded back
    // here rather than there.
    const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
#if defined(__SSE2__)
    // Four lines per vector: the glides, the read positions and the loop arithmetic; only the taps and the
    // writes go line by line.
    const __m128 threshold = _mm_set1_ps(kGuardThreshold);
    // Lanes at or below kGuardThreshold become 0; the rest pass unchanged.
    const auto guard4 = [threshold](__m128 v) { return _mm_andnot_ps(_mm_cmple_ps(v, threshold), v); };
    const __m128 cap = _mm_set1_ps(static_cast<float>(capacity));
    const __m128 wF = _mm_set1_ps(static_cast<float>(writeIndex));
    const __m128 depth = _mm_set1_ps(modDepth);
    const __m128 damp = _mm_set1_ps(dEff), keep = _mm_set1_ps(1.0f - dEff);
    const __m128i capI = _mm_set1_epi32(capacity);
    float* const lines = memory.data();
    bool wrapped = true;
    alignas(16) float delays[kLines];
    alignas(16) float positions[kLines];
    for (size_t v = 0; v < kLines; v += 4)
    {
        const __m128 mod = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&wander[v]), _mm_set1_ps(modB)),
                                      _mm_mul_ps(_mm_load_ps(&modCurrent[v]), _mm_set1_ps(modA)));
        _mm_store_ps(&modCurrent[v], mod);
        __m128 t;
        // The loop-allpass variant holds the base delay and guards only the modulation; the other
        // variant glides the base as well.
        if constexpr (LoopAllpass)
            t = _mm_add_ps(guard4(_mm_mul_ps(mod, depth)), _mm_load_ps(&baseSamplesF[v]));
        else
        {
            const __m128 base = _mm_add_ps(_mm_mul_ps(_mm_load_ps(&baseTarget[v]), _mm_set1_ps(baseB)),
                                           _mm_mul_ps(_mm_load_ps(&baseCurrent[v]), _mm_set1_ps(baseA)));
            _mm_store_ps(&baseCurrent[v], base);
            t = _mm_add_ps(base, _mm_mul_ps(mod, depth));
        }
        // A final glide smooths the summed delay; its guarded value sets the read position.
        const __m128 total = _mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(totalB)),
                                        _mm_mul_ps(_mm_load_ps(&totalCurrent[v]), _mm_set1_ps(totalA)));
        _mm_store_ps(&totalCurrent[v], total);
        const __m128 delay = guard4(total);
        _mm_store_ps(&delays[v], delay);
        // wrapPosition for delays within [0, capacity]: one wrap either way. Anything else (never the case
        // for these lines, but kept exact) goes to the scalar wrap below.
        __m128 p = _mm_sub_ps(wF, delay);
        // One subtraction or addition of the capacity folds p into [0, capacity). For example,
        // with capacity 1000, write 10 and delay 250.3, p = −240.3 becomes 759.7.
        p = _mm_sub_ps(p, _mm_and_ps(_mm_cmpge_ps(p, cap), cap));
        p = _mm_add_ps(p, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), cap));
        // Lanes still out of range, or NaN, clear `wrapped`; then every line's position is
        // recomputed with the scalar wrapPosition.
        const __m128 bad = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), _mm_cmpge_ps(p, cap)),
                                     _mm_cmpunord_ps(p, p));
        wrapped = wrapped && _mm_movemask_ps(bad) == 0;
        _mm_store_ps(&positions[v], p);
    }
    if (!wrapped)
        for (size_t j = 0; j < kLines; ++j)
            positions[j] =
                wrapPosition(static_cast<float>(writeIndex) - delays[j], static_cast<float>(capacity));

    const __m128 gain = frozen ? _mm_set1_ps(1.0f) : __m128{};
    for (size_t v = 0; v < kLines; v += 4)
    {
        const __m128 p = _mm_load_ps(&positions[v]);
        // m is p truncated and f its fraction. m0 folds m = capacity to 0, and m1 is the slot
        // before m0, wrapping 0 to capacity − 1.
        const __m128i m = _mm_cvttps_epi32(p);
        const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
        const __m128i m0 = _mm_sub_epi32(m, _mm_andnot_si128(_mm_cmplt_epi32(m, capI), capI));
        const __m128i m1 = _mm_add_epi32(_mm_sub_epi32(m, _mm_set1_epi32(1)),
                                         _mm_and_si128(_mm_cmpeq_epi32(m, _mm_setzero_si128()), capI));
        alignas(16) int i0[4], i1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i0), m0);
        _mm_store_si128(reinterpret_cast<__m128i*>(i1), m1);
        alignas(16) float t0[4], t1[4];
        // Each lane's taps come from its own line, capacity samples apart, so these gathers go one
        // line at a time.
        for (size_t q = 0; q < 4; ++q)
        {
            const float* line = lines + (v + q) * static_cast<size_t>(capacity);
            t0[q] = line[i0[q]];
            t1[q] = line[i1[q]];
        }
        // Reads at p − 1, one sample behind the nominal delay. For p = 759.7 this is 0.7 ×
        // line[759] + 0.3 × line[758].
        __m128 r = _mm_add_ps(_mm_mul_ps(f, _mm_load_ps(t0)),
                              _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), _mm_load_ps(t1)));
        if constexpr (LoopAllpass)
        {
            // A first-order allpass: a = c × r + previous read − c × previous result.
            const __m128 c = _mm_set1_ps(RC::loopAllpassCoefficient);
            const __m128 a = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(c, r), _mm_load_ps(&previousRead[v])),
                                        _mm_mul_ps(c, _mm_load_ps(&previousResult[v])));
            _mm_store_ps(&previousRead[v], r);
            _mm_store_ps(&previousResult[v], a);
            r = a;
        }
        // A one-pole low-pass of the read, weighted by the freeze-scaled damping.
        const __m128 state = _mm_add_ps(_mm_mul_ps(r, keep), _mm_mul_ps(_mm_load_ps(&dampState[v]), damp));
        _mm_store_ps(&dampState[v], state);
        // Lines are fed the left input below kCombs and the right input above it; the vector at v
        // == 4 carries two left lanes and two right lanes.
        const __m128 in =
            v == 0 ? _mm_set1_ps(inL) : (v == 4 ? _mm_setr_ps(inL, inL, inR, inR) : _mm_set1_ps(inR));
        const __m128 fed = _mm_add_ps(_mm_mul_ps(state, frozen ? gain : _mm_load_ps(&feedbackGain[v])), in);
        const __m128 tenth = _mm_set1_ps(0.1f);
        alignas(16) float out[4];
        // Adding and removing 0.1 drops the bits of small values that lie below the spacing of
        // floats near 0.1.
        _mm_store_ps(out, _mm_sub_ps(_mm_add_ps(fed, tenth), tenth));
        // The read before damping is what goes to the outputs.
        _mm_store_ps(&reads[v], r);
        for (size_t q = 0; q < 4; ++q)
            lines[(v + q) * static_cast<size_t>(capacity) + static_cast<size_t>(w)] = out[q];
    }
#else
    const float depth = modDepth;
    alignas(16) std::array<float, kLines> delay;
    // The same glides as the vector branch, one line at a time.
    for (size_t j = 0; j < kLines; ++j)
    {
        modCurrent[j] = wander[j] * modB + modCurrent[j] * modA;
        float t;
        if constexpr (LoopAllpass)
            t = guard(modCurrent[j] * depth) + baseSamplesF[j];
        else
        {
            baseCurrent[j] = baseTarget[j] * baseB + baseCurrent[j] * baseA;
            t = baseCurrent[j] + modCurrent[j] * depth;
        }
        totalCurrent[j] = t * totalB + totalCurrent[j] * totalA;
        delay[j] = guard(totalCurrent[j]);
    }

    // Reads one sample behind the nominal delay, as a glide delay does; then the loop filter and write.
    const auto cap = static_cast<float>(capacity);
    const auto wF = static_cast<float>(writeIndex);
    float* const lines = memory.data();
    for (size_t j = 0; j < kLines; ++j)
    {
        float* line = lines + j * static_cast<size_t>(capacity);
        const float p = wrapPosition(wF - delay[j], cap);
        const int m = static_cast<int>(p);
        const float f = p - static_cast<float>(m);
        const int m0 = m >= capacity ? m - capacity : m; // wrapIndex for m in [0, capacity]
        // The tap one slot older than m0, wrapping at 0.
        const int m1 = m == 0 ? capacity - 1 : m - 1;
        float r = f * line[m0] + (1.0f - f) * line[m1];
        if constexpr (LoopAllpass)
        {
            const float a = RC::loopAllpassCoefficient * r + previousRead[j] -
                            RC::loopAllpassCoefficient * previousResult[j];
            previousRead[j] = r;
            previousResult[j] = a;
            r = a;
        }
        dampState[j] = r * (1.0f - dEff) + dampState[j] * dEff;
        const float g = frozen ? 1.0f : feedbackGain[j];
        // The write goes to the slot w of this step, which every line shares.
        line[w] = quantise(dampState[j] * g + (j < RC::kCombs ? inL : inR));
        reads[j] = r;
    }
#endif

    // The right sum alternates the sign of adjacent lines.
    for (size_t i = 0; i < RC::kCombs; ++i)
        sumL += RC::combOutputGain * reads[i];
    for (size_t i = 0; i < RC::kCombs; i += 2)
    {
        sumR += RC::combOutputGain * reads[i + RC::kCombs];
        sumR += -RC::combOutputGain * reads[i + RC::kCombs + 1];
    }
    // writeIndex may now equal capacity; the next use folds it.
    writeIndex = w + 1;
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::process(float* xL, float* xR, int n)
{
    // Samples before the freeze holds run normally; the rest, if any, run in the held loop.
    const int running = freezehold::samplesBeforeHold(freeze, n);
    processRunning(xL, xR, running);
    if (running < n)
        processHeld(xL + running, xR + running, n - running);
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::processRunning(float* xL, float* xR, int n)
{
    for (int start = 0; start < n; start += kChunk)
    {
        // The last chunk of a block may be shorter than kChunk.
        const int m = std::min(kChunk, n - start);
        float* l = xL + start;
        float* r = xR + start;

        // The raw sample minus its saturated low-pass: a high-pass at Param 2. Its tanh run over the chunk
        // first; its recursion steps inside the comb loop, where the combs' independent work hides the
        // latency of its division chain.
        alignas(16) float tanhL[kChunk], tanhR[kChunk];
        fastTanhN(l, tanhL, m);
        fastTanhN(r, tanhR, m);
        for (int s = 0; s < m; ++s)
        {
            // The freeze steps once per sample; the input is scaled by 1 − frz, so a full freeze
            // mutes it.
            const float frz = freeze.step();
            const float hpL = l[s] - satOnePoleStep(inputFilterL, tanhL[s]);
            const float hpR = r[s] - satOnePoleStep(inputFilterR, tanhR[s]);
            float sumL = 0.0f, sumR = 0.0f;
            combStep(hpL * inputGain * (1.0f - frz), hpR * inputGain * (1.0f - frz), frz, sumL, sumR);
            l[s] = outputAllpassL.process(sumL, RC::outputAllpassGain);
            r[s] = outputAllpassR.process(sumR, RC::outputAllpassGain);
        }
    }
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::processHeld(float* xL, float* xR, int n)
{
    // The wander and the glides wait; each line is read at the whole sample nearest its delay.
    alignas(16) int readOffset[kLines];
    // Rounds each line's current glide to the nearest whole sample. The + 1 keeps the read one
    // sample behind, as the interpolated read does.
    for (size_t j = 0; j < kLines; ++j)
        readOffset[j] = static_cast<int>(std::nearbyint(guard(totalCurrent[j]))) + 1;
    float* const lines = memory.data();
    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min(kChunk, n - start);
        float* l = xL + start;
        float* r = xR + start;
        // The input filters keep following the muted input, so that a release fades in from where it is.
        alignas(16) float tanhL[kChunk], tanhR[kChunk];
        fastTanhN(l, tanhL, m);
        fastTanhN(r, tanhR, m);
        for (int s = 0; s < m; ++s)
        {
            // The outputs are discarded; only the filter states move.
            satOnePoleStep(inputFilterL, tanhL[s]);
            satOnePoleStep(inputFilterR, tanhR[s]);
            const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
            alignas(16) float reads[kLines];
            for (size_t j = 0; j < kLines; ++j)
            {
                float* line = lines + j * static_cast<size_t>(capacity);
                int at = w - readOffset[j];
                // A single addition suffices for the usual offsets; the loop also covers offsets
                // up to any multiple of the capacity.
                while (at < 0)
                    at += capacity;
                float v = line[at];
                if constexpr (LoopAllpass)
                {
                    const float a = RC::loopAllpassCoefficient * v + previousRead[j] -
                                    RC::loopAllpassCoefficient * previousResult[j];
                    previousRead[j] = v;
                    previousResult[j] = a;
                    v = a;
                }
                // The damping state takes the held value, so a release resumes the filter from
                // where the tail is.
                dampState[j] = v;
                // Unit gain and no input: each line rewrites what it reads, through the loop
                // allpass where present.
                line[w] = quantise(v);
                reads[j] = v;
            }
            writeIndex = w + 1;

            float sumL = 0.0f, sumR = 0.0f;
            for (size_t i = 0; i < RC::kCombs; ++i)
                sumL += RC::combOutputGain * reads[i];
            for (size_t i = 0; i < RC::kCombs; i += 2)
            {
                sumR += RC::combOutputGain * reads[i + RC::kCombs];
                sumR += -RC::combOutputGain * reads[i + RC::kCombs + 1];
            }
            l[s] = outputAllpassL.process(sumL, RC::outputAllpassGain);
            r[s] = outputAllpassR.process(sumR, RC::outputAllpassGain);
        }
    }
}

// Both variants are instantiated here, since their member definitions live only in this file.
template class CombRoomNetwork<false>;
template class CombRoomNetwork<true>;

} // namespace tessmark
