#pragma once

// Interpolated reads at moving delays, four consecutive samples of one memory at a time.
//
// A modulated delay (a gliding line or allpass) read sample by sample across four memories takes eight
// single loads per sample and an index computation on the chain of every read. But a delay moves by far
// less than a sample per sample, so four consecutive samples of one memory nearly always read four
// consecutive slots: once the glides of a run are known (the caller steps them, a short recursion that
// can ride beside other work), each memory's reads go four samples per vector with two four-wide loads, and
// only a group whose integer delay steps inside it falls back to single loads. The arithmetic is the
// per-sample read's, operation for operation: p = w - d (plus the capacity below 0), m = int(p), f = p - m, f
// * mem[m + Hi] + (1 - f) * mem[m + Hi - 1]. Hi = 1 is an allpass's convention (the slot at m and the one
// after), Hi = 0 a GlideDelay's (m and the one before). A write position w equal to the capacity reads as 0
// does: both give the capacity minus d rounded once.

#if defined(__SSE2__)
#include "dsp/FourTaps.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace tessmark::modread
{

/** The write positions w, w + 1, w + 2, w + 3, wrapped to [0, capacity) (w within [0, capacity]). */
inline __m128i writePositions4(int w, int capacity)
{
    const __m128i capI = _mm_set1_epi32(capacity);
    const __m128i v = _mm_add_epi32(_mm_set1_epi32(w), _mm_setr_epi32(0, 1, 2, 3));
    return _mm_sub_epi32(v, _mm_andnot_si128(_mm_cmplt_epi32(v, capI), capI));
}

/** Four interpolated reads of one memory: sample k at delay d[k] behind write position w[k] (both within
    [0, capacity], the delay at most the capacity). */
template <int Hi> inline __m128 read4(const float* memory, int capacity, __m128i w, __m128 d)
{
    static_assert(Hi == 0 || Hi == 1);
    const __m128 capF = _mm_set1_ps(static_cast<float>(capacity));
    const __m128i capI = _mm_set1_epi32(capacity);
    __m128 p = _mm_sub_ps(_mm_cvtepi32_ps(w), d);
    p = _mm_add_ps(p, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), capF));
    const __m128i m = _mm_cvttps_epi32(p);
    const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
    // m is within [0, capacity]: the upper slot may need one wrap down, the lower one wrap up.
    const __m128i upper = _mm_add_epi32(m, _mm_set1_epi32(Hi));
    const __m128i lower = _mm_sub_epi32(upper, _mm_set1_epi32(1));
    const __m128i hiIndex = _mm_sub_epi32(upper, _mm_andnot_si128(_mm_cmplt_epi32(upper, capI), capI));
    const __m128i loIndex =
        _mm_add_epi32(_mm_sub_epi32(lower, _mm_andnot_si128(_mm_cmplt_epi32(lower, capI), capI)),
                      _mm_and_si128(_mm_cmplt_epi32(lower, _mm_setzero_si128()), capI));
    __m128 atHi, atLo;
    loadFourTaps(memory, hiIndex, loIndex, -1, atHi, atLo);
    return _mm_add_ps(_mm_mul_ps(f, atHi), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), atLo));
}

/** Four memories of one capacity read over a run: lane j's sample s at delay delay[s][j] behind write
    position start[j] + s (wrapping at the capacity) into out[s][j]. No read may land on a slot written
    during the run: the caller writes afterwards, or its delays exceed the run. */
template <int Hi>
inline void readLanes(const float* const memory[4], int capacity, const int start[4], const float (*delay)[4],
                      float (*out)[4], int count)
{
    int w[4];
    for (int j = 0; j < 4; ++j)
        w[j] = start[j] >= capacity ? start[j] - capacity : start[j];
    const int size = capacity;
    for (int s = 0; s < count; s += 4)
    {
        const int n = count - s < 4 ? count - s : 4;
        // A short last group repeats its last delay: its extra reads stay in range and are dropped.
        __m128 d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = _mm_load_ps(delay[s + (k < n ? k : n - 1)]);
        _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]); // d[j]: lane j's four delays
        __m128 r[4];
        for (int j = 0; j < 4; ++j)
        {
            r[j] = read4<Hi>(memory[j], size, writePositions4(w[j], size), d[j]);
            const int after = w[j] + 4;
            w[j] = after >= size ? after - size : after;
        }
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]); // r[k]: sample s + k of the four lanes
        if (n == 4)
        {
            _mm_store_ps(out[s], r[0]);
            _mm_store_ps(out[s + 1], r[1]);
            _mm_store_ps(out[s + 2], r[2]);
            _mm_store_ps(out[s + 3], r[3]);
        }
        else
        {
            for (int k = 0; k < n; ++k)
                _mm_store_ps(out[s + k], r[k]);
        }
    }
}

} // namespace tessmark::modread
#endif
