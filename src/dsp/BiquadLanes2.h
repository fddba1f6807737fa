#pragma once

#include "dsp/Biquad.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace tessmark
{

/** Two Biquads side by side in one vector of doubles: each lane takes the same operations in the same
    order as Biquad::process, so each gives its biquad's output to the bit. Five multiplies for two. */
struct BiquadLanes2
{
    __m128d a0, a1, a2, b1, b2, z1, z2;

    void load(const Biquad& lo, const Biquad& hi)
    {
        a0 = _mm_setr_pd(lo.a0, hi.a0);
        a1 = _mm_setr_pd(lo.a1, hi.a1);
        a2 = _mm_setr_pd(lo.a2, hi.a2);
        b1 = _mm_setr_pd(lo.b1, hi.b1);
        b2 = _mm_setr_pd(lo.b2, hi.b2);
        z1 = _mm_setr_pd(lo.z1, hi.z1);
        z2 = _mm_setr_pd(lo.z2, hi.z2);
    }

    /** The states go back; the designs were only read. */
    void store(Biquad& lo, Biquad& hi) const
    {
        _mm_storel_pd(&lo.z1, z1);
        _mm_storeh_pd(&hi.z1, z1);
        _mm_storel_pd(&lo.z2, z2);
        _mm_storeh_pd(&hi.z2, z2);
    }

    __m128d process(__m128d x)
    {
        const __m128d y = _mm_add_pd(_mm_mul_pd(a0, x), z1);
        z1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(a1, x), z2), _mm_mul_pd(b1, y));
        z2 = _mm_sub_pd(_mm_mul_pd(a2, x), _mm_mul_pd(b2, y));
        return y;
    }

    /** Puts back the low lane's state from `before`, as if only the high lane had stepped. */
    void keepLow(const BiquadLanes2& before)
    {
        z1 = _mm_move_sd(z1, before.z1);
        z2 = _mm_move_sd(z2, before.z2);
    }

    /** Puts back the high lane's state from `before`, as if only the low lane had stepped. */
    void keepHigh(const BiquadLanes2& before)
    {
        z1 = _mm_move_sd(before.z1, z1);
        z2 = _mm_move_sd(before.z2, z2);
    }
};

} // namespace tessmark
#endif
