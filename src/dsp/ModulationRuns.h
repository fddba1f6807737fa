#pragma once

#include "dsp/GlideDelay.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/QuadratureOsc.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** A modulated line read over a run of samples, in passes instead of sample by sample: the oscillator's
    phases (a short scalar chain), its table reads (four samples at a time), the glide (a scalar chain of a
    multiply and an add) and the interpolated line reads (four samples at a time). Each pass does what the
    plain per-sample steps do, in the same order and rounding, so a run gives the same bits as count plain
    steps; only the work between the chains no longer sits on them. */
namespace modruns
{

/** The longest run the passes hold on the stack; longer runs go in pieces of this. */
constexpr int kMaxRun = 64;

/** The phase step of KX_QuadratureOsc::readQuadrature (a wrap without a random draw). */
inline void stepPhase(float& phase, float increment, float size)
{
    phase += increment;
    if (phase >= size)
        phase -= size;
}

/** The sine read and phase step of KX_QuadratureOsc::readQuadrature (a linear read of the sine table in
    double precision, its quadSin) for a caller that holds the phase itself, in registers across a loop. */
inline double sineStep(float& phase, float increment, int size, const double* sineTable)
{
    const int k = static_cast<int>(phase);
    const int k0 = wrapIndex(k, size);
    const int k1 = wrapIndex(k + 1, size);
    const auto f = static_cast<double>(phase - static_cast<float>(k));
    const double v = guard(f * sineTable[k1] + (1.0 - f) * sineTable[k0]);
    stepPhase(phase, increment, static_cast<float>(size));
    return v;
}

/** KX_QuadratureOsc::advanceShape(randSmooth) for a caller that holds the smoothed value and the phase
    itself, in registers across a loop: returns the value. A wrap of the phase goes through the oscillator,
    which draws its next target there. The caller puts current and phase back into smoothCurrent, value
    and phase when it is done. */
inline float smoothRandomStep(KX_QuadratureOsc& osc, float& current, float& phase, float increment,
                              float size)
{
    current = osc.randomTarget * osc.smoothB + current * osc.smoothA;
    const float next = phase + increment;
    if (next >= size)
    {
        osc.phase = phase;
        osc.advancePhaseOnly();
        phase = osc.phase;
    }
    else
    {
        phase = next;
    }
    return current;
}

/** The sine read of KX_QuadratureOsc::readQuadrature alone, count times: out[s] is the sine at the phase
    of step s (a linear read of the sine table in double precision, as quadSin), narrowed to float, and the
    phase steps after each read. quadSin ends at the last read. */
inline void sineRun(KX_QuadratureOsc& osc, float* out, int count)
{
    if (count <= 0)
        return;
    const double* const table = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
    const int size = osc.tableSize;
    const auto sizeF = static_cast<float>(size);
    int s = 0;
#if defined(__SSE2__)
    // A phase in [0, size) steps to one below 2 size: one wrap brings both taps into the table. The last
    // read goes the plain way, which leaves quadSin as it must.
    if (osc.phase >= 0.0f && osc.phase < sizeF && osc.increment >= 0.0f && osc.increment < sizeF)
    {
        const __m128i sizeI = _mm_set1_epi32(size), oneI = _mm_set1_epi32(1);
        const __m128d oneD = _mm_set1_pd(1.0), guardD = _mm_set1_pd(static_cast<double>(kGuardThreshold));
        const auto wrapOnce = [&](__m128i k)
        { return _mm_sub_epi32(k, _mm_andnot_si128(_mm_cmplt_epi32(k, sizeI), sizeI)); };
        const auto interpolate = [&](__m128d f, const int* k0, const int* k1, int lane)
        {
            const __m128d newer = _mm_set_pd(table[k1[lane + 1]], table[k1[lane]]);
            const __m128d older = _mm_set_pd(table[k0[lane + 1]], table[k0[lane]]);
            const __m128d v = _mm_add_pd(_mm_mul_pd(f, newer), _mm_mul_pd(_mm_sub_pd(oneD, f), older));
            return _mm_cvtpd_ps(_mm_andnot_pd(_mm_cmple_pd(v, guardD), v)); // guard()
        };
        const int vectorCount = (count - 1) & ~3;
        float phase = osc.phase;
        while (s < vectorCount)
        {
            const int piece = std::min(kMaxRun, vectorCount - s);
            alignas(16) float phases[kMaxRun];
            for (int j = 0; j < piece; ++j)
            {
                phases[j] = phase;
                stepPhase(phase, osc.increment, sizeF);
            }
            for (int j = 0; j < piece; j += 4)
            {
                const __m128 p = _mm_load_ps(phases + j);
                const __m128i k = _mm_cvttps_epi32(p);
                const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(k));
                alignas(16) int k0[4], k1[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(k0), wrapOnce(k));
                _mm_store_si128(reinterpret_cast<__m128i*>(k1), wrapOnce(_mm_add_epi32(k, oneI)));
                const __m128 low = interpolate(_mm_cvtps_pd(f), k0, k1, 0);
                const __m128 high = interpolate(_mm_cvtps_pd(_mm_movehl_ps(f, f)), k0, k1, 2);
                _mm_storeu_ps(out + s + j, _mm_movelh_ps(low, high));
            }
            s += piece;
        }
        osc.phase = phase;
    }
#endif
    for (; s < count; ++s)
    {
        osc.quadSin = sineStep(osc.phase, osc.increment, size, table);
        out[s] = static_cast<float>(osc.quadSin);
    }
}

/** The phase steps of sineRun without its reads, for a sine that is multiplied by zero. */
inline void phaseRun(KX_QuadratureOsc& osc, int count)
{
    const auto sizeF = static_cast<float>(osc.tableSize);
    float phase = osc.phase;
    for (int s = 0; s < count; ++s)
        stepPhase(phase, osc.increment, sizeF);
    osc.phase = phase;
}

/** GlideDelay::process's glide steps for count samples: sample s sets the glide's target to targets[s]
    and steps it; delays[s] takes where it then is. The glide ends as count plain steps leave it (at the
    last target). */
inline void glideRun(OnePoleSmoother& glide, const float* targets, float* delays, int count)
{
    if (count <= 0)
        return;
    const float a = glide.a, b = glide.b;
    float current = glide.current;
    for (int s = 0; s < count; ++s)
    {
        current = targets[s] * b + current * a;
        delays[s] = current;
    }
    glide.current = current;
    glide.target = targets[count - 1];
}

/** GlideDelay::process's interpolated reads for count samples of a run whose reads precede its writes
    (glidesplit::runFits): out[s] is the read delays[s] samples behind the write position `ahead + s`
    writes from now. Four samples at a time, the same arithmetic; the delays need no guard(), since runFits
    keeps them above len + 8, far from its threshold. */
inline void readRunAt(const GlideDelay& line, int ahead, const float* delays, float* out, int count)
{
    int s = 0;
#if defined(__SSE2__)
    for (; s + 4 <= count; s += 4)
        _mm_storeu_ps(out + s, glidesplit::readFourAhead(line, ahead + s, _mm_loadu_ps(delays + s)));
#endif
    for (; s < count; ++s)
        out[s] = glidesplit::readAt(line, glidesplit::aheadOf(line, ahead + s), delays[s]);
}

/** glideRun and readRunAt together: the glide steps towards targets[s] and reads into out[s]. */
inline void glideReadRun(GlideDelay& line, const float* targets, float* out, int count, int ahead)
{
    for (int done = 0; done < count;)
    {
        const int piece = std::min(kMaxRun, count - done);
        alignas(16) float delays[kMaxRun];
        glideRun(line.glide, targets + done, delays, piece);
        readRunAt(line, ahead + done, delays, out + done, piece);
        done += piece;
    }
}

/** What a KX_QuadratureOsc's steps move (not its settings), so that an oscillator can be stepped ahead and
    put back where it was. */
struct OscSteps
{
    float phase = 0.0f;
    double value = 0.0, quadSin = 0.0, quadCos = 0.0, quadSquare = 0.0;
    double heldBipolar = 0.0, heldUnipolar = 0.0;
    float smoothCurrent = 0.0f, randomTarget = 0.0f;
    uint64_t randomSeed = 0;

    static OscSteps of(const KX_QuadratureOsc& osc)
    {
        return {osc.phase,       osc.value,        osc.quadSin,       osc.quadCos,      osc.quadSquare,
                osc.heldBipolar, osc.heldUnipolar, osc.smoothCurrent, osc.randomTarget, osc.randomSeed};
    }

    void into(KX_QuadratureOsc& osc) const
    {
        osc.phase = phase;
        osc.value = value;
        osc.quadSin = quadSin;
        osc.quadCos = quadCos;
        osc.quadSquare = quadSquare;
        osc.heldBipolar = heldBipolar;
        osc.heldUnipolar = heldUnipolar;
        osc.smoothCurrent = smoothCurrent;
        osc.randomTarget = randomTarget;
        osc.randomSeed = randomSeed;
    }
};

} // namespace modruns
} // namespace tessmark
