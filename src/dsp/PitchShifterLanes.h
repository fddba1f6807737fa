#pragma once

#include "dsp/PitchShifter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__)
// The step of a group of samples is one body with its caller's loop (the compiler would otherwise call it).
#define KELVANE_LANES_INLINE __attribute__((always_inline))
#else
#define KELVANE_LANES_INLINE
#endif

#include <algorithm>
#include <type_traits>

namespace tessmark
{

/** Four pitch shifters stepped side by side, one per vector lane: bit for bit what each shifter's own
    processUnsaturated gives, at about a third of the cost of four scalar runs (the table and memory reads
    stay lane by lane). Per sample and lane j: when semitones[j][i] is 0 the shifter parks as
    setInterval(0) does, otherwise its speed becomes speed[j][i]; then out[j][i] =
    processUnsaturated(inputScale * input[j][i]). Returns false, doing nothing, when the four do not share
    one geometry (they always do when prepared at one rate) or without SSE2. */
bool processUnsaturatedLanes4(PitchShifter* const shifters[4], const float* const semitones[4],
                              const float* const speed[4], const float* const input[4], float inputScale,
                              float* const out[4], int n);

/** How far ahead of the steps processUnsaturatedLanes4Beside asks for its inputs. */
constexpr int kLead = 2;

/** processUnsaturatedLanes4 with the inputs produced as it goes: beside(from, to) must fill input[j][i]
    for i in [from, to), and is called for the first kLead samples before any step and then for samples
    i + kLead onwards beside the steps of sample i. A caller whose inputs come out of a recursion (a filter
    whose every step waits on the one before) thereby has that recursion step among the shifters' reads,
    which do not wait on it. Returns false without calling beside when the four do not share a geometry. */
template <typename Beside>
bool processUnsaturatedLanes4Beside(PitchShifter* const shifters[4], const float* const semitones[4],
                                    const float* const speed[4], const float* const input[4],
                                    float inputScale, float* const out[4], int n, Beside&& beside);

#if defined(__SSE2__)
namespace pitchshifterlanes
{

/** One step down or up brings an index that is at most one memory off back in range (wrapIndex). */
inline __m128i wrapOnce(__m128i v, __m128i size)
{
    const __m128i above = _mm_cmpgt_epi32(v, _mm_sub_epi32(size, _mm_set1_epi32(1)));
    const __m128i below = _mm_cmplt_epi32(v, _mm_setzero_si128());
    return _mm_add_epi32(_mm_sub_epi32(v, _mm_and_si128(above, size)), _mm_and_si128(below, size));
}

inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

/** The four lanes' oscillators of one kind (all reading one table), stepped as advanceShape does. */
struct OscLanes
{
    KX_QuadratureOsc* osc[4];
    const double* table;
    __m128 phase, increment, size;
    __m128i sizeI;
    bool inLock = true; // every lane at one phase and increment: one scalar step serves all four
    float lockPhase = 0.0f, lockIncrement = 0.0f, lockSize = 0.0f;
    int sizeInt = 0;

    void load(KX_QuadratureOsc* const o[4], int tableSize)
    {
        alignas(16) float ph[4], inc[4];
        for (int j = 0; j < 4; ++j)
        {
            osc[j] = o[j];
            ph[j] = o[j]->phase;
            inc[j] = o[j]->increment;
            inLock = inLock && ph[j] == ph[0] && inc[j] == inc[0];
        }
        table = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
        phase = _mm_load_ps(ph);
        increment = _mm_load_ps(inc);
        lockPhase = ph[0];
        lockIncrement = inc[0];
        lockSize = static_cast<float>(tableSize);
        sizeInt = tableSize;
        size = _mm_set1_ps(static_cast<float>(tableSize));
        sizeI = _mm_set1_epi32(tableSize);
    }

    /** The interpolated sine of each lane (low and high lane pairs), then the phase step. */
    void step(__m128d& lo, __m128d& hi)
    {
        if (inLock)
        {
            stepInLock(lo, hi);
            return;
        }
        const __m128i k = _mm_cvttps_epi32(phase);
        alignas(16) int k0[4], k1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(k0), wrapOnce(k, sizeI));
        _mm_store_si128(reinterpret_cast<__m128i*>(k1), wrapOnce(_mm_add_epi32(k, _mm_set1_epi32(1)), sizeI));
        const __m128 f = _mm_sub_ps(phase, _mm_cvtepi32_ps(k));
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d fLo = _mm_cvtps_pd(f), fHi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
        lo = _mm_add_pd(_mm_mul_pd(fLo, _mm_set_pd(table[k1[1]], table[k1[0]])),
                        _mm_mul_pd(_mm_sub_pd(one, fLo), _mm_set_pd(table[k0[1]], table[k0[0]])));
        hi = _mm_add_pd(_mm_mul_pd(fHi, _mm_set_pd(table[k1[3]], table[k1[2]])),
                        _mm_mul_pd(_mm_sub_pd(one, fHi), _mm_set_pd(table[k0[3]], table[k0[2]])));

        const __m128 next = _mm_add_ps(phase, increment);
        const int wraps = _mm_movemask_ps(_mm_cmpge_ps(next, size));
        if (wraps == 0)
        {
            phase = next;
            return;
        }
        // A wrap also draws the oscillator's random pair: the oscillator's own step does both.
        alignas(16) float before[4], after[4];
        _mm_store_ps(before, phase);
        _mm_store_ps(after, next);
        for (int j = 0; j < 4; ++j)
            if ((wraps & (1 << j)) != 0)
            {
                osc[j]->phase = before[j];
                osc[j]->advancePhaseOnly();
                after[j] = osc[j]->phase;
            }
        phase = _mm_load_ps(after);
    }

    /** The same for lanes in lock, as one scalar step (the same operations as each lane's). */
    void stepInLock(__m128d& lo, __m128d& hi)
    {
        const int k = static_cast<int>(lockPhase);
        const int k0 = k > sizeInt - 1 ? k - sizeInt : (k < 0 ? k + sizeInt : k);
        const int k1 = k + 1 > sizeInt - 1 ? k + 1 - sizeInt : (k + 1 < 0 ? k + 1 + sizeInt : k + 1);
        const auto f = static_cast<double>(lockPhase - static_cast<float>(k));
        lo = hi = _mm_set1_pd(f * table[k1] + (1.0 - f) * table[k0]);

        const float next = lockPhase + lockIncrement;
        if (!(next >= lockSize))
        {
            lockPhase = next;
            return;
        }
        for (int j = 0; j < 4; ++j)
        {
            osc[j]->phase = lockPhase;
            osc[j]->advancePhaseOnly();
        }
        lockPhase = osc[0]->phase;
        alignas(16) float after[4];
        for (int j = 0; j < 4; ++j)
        {
            after[j] = osc[j]->phase;
            inLock = inLock && after[j] == lockPhase;
        }
        phase = _mm_load_ps(after);
    }

    void store(__m128d lo, __m128d hi)
    {
        if (inLock)
            phase = _mm_set1_ps(lockPhase);
        alignas(16) float ph[4];
        alignas(16) double value[4];
        _mm_store_ps(ph, phase);
        _mm_store_pd(value, lo);
        _mm_store_pd(value + 2, hi);
        for (int j = 0; j < 4; ++j)
        {
            osc[j]->phase = ph[j];
            osc[j]->value = value[j];
        }
    }
};

/** The four lanes' glide delays of one kind (tapA or tapB), all of one capacity. */
struct TapLanes
{
    GlideDelay* tap[4];
    float* memory[4];
    __m128 current, a, b;
    __m128i writeIndex;
    float lastInput[4] = {}, lastOutput[4] = {};

    void load(GlideDelay* const t[4])
    {
        alignas(16) float cur[4], pa[4], pb[4];
        alignas(16) int w[4];
        for (int j = 0; j < 4; ++j)
        {
            tap[j] = t[j];
            memory[j] = t[j]->buffer.data();
            cur[j] = t[j]->glide.current;
            pa[j] = t[j]->glide.a;
            pb[j] = t[j]->glide.b;
            w[j] = t[j]->writeIndex;
        }
        current = _mm_load_ps(cur);
        a = _mm_load_ps(pa);
        b = _mm_load_ps(pb);
        writeIndex = _mm_load_si128(reinterpret_cast<const __m128i*>(w));
    }

    /** Whether every lane's delay is at least two samples, as it then stays: the targets (a position in
        the window plus the modulation) never come closer. Samples can then go in pairs, since a sample's
        reads never reach the slot the one before it writes. */
    bool pairsFit() const { return _mm_movemask_ps(_mm_cmplt_ps(current, _mm_set1_ps(2.0f))) == 0; }

    /** GlideDelay::process(x, 0) towards target in every lane, for N consecutive samples: each step over
        all N before the next, so that their reads sit side by side in the instruction stream. */
    template <int N> void processN(const __m128* x, const __m128* target, int capacity, __m128* y)
    {
        const __m128 capF = _mm_set1_ps(static_cast<float>(capacity)), one = _mm_set1_ps(1.0f);
        const __m128i capI = _mm_set1_epi32(capacity);
        __m128 xq[N], d[N], reads[N], p[N], f[N];
        __m128i at[N], wrapped[N];
        for (int k = 0; k < N; ++k)
        {
            xq[k] = _mm_sub_ps(_mm_add_ps(one, x[k]), one);
            current = _mm_add_ps(_mm_mul_ps(target[k], b), _mm_mul_ps(current, a));
            d[k] = _mm_andnot_ps(_mm_cmple_ps(current, _mm_set1_ps(kGuardThreshold)), current);
            at[k] = writeIndex;
            wrapped[k] = _mm_sub_epi32(writeIndex, _mm_andnot_si128(_mm_cmplt_epi32(writeIndex, capI), capI));
            writeIndex = _mm_add_epi32(wrapped[k], _mm_set1_epi32(1));
        }
        // Lanes that pass their input through read a harmless slot instead.
        for (int k = 0; k < N; ++k)
        {
            reads[k] = _mm_cmpgt_ps(d[k], _mm_set1_ps(0.0001f));
            p[k] = _mm_sub_ps(_mm_cvtepi32_ps(at[k]), d[k]);
        }
        for (int k = 0; k < N; ++k)
            p[k] = _mm_and_ps(reads[k],
                              _mm_add_ps(p[k], _mm_and_ps(_mm_cmplt_ps(p[k], _mm_setzero_ps()), capF)));
        alignas(16) int m0[N][4], m1[N][4], w[N][4];
        for (int k = 0; k < N; ++k)
        {
            const __m128i m = _mm_cvttps_epi32(p[k]);
            f[k] = _mm_sub_ps(p[k], _mm_cvtepi32_ps(m));
            _mm_store_si128(reinterpret_cast<__m128i*>(m0[k]), wrapOnce(m, capI));
            _mm_store_si128(reinterpret_cast<__m128i*>(m1[k]),
                            wrapOnce(_mm_sub_epi32(m, _mm_set1_epi32(1)), capI));
            _mm_store_si128(reinterpret_cast<__m128i*>(w[k]), wrapped[k]);
        }
        for (int k = 0; k < N; ++k)
        {
            const __m128 newer = _mm_set_ps(memory[3][m0[k][3]], memory[2][m0[k][2]], memory[1][m0[k][1]],
                                            memory[0][m0[k][0]]);
            const __m128 older = _mm_set_ps(memory[3][m1[k][3]], memory[2][m1[k][2]], memory[1][m1[k][1]],
                                            memory[0][m1[k][0]]);
            const __m128 read = _mm_add_ps(_mm_mul_ps(f[k], newer), _mm_mul_ps(_mm_sub_ps(one, f[k]), older));
            y[k] = select(reads[k], read, x[k]);
        }
        // The writes: 0 * y + xq, as the plain step with no feedback.
        for (int k = 0; k < N; ++k)
        {
            alignas(16) float value[4];
            _mm_store_ps(value, _mm_add_ps(_mm_mul_ps(_mm_setzero_ps(), y[k]), xq[k]));
            for (int j = 0; j < 4; ++j)
                memory[j][w[k][j]] = value[j];
        }
        _mm_storeu_ps(lastInput, xq[N - 1]);
        _mm_storeu_ps(lastOutput, y[N - 1]);
    }

    void store() const
    {
        alignas(16) float cur[4];
        alignas(16) int w[4];
        _mm_store_ps(cur, current);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), writeIndex);
        for (int j = 0; j < 4; ++j)
        {
            tap[j]->glide.current = cur[j];
            tap[j]->writeIndex = w[j];
            tap[j]->writeIndexF = static_cast<float>(w[j]);
            tap[j]->lastInput = lastInput[j];
            tap[j]->lastOutput = lastOutput[j];
        }
    }
};

inline bool shareGeometry(PitchShifter* const s[4])
{
    for (int j = 1; j < 4; ++j)
    {
        const PitchShifter& a = *s[0];
        const PitchShifter& b = *s[j];
        if (a.C != b.C || a.minDelay != b.minDelay || a.window != b.window || a.half != b.half ||
            a.modAmount != b.modAmount || b.tapA.capacity != a.tapA.capacity ||
            b.tapB.capacity != a.tapA.capacity || b.oscA.tableSize != a.oscA.tableSize ||
            b.oscB.tableSize != a.oscA.tableSize)
            return false;
    }
    return s[0]->tapB.capacity == s[0]->tapA.capacity && s[0]->oscB.tableSize == s[0]->oscA.tableSize &&
           s[0]->tapA.capacity > 0;
}

} // namespace pitchshifterlanes
#endif

template <typename Beside>
bool processUnsaturatedLanes4Beside(PitchShifter* const shifters[4], const float* const semitones[4],
                                    const float* const speed[4], const float* const input[4],
                                    float inputScale, float* const out[4], int n, Beside&& beside)
{
    using namespace pitchshifterlanes;
#if defined(__SSE2__)
    if (!shareGeometry(shifters))
        return false;
    if (n <= 0)
        return true;
    const PitchShifter& first = *shifters[0];
    const int capacity = first.tapA.capacity;

    alignas(16) float posA[4], sp[4], mix[4], sm[4], hpS[4], hpG[4], hpBigG[4];
    KX_QuadratureOsc* oscA[4];
    KX_QuadratureOsc* oscB[4];
    GlideDelay* tapA[4];
    GlideDelay* tapB[4];
    for (int j = 0; j < 4; ++j)
    {
        PitchShifter& s = *shifters[j];
        posA[j] = s.posA;
        sp[j] = s.speed;
        mix[j] = s.shiftMix;
        sm[j] = s.smoothed;
        hpS[j] = s.highPass.s;
        hpG[j] = s.highPass.g;
        hpBigG[j] = s.highPass.G;
        oscA[j] = &s.oscA;
        oscB[j] = &s.oscB;
        tapA[j] = &s.tapA;
        tapB[j] = &s.tapB;
    }
    OscLanes lfoA, lfoB;
    lfoA.load(oscA, first.oscA.tableSize);
    lfoB.load(oscB, first.oscA.tableSize);
    TapLanes linesA, linesB;
    linesA.load(tapA);
    linesB.load(tapB);

    __m128 pos = _mm_load_ps(posA), spd = _mm_load_ps(sp), smoothed = _mm_load_ps(sm), hp = _mm_load_ps(hpS);
    __m128 posB = _mm_setzero_ps(), gainA = _mm_setzero_ps(), gainB = _mm_setzero_ps(),
           sum = _mm_setzero_ps();
    __m128d aLo = _mm_setzero_pd(), aHi = aLo, bLo = aLo, bHi = aLo;
    const __m128 shiftMix = _mm_load_ps(mix), hpG4 = _mm_load_ps(hpG), hpBigG4 = _mm_load_ps(hpBigG);
    const auto lo = static_cast<float>(first.minDelay);
    const auto hi = static_cast<float>(first.C - first.minDelay);
    const __m128 lo4 = _mm_set1_ps(lo), hi4 = _mm_set1_ps(hi),
                 win = _mm_set1_ps(static_cast<float>(first.window));
    const __m128 half = _mm_set1_ps(static_cast<float>(first.half));
    const __m128 parked = _mm_set1_ps(static_cast<float>(first.minDelay + first.half));
    const __m128 span = _mm_set1_ps(static_cast<float>(first.half + first.minDelay));
    const __m128d modAmount = _mm_set1_pd(static_cast<double>(first.modAmount));
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), guardF = _mm_set1_ps(kGuardThreshold);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // The plain loops step one window at a time until the position is back in range.
    const auto wrapDown = [&](__m128 v)
    {
        for (__m128 m = _mm_cmpgt_ps(v, hi4); _mm_movemask_ps(m) != 0; m = _mm_cmpgt_ps(v, hi4))
            v = select(m, _mm_sub_ps(v, win), v);
        for (__m128 m = _mm_cmplt_ps(v, lo4); _mm_movemask_ps(m) != 0; m = _mm_cmplt_ps(v, lo4))
            v = select(m, _mm_add_ps(v, win), v);
        return v;
    };
    const auto modTarget = [&](__m128 p, __m128d vLo, __m128d vHi)
    {
        const __m128 m =
            _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(modAmount, vLo)), _mm_cvtpd_ps(_mm_mul_pd(modAmount, vHi)));
        return _mm_add_ps(p, _mm_andnot_ps(_mm_cmple_ps(m, guardF), m));
    };

    // N samples at a time: the positions and modulation sample by sample, then both taps' reads for all N
    // side by side, then the smoothing and high-pass sample by sample.
    const auto steps = [&](auto samples, int i, auto&& midway) KELVANE_LANES_INLINE
    {
        constexpr int N = decltype(samples)::value;
        __m128 x[N], targetA[N], targetB[N], gA[N], gB[N], yA[N], yB[N];
        for (int k = 0; k < N; ++k)
        {
            const int at = i + k;
            const __m128 semis =
                _mm_set_ps(semitones[3][at], semitones[2][at], semitones[1][at], semitones[0][at]);
            const __m128 park = _mm_cmpeq_ps(semis, zero);
            spd = select(park, zero, _mm_set_ps(speed[3][at], speed[2][at], speed[1][at], speed[0][at]));
            pos = select(park, parked, pos);
            x[k] = _mm_mul_ps(_mm_set1_ps(inputScale),
                              _mm_set_ps(input[3][at], input[2][at], input[1][at], input[0][at]));

            lfoA.step(aLo, aHi);
            lfoB.step(bLo, bHi);

            pos = wrapDown(_mm_add_ps(pos, spd));
            posB = wrapDown(_mm_add_ps(pos, half));
            gB[k] = _mm_div_ps(_mm_and_ps(_mm_add_ps(_mm_sub_ps(pos, half), lo4), absMask), span);
            gA[k] = _mm_sub_ps(one, gB[k]);
            targetA[k] = modTarget(pos, aLo, aHi);
            targetB[k] = modTarget(posB, bLo, bHi);
        }
        midway();
        linesA.processN<N>(x, targetA, capacity, yA);
        linesB.processN<N>(x, targetB, capacity, yB);
        for (int k = 0; k < N; ++k)
        {
            sum = _mm_add_ps(_mm_mul_ps(gA[k], yA[k]), _mm_mul_ps(gB[k], yB[k]));
            smoothed = _mm_add_ps(sum, _mm_mul_ps(_mm_sub_ps(smoothed, sum), _mm_set1_ps(0.75f)));
            const __m128 w =
                _mm_add_ps(_mm_mul_ps(smoothed, shiftMix), _mm_mul_ps(_mm_sub_ps(one, shiftMix), x[k]));
            const __m128 lp = _mm_mul_ps(_mm_add_ps(hp, _mm_mul_ps(hpG4, w)), hpBigG4);
            hp = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), lp), hp);
            alignas(16) float result[4];
            _mm_store_ps(result, _mm_sub_ps(w, lp));
            for (int j = 0; j < 4; ++j)
                out[j][i + k] = result[j];
        }
        gainA = gA[N - 1];
        gainB = gB[N - 1];
    };
    // The caller's inputs come kLead samples ahead of the steps that take them.
    int ready = std::min(n, kLead);
    beside(0, ready);
    const auto feed = [&](int upTo)
    {
        if (upTo > ready)
        {
            beside(ready, upTo);
            ready = upTo;
        }
    };
    // One input before the steps' positions and one before their reads, so that the caller's work spreads
    // over the steps.
    int i = 0;
    if (linesA.pairsFit() && linesB.pairsFit())
        for (; i + 2 <= n; i += 2)
        {
            feed(std::min(n, i + 1 + kLead));
            steps(std::integral_constant<int, 2>{}, i, [&] { feed(std::min(n, i + 2 + kLead)); });
        }
    for (; i < n; ++i)
    {
        feed(std::min(n, i + 1 + kLead));
        steps(std::integral_constant<int, 1>{}, i, [] {});
    }

    lfoA.store(aLo, aHi);
    lfoB.store(bLo, bHi);
    linesA.store();
    linesB.store();
    alignas(16) float targetA[4], targetB[4], pb[4], ga[4], gb[4], su[4];
    _mm_store_ps(posA, pos);
    _mm_store_ps(pb, posB);
    _mm_store_ps(sp, spd);
    _mm_store_ps(sm, smoothed);
    _mm_store_ps(hpS, hp);
    _mm_store_ps(ga, gainA);
    _mm_store_ps(gb, gainB);
    _mm_store_ps(su, sum);
    _mm_store_ps(targetA, modTarget(pos, aLo, aHi));
    _mm_store_ps(targetB, modTarget(posB, bLo, bHi));
    for (int j = 0; j < 4; ++j)
    {
        PitchShifter& s = *shifters[j];
        s.posA = posA[j];
        s.posB = pb[j];
        s.speed = sp[j];
        s.smoothed = sm[j];
        s.highPass.s = hpS[j];
        s.gainA = ga[j];
        s.gainB = gb[j];
        s.sum = su[j];
        s.tapA.glide.target = targetA[j];
        s.tapB.glide.target = targetB[j];
    }
    return true;
#else
    (void)beside;
    (void)shifters;
    (void)semitones;
    (void)speed;
    (void)input;
    (void)inputScale;
    (void)out;
    (void)n;
    return false;
#endif
}

} // namespace tessmark
