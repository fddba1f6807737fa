#pragma once

#include "dsp/FastMath.h"
#include "dsp/SatOnePole.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** tanh in single precision through one exponential in double: within a float step of the library tanh
    (its error is a fraction of a float step), so loops that feed it back keep their sound to float
    rounding. About twenty double flops and one division, where the library tanh costs an expm1 call and
    a branchy reduction. */
inline float preciseTanh(float xf)
{
    const double ax = std::fabs(static_cast<double>(xf));
    // tanh(10) rounds to 1 in float; the clamp also keeps the exponent below in range.
    const double a = ax < 10.0 ? ax : 10.0;

    // e^(2a) = 2^n 2^f with n = round(2a / ln 2) and |f| <= 1/2; 2^f by its Taylor series in f ln 2 to the
    // ninth power (truncation below 1e-10).
    const double y = a * 2.8853900817779268; // 2 / ln 2
    const int n = static_cast<int>(y + 0.5);
    const double f = (y - static_cast<double>(n)) * 0.69314718055994531;
    // Estrin's scheme: the filters carry this inside their recursion, where four levels of multiply-adds
    // beat Horner's ten.
    const double f2 = f * f;
    const double f4 = f2 * f2;
    const double f8 = f4 * f4;
    const double c01 = 1.0 + f * 0.5;
    const double c23 = 1.0 / 6.0 + f * (1.0 / 24.0);
    const double c45 = 1.0 / 120.0 + f * (1.0 / 720.0);
    const double c67 = 1.0 / 5040.0 + f * (1.0 / 40320.0);
    const double p = 1.0 + f * ((c01 + f2 * c23) + f4 * (c45 + f2 * c67) + f8 * (1.0 / 362880.0));
    const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
    double scale = 0.0;
    std::memcpy(&scale, &bits, sizeof scale);
    const double large = 1.0 - 2.0 / (p * scale + 1.0);

    // Near zero the difference above cancels; the series to x^9 is exact to double there.
    const double t = a * a;
    const double small =
        a * (1.0 + t * (-1.0 / 3.0 + t * (2.0 / 15.0 + t * (-17.0 / 315.0 + t * (62.0 / 2835.0)))));

    const auto r = static_cast<float>(a < 0.0625 ? small : large);
    if (xf != xf)
        return xf;
    return std::copysign(r, xf);
}

/** preciseTanh over n floats, four at a time in two double-precision vectors: every lane the scalar's
    operations in the scalar's order, so bit for bit the same values. */
inline void preciseTanhN(const float* in, float* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d signD = _mm_set1_pd(-0.0), ten = _mm_set1_pd(10.0), one = _mm_set1_pd(1.0);
    const __m128d half = _mm_set1_pd(0.5), two = _mm_set1_pd(2.0);
    const auto k = [](double v) { return _mm_set1_pd(v); };
    const auto lanes = [&](__m128d x) // two lanes of preciseTanh before the sign and NaN handling
    {
        const __m128d ax = _mm_andnot_pd(signD, x);
        const __m128d below = _mm_cmplt_pd(ax, ten);
        const __m128d a = _mm_or_pd(_mm_and_pd(below, ax), _mm_andnot_pd(below, ten));
        const __m128d y = _mm_mul_pd(a, k(2.8853900817779268));
        const __m128i whole = _mm_cvttpd_epi32(_mm_add_pd(y, half));
        const __m128d f = _mm_mul_pd(_mm_sub_pd(y, _mm_cvtepi32_pd(whole)), k(0.69314718055994531));
        const __m128d f2 = _mm_mul_pd(f, f);
        const __m128d f4 = _mm_mul_pd(f2, f2);
        const __m128d f8 = _mm_mul_pd(f4, f4);
        const __m128d c01 = _mm_add_pd(one, _mm_mul_pd(f, half));
        const __m128d c23 = _mm_add_pd(k(1.0 / 6.0), _mm_mul_pd(f, k(1.0 / 24.0)));
        const __m128d c45 = _mm_add_pd(k(1.0 / 120.0), _mm_mul_pd(f, k(1.0 / 720.0)));
        const __m128d c67 = _mm_add_pd(k(1.0 / 5040.0), _mm_mul_pd(f, k(1.0 / 40320.0)));
        const __m128d inner = _mm_add_pd(_mm_add_pd(_mm_add_pd(c01, _mm_mul_pd(f2, c23)),
                                                    _mm_mul_pd(f4, _mm_add_pd(c45, _mm_mul_pd(f2, c67)))),
                                         _mm_mul_pd(f8, k(1.0 / 362880.0)));
        const __m128d p = _mm_add_pd(one, _mm_mul_pd(f, inner));
        // 2^whole from the exponent field: whole is never negative here.
        const __m128i n64 = _mm_unpacklo_epi32(whole, _mm_setzero_si128());
        const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_add_epi64(n64, _mm_set1_epi64x(1023)), 52));
        const __m128d large = _mm_sub_pd(one, _mm_div_pd(two, _mm_add_pd(_mm_mul_pd(p, scale), one)));
        const __m128d t = _mm_mul_pd(a, a);
        __m128d series = _mm_add_pd(
            k(2.0 / 15.0), _mm_mul_pd(t, _mm_add_pd(k(-17.0 / 315.0), _mm_mul_pd(t, k(62.0 / 2835.0)))));
        series =
            _mm_mul_pd(a, _mm_add_pd(one, _mm_mul_pd(t, _mm_add_pd(k(-1.0 / 3.0), _mm_mul_pd(t, series)))));
        const __m128d useSeries = _mm_cmplt_pd(a, k(0.0625));
        return _mm_cvtpd_ps(_mm_or_pd(_mm_and_pd(useSeries, series), _mm_andnot_pd(useSeries, large)));
    };
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        const __m128 r = _mm_movelh_ps(lanes(_mm_cvtps_pd(x)), lanes(_mm_cvtps_pd(_mm_movehl_ps(x, x))));
        // copysign(r, x), and a NaN input returned as it is.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 signed_ = _mm_or_ps(_mm_andnot_ps(sign, r), _mm_and_ps(sign, x));
        const __m128 nan = _mm_cmpunord_ps(x, x);
        _mm_storeu_ps(out + i, _mm_or_ps(_mm_and_ps(nan, x), _mm_andnot_ps(nan, signed_)));
    }
#endif
    for (; i < n; ++i)
        out[i] = preciseTanh(in[i]);
}

/** SatOnePole::process with preciseTanh: the same steps and divisions. */
inline float satOnePoleStepPrecise(SatOnePole& f, float u)
{
    return satOnePoleStepWith(f, u, [](float a) { return preciseTanh(a); });
}

} // namespace tessmark
