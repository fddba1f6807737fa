#pragma once

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** 2^y for float y, rounded once from a double-precision value: the float nearest the true power except
    where the power lies within about 2^-50 of the midpoint between two floats (about one argument in 2^26),
    four at a time without a library call. The library's powf(2, y) is not rounded that way everywhere: on
    this platform it differs by one float step for about one argument in 20000 in [-2, 2] (a pitch
    shifter's speed, which the shifters add to a position far coarser than that step, almost never sees
    it). Valid for |y| <= 64. */
namespace exp2rounded
{
/** Taylor coefficients of 2^f = e^(f ln 2), f^0 first: over |f| <= 1/2 the series cut after f^13 is off by
    under 1e-17, well below the double rounding of the evaluation. */
constexpr int kDegree = 13;
struct Coefficients
{
    double c[kDegree + 1];
};
constexpr Coefficients makeCoefficients()
{
    Coefficients k{};
    double term = 1.0;
    for (int n = 0; n <= kDegree; ++n)
    {
        k.c[n] = term;
        term = term * 0.693147180559945309417232121458176568 / static_cast<double>(n + 1);
    }
    return k;
}
constexpr Coefficients kCoefficients = makeCoefficients();

/** 2^f for |f| <= 1/2 in double precision (Horner). */
inline double kernel(double f)
{
    double p = kCoefficients.c[kDegree];
    for (int n = kDegree - 1; n >= 0; --n)
        p = p * f + kCoefficients.c[n];
    return p;
}

#if defined(__SSE2__)
/** 2^y for two doubles with |y| <= 64: the nearest integer k splits off as the exponent field. */
inline __m128d exp2Pair(__m128d y)
{
    const __m128i k = _mm_cvtpd_epi32(y); // round to nearest (the default mode)
    const __m128d f = _mm_sub_pd(y, _mm_cvtepi32_pd(k));
    __m128d p = _mm_set1_pd(kCoefficients.c[kDegree]);
    for (int n = kDegree - 1; n >= 0; --n)
        p = _mm_add_pd(_mm_mul_pd(p, f), _mm_set1_pd(kCoefficients.c[n]));
    const __m128i biased = _mm_unpacklo_epi32(_mm_add_epi32(k, _mm_set1_epi32(1023)), _mm_setzero_si128());
    return _mm_mul_pd(p, _mm_castsi128_pd(_mm_slli_epi64(biased, 52)));
}
#endif
} // namespace exp2rounded

/** 2^y rounded once to float (see exp2rounded). */
inline float exp2Rounded(float y)
{
    const auto d = static_cast<double>(y);
    const double k = std::nearbyint(d);
    return static_cast<float>(std::ldexp(exp2rounded::kernel(d - k), static_cast<int>(k)));
}

#if defined(__SSE2__)
/** exp2Rounded on four floats. */
inline __m128 exp2Rounded4(__m128 y)
{
    const __m128 lo = _mm_cvtpd_ps(exp2rounded::exp2Pair(_mm_cvtps_pd(y)));
    const __m128 hi = _mm_cvtpd_ps(exp2rounded::exp2Pair(_mm_cvtps_pd(_mm_movehl_ps(y, y))));
    return _mm_movelh_ps(lo, hi);
}
#endif

/** exp2Rounded over n floats (in may be out), four at a time. */
inline void exp2RoundedN(const float* in, float* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, exp2Rounded4(_mm_loadu_ps(in + i)));
#endif
    for (; i < n; ++i)
        out[i] = exp2Rounded(in[i]);
}

} // namespace tessmark
