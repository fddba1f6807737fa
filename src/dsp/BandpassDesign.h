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

    /** n pairs of designs side by side, each stage for all of them together so that their chains
        overlap. checkRange false: the caller has made sure that pi fc <= kPreciseTanRange everywhere;
        shortRange true: that pi fc <= kShortTanRange everywhere (the tangent from shortTanRatio). */
    template <int n, bool shortRange = false>
    static void make(const __m128d* fc, __m128d inverseQ, BandpassDesign2* out, bool checkRange = true)
    {
        __m128d x[n], num[n], den[n];
        for (int k = 0; k < n; ++k)
            x[k] = _mm_mul_pd(_mm_set1_pd(kPi), fc[k]);
        if (shortRange)
            shortTanRatio2<n>(x, num, den);
        else
            preciseTanRatio2InRange<n>(x, num, den);
        if (checkRange && !shortRange)
            for (int k = 0; k < n; ++k)
                preciseTanRatio2Beyond(x[k], num[k], den[k]);
        __m128d dd[n], nn[n], ndq[n], norm[n];
        for (int k = 0; k < n; ++k)
        {
            dd[k] = _mm_mul_pd(den[k], den[k]);
            nn[k] = _mm_mul_pd(num[k], num[k]);
            ndq[k] = _mm_mul_pd(_mm_mul_pd(num[k], den[k]), inverseQ);
        }
        for (int k = 0; k < n; ++k)
            norm[k] = _mm_div_pd(_mm_set1_pd(1.0), _mm_add_pd(_mm_add_pd(dd[k], ndq[k]), nn[k]));
        for (int k = 0; k < n; ++k)
            out[k] = {_mm_mul_pd(ndq[k], norm[k]),
                      _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(nn[k], dd[k])), norm[k]),
                      _mm_mul_pd(_mm_add_pd(_mm_sub_pd(dd[k], ndq[k]), nn[k]), norm[k])};
    }

    static BandpassDesign2 make(__m128d fc, __m128d inverseQ, bool checkRange = true)
    {
        BandpassDesign2 d;
        make<1>(&fc, inverseQ, &d, checkRange);
        return d;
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
