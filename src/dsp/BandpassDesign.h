#pragma once

#include "dsp/DspMath.h"
#include "dsp/PreciseTan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** Biquad::setup's band-pass (unit gain at the centre, a1 = 0 and a2 = -a0) for designs that run every
    sample, such as modulated formants: one design, or two side by side in a vector of doubles, each lane
    taking the same operations in the same order as the single design, so both give the same bits. */
struct BandpassDesign
{
    double a0 = 0.0, b1 = 0.0, b2 = 0.0;

    /** fc is the centre as a fraction of the rate, below 0.41 for the rational tangent to serve. */
    static BandpassDesign make(double fc, double q)
    {
        const double w = preciseTan(kPi * fc);
        const double wq = w / q;
        const double ww = w * w;
        const double norm = 1.0 / (1.0 + wq + ww);
        return {wq * norm, 2.0 * (ww - 1.0) * norm, (1.0 - wq + ww) * norm};
    }
};

#if defined(__SSE2__)
/** Two band-pass designs, one per lane. */
struct BandpassDesign2
{
    __m128d a0, b1, b2;

    static BandpassDesign2 make(__m128d fc, __m128d q)
    {
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d w = preciseTan2(_mm_mul_pd(_mm_set1_pd(kPi), fc));
        const __m128d wq = _mm_div_pd(w, q);
        const __m128d ww = _mm_mul_pd(w, w);
        const __m128d norm = _mm_div_pd(one, _mm_add_pd(_mm_add_pd(one, wq), ww));
        return {_mm_mul_pd(wq, norm), _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(ww, one)), norm),
                _mm_mul_pd(_mm_add_pd(_mm_sub_pd(one, wq), ww), norm)};
    }
};
#endif

} // namespace tessmark
