#pragma once

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** tan(x) in double precision for the filter designs that run every sample: one rational in x squared
    (a convergent of Lambert's continued fraction, ten levels deep), within a few ulp of the library tan
    for |x| up to 1.3 (cut-offs up to 0.41 of the rate), where the library call costs a branchy argument
    reduction. Larger arguments go to the library.

    preciseTanRatio hands the rational's numerator and denominator without dividing, for a design that
    folds the division into its own (tan x = num / den); beyond the rational's range num is the library's
    tan and den 1. preciseTan is that division. kPreciseTanRange is that range. */
constexpr double kPreciseTanRange = 1.3;

inline void preciseTanRatio(double x, double& num, double& den)
{
    if (!(std::fabs(x) <= kPreciseTanRange))
    {
        num = std::tan(x);
        den = 1.0;
        return;
    }
    const double y = x * x;
    const double y2 = y * y;
    const double y4 = y2 * y2;
    // Estrin's scheme for both polynomials.
    const double p = (1.0 - 0.14285714285714285 * y) +
                     y2 * (0.004678362573099415 - 4.9142464003145115e-05 * y) +
                     y4 * (1.5600782223220672e-07 - 7.273091945557423e-11 * y);
    const double q = (1.0 - 0.47619047619047616 * y) +
                     y2 * (0.03007518796992481 - 0.0005503955968352253 * y) +
                     y4 * (3.2761642668763414e-06 - 4.800240684067899e-09 * y);
    num = x * p;
    den = q;
}

/** tan(x) for |x| <= kShortTanRange (the caller makes sure), as num / den: a shallower convergent of the
    same continued fraction (eight levels, degrees 3 and 4 in x squared) whose own error stays below
    10^-17 there, so it lands within a few ulp of the library's like preciseTanRatio, with seven fewer
    operations. Band centres up to 0.19 of the rate, which covers every formant of the Formant network at
    22050 Hz and above. */
constexpr double kShortTanRange = 0.6;

inline void shortTanRatio(double x, double& num, double& den)
{
    const double y = x * x;
    const double y2 = y * y;
    const double p =
        (1.0 - 0.13333333333333333 * y) + y2 * (0.003418803418803419 - 1.776001776001776e-05 * y);
    const double q = (1.0 - 0.4666666666666667 * y) +
                     y2 * ((0.02564102564102564 - 0.0003108003108003108 * y) + y2 * 4.9333382666716e-07);
    num = x * p;
    den = q;
}

inline double preciseTan(double x)
{
    double num = 0.0, den = 1.0;
    preciseTanRatio(x, num, den);
    return num / den;
}

#if defined(__SSE2__)
/** preciseTanRatio in both lanes of n vectors side by side, for |x| <= kPreciseTanRange (the caller has
    made sure): each lane takes the same operations in the same order, so the same bits. The vectors go
    through each stage together, so their chains overlap instead of waiting one after another. */
template <int n> inline void preciseTanRatio2InRange(const __m128d* x, __m128d* num, __m128d* den)
{
    __m128d y[n], y2[n], y4[n];
    for (int k = 0; k < n; ++k)
        y[k] = _mm_mul_pd(x[k], x[k]);
    for (int k = 0; k < n; ++k)
        y2[k] = _mm_mul_pd(y[k], y[k]);
    for (int k = 0; k < n; ++k)
        y4[k] = _mm_mul_pd(y2[k], y2[k]);
    // c0 - c1 * y
    const auto term = [](double c0, double c1, __m128d v)
    { return _mm_sub_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), v)); };
    for (int k = 0; k < n; ++k)
    {
        const __m128d p = _mm_add_pd(
            _mm_add_pd(term(1.0, 0.14285714285714285, y[k]),
                       _mm_mul_pd(y2[k], term(0.004678362573099415, 4.9142464003145115e-05, y[k]))),
            _mm_mul_pd(y4[k], term(1.5600782223220672e-07, 7.273091945557423e-11, y[k])));
        num[k] = _mm_mul_pd(x[k], p);
    }
    for (int k = 0; k < n; ++k)
        den[k] =
            _mm_add_pd(_mm_add_pd(term(1.0, 0.47619047619047616, y[k]),
                                  _mm_mul_pd(y2[k], term(0.03007518796992481, 0.0005503955968352253, y[k]))),
                       _mm_mul_pd(y4[k], term(3.2761642668763414e-06, 4.800240684067899e-09, y[k])));
}

/** shortTanRatio in both lanes of n vectors side by side, the same operations in the same order. */
template <int n> inline void shortTanRatio2(const __m128d* x, __m128d* num, __m128d* den)
{
    __m128d y[n], y2[n];
    for (int k = 0; k < n; ++k)
        y[k] = _mm_mul_pd(x[k], x[k]);
    for (int k = 0; k < n; ++k)
        y2[k] = _mm_mul_pd(y[k], y[k]);
    const auto term = [](double c0, double c1, __m128d v)
    { return _mm_sub_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), v)); };
    for (int k = 0; k < n; ++k)
    {
        const __m128d p =
            _mm_add_pd(term(1.0, 0.13333333333333333, y[k]),
                       _mm_mul_pd(y2[k], term(0.003418803418803419, 1.776001776001776e-05, y[k])));
        num[k] = _mm_mul_pd(x[k], p);
    }
    for (int k = 0; k < n; ++k)
        den[k] =
            _mm_add_pd(term(1.0, 0.4666666666666667, y[k]),
                       _mm_mul_pd(y2[k], _mm_add_pd(term(0.02564102564102564, 0.0003108003108003108, y[k]),
                                                    _mm_mul_pd(y2[k], _mm_set1_pd(4.9333382666716e-07)))));
}

/** After preciseTanRatio2InRange for any x: the lanes beyond the rational's range go to the library. */
inline void preciseTanRatio2Beyond(__m128d x, __m128d& num, __m128d& den)
{
    // |x| <= kPreciseTanRange in both lanes (false for NaN, as in the scalar), or the library.
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    const int inRange = _mm_movemask_pd(_mm_cmple_pd(magnitude, _mm_set1_pd(kPreciseTanRange)));
    if (inRange != 3)
    {
        alignas(16) double lanes[2], nums[2], dens[2];
        _mm_store_pd(lanes, x);
        _mm_store_pd(nums, num);
        _mm_store_pd(dens, den);
        for (int k = 0; k < 2; ++k)
            if ((inRange & (1 << k)) == 0)
                preciseTanRatio(lanes[k], nums[k], dens[k]);
        num = _mm_load_pd(nums);
        den = _mm_load_pd(dens);
    }
}

/** preciseTanRatio in both lanes, any x. */
inline void preciseTanRatio2(__m128d x, __m128d& num, __m128d& den)
{
    preciseTanRatio2InRange<1>(&x, &num, &den);
    preciseTanRatio2Beyond(x, num, den);
}
#endif

} // namespace tessmark
