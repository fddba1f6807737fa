#pragma once

#include "dsp/DspMath.h"
#include "dsp/PreciseTan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** Biquad::setup's band-pass (unit gain at the centre, a1 = 0 and a2 = -a0) for designs that run every
    sample, such as modulated formants, with one division where setup takes four: with the tangent as
    num / den (preciseTanRatio), setup's
        norm = 1 / (1 + w/Q + w^2),  a0 = w/Q norm,  b1 = 2 (w^2 - 1) norm,  b2 = (1 - w/Q + w^2) norm
    becomes, multiplied through by den^2,
        norm = 1 / (den^2 + num den/Q + num^2),  a0 = num den/Q norm,
        b1 = 2 (num^2 - den^2) norm,  b2 = (den^2 - num den/Q + num^2) norm.
    Every term stays well away from cancellation below a quarter of the rate, so each coefficient lands
    within a few double ulp of setup's (tests/dsp/BandpassDesignTest.cpp). One design, or two side by side
    in a vector of doubles: each lane takes the single design's operations in the same order, so both
    give the same bits. fc is the centre over the rate, inverseQ 1 / Q. */
struct BandpassDesign
{
    double a0 = 0.0, b1 = 0.0, b2 = 0.0;

    static BandpassDesign make(double fc, double inverseQ)
    {
        double num = 0.0, den = 1.0;
        preciseTanRatio(kPi * fc, num, den);
        const double dd = den * den;
        const double nn = num * num;
        const double ndq = num * den * inverseQ;
        const double norm = 1.0 / (dd + ndq + nn);
        return {ndq * norm, 2.0 * (nn - dd) * norm, (dd - ndq + nn) * norm};
    }
};

#if defined(__SSE2__)
/** Two band-pass designs, one per lane. */
struct BandpassDesign2
{
    __m128d a0, b1, b2;

    /** checkRange false: the caller has made sure that pi fc <= kPreciseTanRange in both lanes. */
    static BandpassDesign2 make(__m128d fc, __m128d inverseQ, bool checkRange = true)
    {
        __m128d num, den;
        const __m128d x = _mm_mul_pd(_mm_set1_pd(kPi), fc);
        if (checkRange)
            preciseTanRatio2(x, num, den);
        else
            preciseTanRatio2InRange(x, num, den);
        const __m128d dd = _mm_mul_pd(den, den);
        const __m128d nn = _mm_mul_pd(num, num);
        const __m128d ndq = _mm_mul_pd(_mm_mul_pd(num, den), inverseQ);
        const __m128d norm = _mm_div_pd(_mm_set1_pd(1.0), _mm_add_pd(_mm_add_pd(dd, ndq), nn));
        return {_mm_mul_pd(ndq, norm), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(nn, dd)), norm),
                _mm_mul_pd(_mm_add_pd(_mm_sub_pd(dd, ndq), nn), norm)};
    }
};

/** Two such band-passes side by side, each stepping as Biquad::process with a1 = 0 and a2 = -a0, given
    each step's designs: the same values to the bit, the sign of a zero aside (a1 x, which is 0, is left
    out; -a0 x is -(a0 x) exactly). Three multiplies for two. */
struct BandpassLanes2
{
    __m128d z1 = _mm_setzero_pd(), z2 = _mm_setzero_pd();

    __m128d process(__m128d x, __m128d a0, __m128d b1, __m128d b2)
    {
        const __m128d a0x = _mm_mul_pd(a0, x);
        const __m128d y = _mm_add_pd(a0x, z1);
        z1 = _mm_sub_pd(z2, _mm_mul_pd(b1, y));
        z2 = _mm_sub_pd(_mm_xor_pd(a0x, _mm_set1_pd(-0.0)), _mm_mul_pd(b2, y));
        return y;
    }
    __m128d process(__m128d x, const BandpassDesign2& d) { return process(x, d.a0, d.b1, d.b2); }
};
#endif

} // namespace tessmark
