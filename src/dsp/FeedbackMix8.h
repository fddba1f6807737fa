#pragma once

#include <cstddef>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace tessmark
{

/** In-place fast Walsh-Hadamard transform of size 8, natural order, unscaled: butterflies of stride 1, 2
    and 4, each a + b and a - b. */
inline void hadamard8(float* v)
{
    for (size_t h = 1; h < 8; h *= 2)
        for (size_t s = 0; s < 8; s += 2 * h)
            for (size_t j = s; j < s + h; ++j)
            {
                const float a = v[j];
                const float b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
}

/** The feedback mix of an eight-line network: what recirculates, scaled by each line's decay unless frozen,
    plus the input, through hadamard8: two four-wide halves, bit for bit the plain loops. recirculate and gain
    are 16-byte aligned. */
inline void feedbackMix8(const float* recirculate, const float* gain, float frz, float in, float* v)
{
#if defined(__SSE2__)
    const __m128 inV = _mm_set1_ps(in);
    __m128 half[2];
    for (size_t h = 0; h < 2; ++h)
    {
        const __m128 r = _mm_load_ps(recirculate + 4 * h);
        half[h] = _mm_add_ps(frz == 0.0f ? _mm_mul_ps(r, _mm_load_ps(gain + 4 * h)) : r, inV);
        // Stride 1: (0 1) (2 3).
        const __m128 first = _mm_shuffle_ps(half[h], half[h], _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 second = _mm_shuffle_ps(half[h], half[h], _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 s1 = _mm_add_ps(first, second), d1 = _mm_sub_ps(first, second);
        const __m128 v1 =
            _mm_shuffle_ps(_mm_unpacklo_ps(s1, d1), _mm_unpackhi_ps(s1, d1), _MM_SHUFFLE(1, 0, 1, 0));
        // Stride 2: (0 2) (1 3).
        const __m128 lo = _mm_movelh_ps(v1, v1), hi = _mm_movehl_ps(v1, v1);
        half[h] = _mm_shuffle_ps(_mm_add_ps(lo, hi), _mm_sub_ps(lo, hi), _MM_SHUFFLE(1, 0, 1, 0));
    }
    // Stride 4: across the halves.
    _mm_storeu_ps(v, _mm_add_ps(half[0], half[1]));
    _mm_storeu_ps(v + 4, _mm_sub_ps(half[0], half[1]));
#else
    for (size_t i = 0; i < 8; ++i)
        v[i] = (frz == 0.0f ? recirculate[i] * gain[i] : recirculate[i]) + in;
    hadamard8(v);
#endif
}

} // namespace tessmark
