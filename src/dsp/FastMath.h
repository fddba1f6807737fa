#pragma once

#include "dsp/SatOnePole.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>

namespace tessmark
{

/** tanh in single precision from one odd/even rational: about 4e-7 relative error everywhere, a few
    float steps, where the library tanh costs an expm1 call. Branch-free apart from the selects, so loops
    over it vectorise. */
namespace fasttanh
{
// Beyond this the rational is flat to float precision; inputs are clamped to it.
constexpr float kClamp = 7.90531110763549805f;
// Below this tanh(x) rounds to x.
constexpr float kTiny = 0.0004f;

// The rational's coefficients: numerator over x and denominator, both in x squared, lowest power first.
constexpr float kNum[7] = {4.89352455891786e-03f, 6.37261928875436e-04f,  1.48572235717979e-05f,
                           5.12229709037114e-08f, -8.60467152213735e-11f, 2.00018790482477e-13f,
                           -2.76076847742355e-16f};
constexpr float kDen[4] = {4.89352518554385e-03f, 2.26843463243900e-03f, 1.18534705686654e-04f,
                           1.19825839466702e-06f};

/** Numerator over x, in x squared. Estrin's scheme: the filters below carry it inside their recursion,
    where three dependent multiply-add levels beat Horner's six. */
inline float numerator(float x2)
{
    const float x4 = x2 * x2;
    const float lo = kNum[0] + kNum[1] * x2;
    const float mid = kNum[2] + kNum[3] * x2;
    const float hi = kNum[4] + kNum[5] * x2;
    const float top = kNum[6] * x4;
    return lo + x4 * (mid + x4 * (hi + top));
}

/** The same numerator with one multiply-add level less, for the filter step that waits on it: the two
    halves of the polynomial meet only at the end. Rounds differently from numerator() in the last place. */
inline float numeratorForRecursion(float x2)
{
    const float x4 = x2 * x2;
    const float x8 = x4 * x4;
    const float lo = kNum[0] + kNum[1] * x2;
    const float mid = kNum[2] + kNum[3] * x2;
    const float hi = kNum[4] + kNum[5] * x2;
    const float top = kNum[6] * x4;
    return (lo + x4 * mid) + x8 * (hi + top);
}

/** Denominator in x squared. */
inline float denominator(float x2)
{
    const float x4 = x2 * x2;
    return (kDen[0] + kDen[1] * x2) + x4 * (kDen[2] + kDen[3] * x2);
}

#if defined(__SSE2__)
/** denominator() on four lanes, given x squared and its square: the same operations in the same order. */
inline __m128 denominator4(__m128 x2, __m128 x4)
{
    const auto k = [](float v) { return _mm_set1_ps(v); };
    return _mm_add_ps(_mm_add_ps(k(kDen[0]), _mm_mul_ps(k(kDen[1]), x2)),
                      _mm_mul_ps(x4, _mm_add_ps(k(kDen[2]), _mm_mul_ps(k(kDen[3]), x2))));
}
#endif
} // namespace fasttanh

/** tanh(x): seven multiply-adds, four more and one division. NaN passes through. */
inline float fastTanh(float x)
{
    const float xc =
        x > fasttanh::kClamp ? fasttanh::kClamp : (x < -fasttanh::kClamp ? -fasttanh::kClamp : x);
    const float x2 = xc * xc;
    const float t = xc * fasttanh::numerator(x2) / fasttanh::denominator(x2);
    return std::fabs(x) < fasttanh::kTiny ? x : t;
}

#if defined(__SSE2__)
/** fastTanh on the four lanes of a vector, bit for bit the scalar one (the same operations in the same
    order). */
inline __m128 fastTanh4(__m128 x)
{
    const __m128 c = _mm_set1_ps(fasttanh::kClamp), negC = _mm_set1_ps(-fasttanh::kClamp);
    const __m128 above = _mm_cmpgt_ps(x, c), below = _mm_cmplt_ps(x, negC);
    const __m128 xc =
        _mm_or_ps(_mm_and_ps(above, c),
                  _mm_andnot_ps(above, _mm_or_ps(_mm_and_ps(below, negC), _mm_andnot_ps(below, x))));
    const __m128 x2 = _mm_mul_ps(xc, xc);
    const __m128 x4 = _mm_mul_ps(x2, x2);
    const auto k = [](float v) { return _mm_set1_ps(v); };
    using fasttanh::kNum;
    const __m128 lo = _mm_add_ps(k(kNum[0]), _mm_mul_ps(k(kNum[1]), x2));
    const __m128 mid = _mm_add_ps(k(kNum[2]), _mm_mul_ps(k(kNum[3]), x2));
    const __m128 hi = _mm_add_ps(k(kNum[4]), _mm_mul_ps(k(kNum[5]), x2));
    const __m128 top = _mm_mul_ps(k(kNum[6]), x4);
    const __m128 num = _mm_add_ps(lo, _mm_mul_ps(x4, _mm_add_ps(mid, _mm_mul_ps(x4, _mm_add_ps(hi, top)))));
    const __m128 den = fasttanh::denominator4(x2, x4);
    const __m128 t = _mm_div_ps(_mm_mul_ps(xc, num), den);
    const __m128 absX = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const __m128 tiny = _mm_cmplt_ps(absX, k(fasttanh::kTiny));
    return _mm_or_ps(_mm_and_ps(tiny, x), _mm_andnot_ps(tiny, t));
}
#endif

/** fastTanh on four floats at once. */
inline void fastTanh4(const float* in, float* out)
{
#if defined(__SSE2__)
    _mm_storeu_ps(out, fastTanh4(_mm_loadu_ps(in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = fastTanh(in[i]);
#endif
}

/** fastTanh over n floats (in may be out), four at a time. */
inline void fastTanhN(const float* in, float* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        fastTanh4(in + i, out + i);
    for (; i < n; ++i)
        out[i] = fastTanh(in[i]);
}

/** SatOnePole::process with the rational tanh and one division instead of a tanh and two: tanh(A)/A comes
    straight from the rational in A squared (beyond the clamp it is tanh(c) c / |A|, as the clamped tanh
    over A), and y = v / (k g + 1) is folded into one quotient. Matches the plain step to float rounding. */
inline float satOnePoleStep(SatOnePole& f, float u)
{
    const float v = u * f.g + f.s;
    const float A = v * f.G;
    const float absA = std::fabs(A);
    const bool beyond = absA > fasttanh::kClamp;
    const float ac = std::min(absA, fasttanh::kClamp);
    const float a2 = ac * ac;
    const float num = fasttanh::numeratorForRecursion(a2);
    // Beyond the clamp the numerator's factor rides on g, off the numerator's path.
    const float gs = beyond ? f.g * fasttanh::kClamp : f.g;
    const float den = fasttanh::denominator(a2) * (beyond ? absA : 1.0f);
    // k = num / den; y = v / (k g + 1) = v den / (num g + den).
    const float y = v * den / (num * gs + den);
    f.s = 2.0f * y - f.s;
    return y;
}

/** The classic fdlibm single-precision tanh and expm1, which this platform's library also uses: inlined,
    four independent calls overlap instead of queueing behind a library call each. Only used when the
    start-up check below finds it agrees bit for bit with std::tanh, so the sound never depends on it. */
namespace inlinetanh
{
/** k scaled into the exponent field; shifted as unsigned because k may be negative. */
inline int32_t exponentStep(int32_t k)
{
    return static_cast<int32_t>(static_cast<uint32_t>(k) << 23);
}

inline int32_t bitsOf(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    return i;
}

inline float fromBits(int32_t i)
{
    float x;
    std::memcpy(&x, &i, sizeof x);
    return x;
}

/** expm1 for finite x with |x| below 88.7 (larger arguments go to the library). */
inline float expm1(float x)
{
    constexpr float one = 1.0f, ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f,
                    invLn2 = 1.4426950216e+00f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f,
                    q4 = 4.0082177293e-06f, q5 = -2.0109921195e-07f;
    float y, hi, lo, c = 0.0f, t, e;
    int32_t k;
    auto hx = static_cast<uint32_t>(bitsOf(x));
    const uint32_t negative = hx & 0x80000000u;
    hx &= 0x7fffffffu;
    if (hx >= 0x4195b844u) // |x| >= 27 ln2
    {
        if (hx >= 0x42b17218u)
            return std::expm1(x);
        if (negative != 0)
            return 1.0e-30f - one;
    }
    if (hx > 0x3eb17218u) // |x| > ln2 / 2: reduce by k ln2
    {
        if (hx < 0x3f851592u)
        {
            if (negative == 0)
            {
                hi = x - ln2Hi;
                lo = ln2Lo;
                k = 1;
            }
            else
            {
                hi = x + ln2Hi;
                lo = -ln2Lo;
                k = -1;
            }
        }
        else
        {
            k = static_cast<int32_t>(invLn2 * x + (negative == 0 ? 0.5f : -0.5f));
            t = static_cast<float>(k);
            hi = x - t * ln2Hi;
            lo = t * ln2Lo;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    }
    else if (hx < 0x33000000u)
    {
        return x;
    }
    else
    {
        k = 0;
    }

    const float hfx = 0.5f * x;
    const float hxs = x * hfx;
    const float r1 = one + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    t = 3.0f - r1 * hfx;
    e = hxs * ((r1 - t) / (6.0f - x * t));
    if (k == 0)
        return x - (x * e - hxs);
    e = (x * (e - c) - c);
    e -= hxs;
    if (k == -1)
        return 0.5f * (x - e) - 0.5f;
    if (k == 1)
    {
        if (x < -0.25f)
            return -2.0f * (e - (x + 0.5f));
        return one + 2.0f * (x - e);
    }
    if (k <= -2 || k > 56)
    {
        y = one - (e - x);
        y = fromBits(bitsOf(y) + exponentStep(k));
        return y - one;
    }
    if (k < 23)
    {
        t = fromBits(0x3f800000 - (0x1000000 >> k));
        y = t - (e - x);
        y = fromBits(bitsOf(y) + exponentStep(k));
    }
    else
    {
        t = fromBits((0x7f - k) << 23);
        y = x - (e + t);
        y += one;
        y = fromBits(bitsOf(y) + exponentStep(k));
    }
    return y;
}

inline float tanh(float x)
{
    const int32_t jx = bitsOf(x);
    const int32_t ix = jx & 0x7fffffff;
    if (ix >= 0x7f800000) // inf or NaN
        return std::tanh(x);
    float z;
    if (ix < 0x41b00000) // |x| < 22
    {
        if (ix == 0)
            return x;
        if (ix < 0x24000000) // |x| < 2^-55
            return x * (1.0f + x);
        if (ix >= 0x3f800000)
        {
            const float t = inlinetanh::expm1(2.0f * std::fabs(x));
            z = 1.0f - 2.0f / (t + 2.0f);
        }
        else
        {
            const float t = inlinetanh::expm1(-2.0f * std::fabs(x));
            z = -t / (t + 2.0f);
        }
    }
    else
    {
        z = 1.0f - 1.0e-30f;
    }
    return jx >= 0 ? z : -z;
}

/** Compares with std::tanh over a dense sweep of [-12, 12], the small-argument branches and 22 up; a
    library with another algorithm disagrees on a large share of these. Runs once, at start-up (about
    200 000 tanh, a few milliseconds). */
inline bool agreesWithLibrary()
{
    for (int i = -24000; i <= 24000; ++i)
    {
        const float x = static_cast<float>(i) * 5.0e-4f;
        const float probes[4] = {x, x * 1.0e-3f, x * 1.0e-7f, x * 4.0f};
        for (const float v : probes)
        {
            const float a = inlinetanh::tanh(v);
            const float b = std::tanh(v);
            if (std::memcmp(&a, &b, sizeof a) != 0)
                return false;
        }
    }
    return true;
}

inline const bool kAgrees = agreesWithLibrary();
} // namespace inlinetanh

/** Exactly std::tanh(x): inlined where the library is the fdlibm one, the library call otherwise. */
inline float libraryTanh(float x)
{
    return inlinetanh::kAgrees ? inlinetanh::tanh(x) : std::tanh(x);
}

/** SatOnePole::process(u) step for step and division for division, with the given tanh inside the
    recursion. */
template <typename Tanh> inline float satOnePoleStepWith(SatOnePole& f, float u, Tanh tanh)
{
    const float v = u * f.g + f.s;
    const float A = v / (f.g + 1.0f);
    const float k = A == 0.0f ? 1.0f : tanh(A) / A;
    const float y = v / (k * f.g + 1.0f);
    f.s = 2.0f * y - f.s;
    return y;
}

/** Exactly SatOnePole::process(u), with libraryTanh. */
inline float satOnePoleLibraryStep(SatOnePole& f, float u)
{
    return satOnePoleStepWith(f, u, [](float a) { return libraryTanh(a); });
}

/** SatOnePole::process(u) with the rational tanh inside the recursion only. */
inline float satOnePoleRationalStep(SatOnePole& f, float u)
{
    return satOnePoleStepWith(f, u, [](float a) { return fastTanh(a); });
}

#if defined(__SSE2__)
namespace inlinetanh4
{
/** Lanes of a where the mask is set, of b elsewhere. */
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
/** Adds k (already shifted to the exponent field) to y's exponent. */
inline __m128 addExp(__m128 y, __m128i k23)
{
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(y), k23));
}
/** The reduced-argument kernel of the expm1 both four-lane tanh share, for V vectors at once: r and its
    correction c after the reduction by k ln 2; gives expm1 for k = 0 and the term e the other k build on.
    Each step runs over all V vectors before the next, so that their independent chains sit side by side
    in the instruction stream, where the out-of-order window can overlap them.
    The first Unreduced vectors are the expm1 of -2|x| for the given tanh arguments x, taking no
    reduction: r r / 2 is then 2 x^2 and the polynomial's first product 2 q5 times x^2, both to the bit
    (the factors of two are exact, and the lanes where x^2 could be subnormal take other branches), which
    starts the polynomial two multiplies sooner on chains that wait on it. */
template <int V, int Unreduced = 0>
inline void expm1KernelN(const __m128* r, const __m128* c, __m128* resK0, __m128* e,
                         const __m128* x = nullptr)
{
    constexpr float q5 = -2.0109921195e-07f;
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    __m128 hfx[V], hxs[V], r1[V], t[V];
    for (int v = 0; v < Unreduced; ++v)
    {
        const __m128 x2 = _mm_mul_ps(x[v], x[v]);
        hxs[v] = _mm_add_ps(x2, x2);
        r1[v] = _mm_mul_ps(x2, _mm_set1_ps(2.0f * q5));
    }
    for (int v = 0; v < V; ++v)
        hfx[v] = _mm_mul_ps(half, r[v]);
    for (int v = Unreduced; v < V; ++v)
        hxs[v] = _mm_mul_ps(r[v], hfx[v]);
    for (int v = Unreduced; v < V; ++v)
        r1[v] = _mm_mul_ps(hxs[v], _mm_set1_ps(q5));
    for (int v = 0; v < V; ++v)
        r1[v] = _mm_mul_ps(hxs[v], _mm_add_ps(_mm_set1_ps(4.0082177293e-06f), r1[v]));
    for (int v = 0; v < V; ++v)
        r1[v] = _mm_mul_ps(hxs[v], _mm_add_ps(_mm_set1_ps(-7.9365076090e-05f), r1[v]));
    for (int v = 0; v < V; ++v)
        r1[v] = _mm_mul_ps(hxs[v], _mm_add_ps(_mm_set1_ps(1.5873016091e-03f), r1[v]));
    for (int v = 0; v < V; ++v)
        r1[v] = _mm_add_ps(one, _mm_mul_ps(hxs[v], _mm_add_ps(_mm_set1_ps(-3.3333335072e-02f), r1[v])));
    for (int v = 0; v < V; ++v)
        t[v] = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(r1[v], hfx[v]));
    for (int v = 0; v < V; ++v)
        e[v] = _mm_mul_ps(hxs[v], _mm_div_ps(_mm_sub_ps(r1[v], t[v]),
                                             _mm_sub_ps(_mm_set1_ps(6.0f), _mm_mul_ps(r[v], t[v]))));
    for (int v = 0; v < V; ++v)
        resK0[v] = _mm_sub_ps(r[v], _mm_sub_ps(_mm_mul_ps(r[v], e[v]), hxs[v]));
    for (int v = 0; v < V; ++v)
        e[v] = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(r[v], _mm_sub_ps(e[v], c[v])), c[v]), hxs[v]);
}

inline void expm1Kernel(__m128 r, __m128 c, __m128& resK0, __m128& e)
{
    expm1KernelN<1>(&r, &c, &resK0, &e);
}

/** The argument reduced by k ln 2 (hi - lo, with its correction; the argument itself in lanes that take
    no reduction) through the kernel: r, expm1 for k = 0 and for k = -1, and the term e the other k build
    on. */
inline void reducedKernel(__m128 arg, __m128i reduce, __m128 hi, __m128 lo, __m128& r, __m128& resK0,
                          __m128& resKm1, __m128& e)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 reduced = _mm_sub_ps(hi, lo);
    r = select(_mm_castsi128_ps(reduce), reduced, arg);
    const __m128 c =
        select(_mm_castsi128_ps(reduce), _mm_sub_ps(_mm_sub_ps(hi, reduced), lo), _mm_setzero_ps());
    expm1Kernel(r, c, resK0, e);
    resKm1 = _mm_sub_ps(_mm_mul_ps(half, _mm_sub_ps(r, e)), half);
}

/** tanh's magnitude z with x's sign; below 2^-55 x (1 + x), and zero keeps its sign. */
inline __m128 withSign(__m128 z, __m128 x, __m128i absBits)
{
    z = _mm_or_ps(z, _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)))));
    const __m128 tinyX = _mm_castsi128_ps(_mm_cmplt_epi32(absBits, _mm_set1_epi32(0x24000000)));
    z = select(tinyX, _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(1.0f), x)), z);
    const __m128 zeroX = _mm_castsi128_ps(_mm_cmpeq_epi32(absBits, _mm_setzero_si128()));
    return select(zeroX, x, z);
}

/** tanh of V vectors of four floats all below 1 in magnitude, the usual case in a reverb: expm1 of -2|x|
    only needs its branches for k = 0, -1 and -2 or -3, and the tanh its small-argument form. Step by step
    over all V vectors, as the kernel. The first Unreduced vectors must have every lane small enough that
    expm1 takes no reduction (k = 0, |x| up to about 0.173): they skip the reduction's steps, which
    shortens the chain of dependent steps through them by about a fifth, for the same values.
    The first Ratios vectors give tanh(x) / x instead (1 where x is 0), bit for bit the ratio of the
    library's tanh to x that a saturating one-pole's step takes (satOnePoleStepWith): the magnitude's
    quotient by |x| is the same quotient (signs cancel), and below 2^-26 the library's tanh is x itself,
    so the sign, the tiny forms and the zero need no steps between the two divisions. With NearOnly every
    lane is below about 0.52 (expm1's k is 0 or -1): the reduction is the single subtraction of ln 2
    from -2|x| (exact), without the general k's conversions ahead of it. */
template <int V, int Unreduced = 0, int Ratios = 0, bool NearOnly = false>
inline void tanh4SmallN(const __m128* x, const __m128i* absBits, __m128* out)
{
    static_assert(Ratios >= 0 && Ratios <= V && Unreduced >= 0 && Unreduced <= V);
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 ln2Hi = _mm_set1_ps(6.9313812256e-01f), ln2Lo = _mm_set1_ps(9.0580006145e-06f);
    __m128 arg[V], hi[V], lo[V];
    __m128i reduce[V], nearOne[V], tinyArg[V], k[V];
    for (int v = 0; v < V; ++v)
        arg[v] = _mm_sub_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(2.0f), _mm_castsi128_ps(absBits[v])));
    for (int v = 0; v < V; ++v)
    {
        const __m128i hx = _mm_and_si128(_mm_castps_si128(arg[v]), _mm_set1_epi32(0x7fffffff));
        reduce[v] = _mm_cmpgt_epi32(hx, _mm_set1_epi32(0x3eb17218));
        nearOne[v] = _mm_andnot_si128(_mm_cmpgt_epi32(hx, _mm_set1_epi32(0x3f851591)), reduce[v]);
        tinyArg[v] = _mm_cmplt_epi32(hx, _mm_set1_epi32(0x33000000));
    }
    if constexpr (NearOnly)
    {
        // k = -1 wherever there is a reduction: hi = -2|x| + ln 2 (hi) is ln2Hi - (|x| + |x|) to the bit,
        // straight from |x|.
        for (int v = Unreduced; v < V; ++v)
        {
            const __m128 ax = _mm_castsi128_ps(absBits[v]);
            k[v] = reduce[v];
            hi[v] = _mm_sub_ps(ln2Hi, _mm_add_ps(ax, ax));
            lo[v] = _mm_sub_ps(_mm_setzero_ps(), ln2Lo);
        }
    }
    else
    {
        for (int v = Unreduced; v < V; ++v)
        {
            const __m128i kGeneral =
                _mm_cvttps_epi32(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.4426950216e+00f), arg[v]), half));
            k[v] = _mm_and_si128(_mm_or_si128(_mm_and_si128(nearOne[v], _mm_set1_epi32(-1)),
                                              _mm_andnot_si128(nearOne[v], kGeneral)),
                                 reduce[v]);
        }
        for (int v = Unreduced; v < V; ++v)
        {
            const __m128 kf = _mm_cvtepi32_ps(k[v]);
            const __m128 near = _mm_castsi128_ps(nearOne[v]);
            hi[v] = select(near, _mm_add_ps(arg[v], ln2Hi), _mm_sub_ps(arg[v], _mm_mul_ps(kf, ln2Hi)));
            lo[v] = select(near, _mm_sub_ps(_mm_setzero_ps(), ln2Lo), _mm_mul_ps(kf, ln2Lo));
        }
    }
    __m128 r[V], c[V], resK0[V], e[V];
    for (int v = 0; v < Unreduced; ++v)
    {
        r[v] = arg[v];
        c[v] = _mm_setzero_ps();
    }
    for (int v = Unreduced; v < V; ++v)
    {
        const __m128 reduced = _mm_sub_ps(hi[v], lo[v]);
        const __m128 mask = _mm_castsi128_ps(reduce[v]);
        r[v] = select(mask, reduced, arg[v]);
        c[v] = select(mask, _mm_sub_ps(_mm_sub_ps(hi[v], reduced), lo[v]), _mm_setzero_ps());
    }
    expm1KernelN<V, Unreduced>(r, c, resK0, e, x);
    for (int v = 0; v < V; ++v)
    {
        __m128 em1 = resK0[v];
        if (v >= Unreduced)
        {
            const __m128 resKm1 = _mm_sub_ps(_mm_mul_ps(half, _mm_sub_ps(r[v], e[v])), half);
            if constexpr (NearOnly)
                em1 = select(_mm_castsi128_ps(reduce[v]), resKm1, em1);
            else
            {
                const __m128 resFar = _mm_sub_ps(
                    addExp(_mm_sub_ps(one, _mm_sub_ps(e[v], r[v])), _mm_slli_epi32(k[v], 23)), one);
                em1 = select(_mm_castsi128_ps(_mm_cmpeq_epi32(k[v], _mm_set1_epi32(-1))), resKm1, resFar);
                em1 = select(_mm_castsi128_ps(_mm_cmpeq_epi32(k[v], _mm_setzero_si128())), resK0[v], em1);
            }
        }
        if (v < Ratios)
        {
            // |tanh| over |x|; where expm1 would have returned its argument, tanh is x and the ratio 1.
            const __m128 z =
                _mm_div_ps(_mm_sub_ps(_mm_setzero_ps(), em1), _mm_add_ps(em1, _mm_set1_ps(2.0f)));
            out[v] = select(_mm_castsi128_ps(tinyArg[v]), one, _mm_div_ps(z, _mm_castsi128_ps(absBits[v])));
        }
        else
        {
            em1 = select(_mm_castsi128_ps(tinyArg[v]), arg[v], em1);
            out[v] =
                withSign(_mm_div_ps(_mm_sub_ps(_mm_setzero_ps(), em1), _mm_add_ps(em1, _mm_set1_ps(2.0f))),
                         x[v], absBits[v]);
        }
    }
}

inline __m128 tanh4Small(__m128 x, __m128i absBits)
{
    __m128 y;
    tanh4SmallN<1>(&x, &absBits, &y);
    return y;
}

/** tanh of four floats, each bit for bit inlinetanh::tanh: every branch is computed and each lane
    picks its own. Returns false, leaving out alone, when a lane is infinite or NaN. */
inline bool tanh4(__m128 x, __m128& out)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i absBits = _mm_and_si128(bits, _mm_set1_epi32(0x7fffffff));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(absBits, _mm_set1_epi32(0x3f7fffff))) == 0)
    {
        out = tanh4Small(x, absBits);
        return true;
    }
    const __m128i special = _mm_cmpgt_epi32(absBits, _mm_set1_epi32(0x7f7fffff));
    if (_mm_movemask_epi8(special) != 0)
        return false;
    const __m128 ax = _mm_castsi128_ps(absBits);
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f);
    const __m128 big = _mm_castsi128_ps(_mm_cmpgt_epi32(absBits, _mm_set1_epi32(0x3f7fffff))); // |x| >= 1
    // expm1 argument: 2|x| from 1 up, -2|x| below.
    const __m128 twoAx = _mm_mul_ps(two, ax);
    const __m128 arg = select(big, twoAx, _mm_sub_ps(_mm_setzero_ps(), twoAx));
    // -(2|x|) is what the scalar code computes as -2.0f * |x|: the same value, sign flipped exactly.
    const __m128i hx = _mm_and_si128(_mm_castps_si128(arg), _mm_set1_epi32(0x7fffffff));
    const __m128i argNeg = _mm_srai_epi32(_mm_castps_si128(arg), 31); // all ones when negative
    const __m128i reduce = _mm_cmpgt_epi32(hx, _mm_set1_epi32(0x3eb17218));
    const __m128i nearOne = _mm_andnot_si128(_mm_cmpgt_epi32(hx, _mm_set1_epi32(0x3f851591)), reduce);
    const __m128i tinyArg = _mm_cmplt_epi32(hx, _mm_set1_epi32(0x33000000));
    const __m128 ln2Hi = _mm_set1_ps(6.9313812256e-01f), ln2Lo = _mm_set1_ps(9.0580006145e-06f);
    const __m128 halfSigned = _mm_castsi128_ps(_mm_or_si128(
        _mm_castps_si128(half), _mm_and_si128(argNeg, _mm_set1_epi32(static_cast<int>(0x80000000u)))));
    __m128i kGeneral =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.4426950216e+00f), arg), halfSigned));
    const __m128i kNear = _mm_or_si128(_mm_andnot_si128(argNeg, _mm_set1_epi32(1)), argNeg); // 1 or -1
    __m128i k = _mm_or_si128(_mm_and_si128(nearOne, kNear), _mm_andnot_si128(nearOne, kGeneral));
    k = _mm_and_si128(k, reduce); // 0 without reduction
    const __m128 kf = _mm_cvtepi32_ps(k);
    // Near one the scalar code adds or subtracts the constants; the general form gives the same values
    // for k = +-1 (k ln2Hi is exact), so one form covers both.
    const __m128 hiN = select(_mm_castsi128_ps(argNeg), _mm_add_ps(arg, ln2Hi), _mm_sub_ps(arg, ln2Hi));
    const __m128 loN = select(_mm_castsi128_ps(argNeg), _mm_sub_ps(_mm_setzero_ps(), ln2Lo), ln2Lo);
    const __m128 hiG = _mm_sub_ps(arg, _mm_mul_ps(kf, ln2Hi));
    const __m128 loG = _mm_mul_ps(kf, ln2Lo);
    const __m128 hi = select(_mm_castsi128_ps(nearOne), hiN, hiG);
    const __m128 lo = select(_mm_castsi128_ps(nearOne), loN, loG);
    __m128 r, resK0, resKm1, e;
    reducedKernel(arg, reduce, hi, lo, r, resK0, resKm1, e);
    const __m128i k23 = _mm_slli_epi32(k, 23);
    const __m128 resFar = _mm_sub_ps(addExp(_mm_sub_ps(one, _mm_sub_ps(e, r)), k23), one);
    const __m128i twoPowMinusK = _mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(0x7f), k), 23);
    const __m128 resMid =
        addExp(_mm_sub_ps(_mm_sub_ps(one, _mm_castsi128_ps(twoPowMinusK)), _mm_sub_ps(e, r)), k23);
    const __m128 resHigh =
        addExp(_mm_add_ps(_mm_sub_ps(r, _mm_add_ps(e, _mm_castsi128_ps(twoPowMinusK))), one), k23);

    const __m128i isK0 = _mm_cmpeq_epi32(k, _mm_setzero_si128());
    const __m128i isKm1 = _mm_cmpeq_epi32(k, _mm_set1_epi32(-1));
    const __m128i isFar =
        _mm_or_si128(_mm_cmplt_epi32(k, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(k, _mm_set1_epi32(56)));
    const __m128i isMid = _mm_cmplt_epi32(k, _mm_set1_epi32(23));
    __m128 em1 = select(_mm_castsi128_ps(isMid), resMid, resHigh);
    em1 = select(_mm_castsi128_ps(isFar), resFar, em1);
    em1 = select(_mm_castsi128_ps(isKm1), resKm1, em1);
    em1 = select(_mm_castsi128_ps(isK0), resK0, em1);
    em1 = select(_mm_castsi128_ps(tinyArg), arg, em1);

    // tanh from expm1.
    const __m128 zBig = _mm_sub_ps(one, _mm_div_ps(two, _mm_add_ps(em1, two)));
    const __m128 zSmall = _mm_div_ps(_mm_sub_ps(_mm_setzero_ps(), em1), _mm_add_ps(em1, two));
    __m128 z = select(big, zBig, zSmall);
    z = select(_mm_castsi128_ps(_mm_cmpgt_epi32(absBits, _mm_set1_epi32(0x41afffff))),
               _mm_set1_ps(1.0f - 1.0e-30f), z);
    out = withSign(z, x, absBits);
    return true;
}
} // namespace inlinetanh4
#endif

#if defined(__SSE2__)
/** libraryTanh on the four lanes of a vector: one pass of SSE2 where the inlined tanh is in use. */
inline __m128 libraryTanh4(__m128 x)
{
    __m128 y;
    if (inlinetanh::kAgrees && inlinetanh4::tanh4(x, y))
        return y;
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v)
        e = libraryTanh(e);
    return _mm_load_ps(v);
}
#endif

/** libraryTanh on four floats. */
inline void libraryTanh4(const float* in, float* out)
{
#if defined(__SSE2__)
    _mm_storeu_ps(out, libraryTanh4(_mm_loadu_ps(in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = libraryTanh(in[i]);
#endif
}

#if defined(__SSE2__)
/** Vectors of libraryTanh processed together per batch step (see tanh4SmallN): eight take about 40 %
    less time per value than one on the machines measured. */
constexpr int kTanhBatchVectors = 8;

/** libraryTanh on V vectors: where every lane is below 1 in magnitude, they go through the small path side
    by side; otherwise one by one. The first Chained vectors are the ones a recursion waits on: when all
    their lanes are small enough to need no reduction (the usual case at moderate levels), they skip it;
    with RidersSmall, so do the others when theirs are too. */
template <int V, int Chained = 0, bool RidersSmall = false>
inline void libraryTanhVectors(const __m128* x, __m128* y)
{
    static_assert(Chained >= 0 && Chained <= V);
    __m128i absBits[V];
    int large = 0;
    for (int v = 0; v < V; ++v)
    {
        absBits[v] = _mm_and_si128(_mm_castps_si128(x[v]), _mm_set1_epi32(0x7fffffff));
        large |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], _mm_set1_epi32(0x3f7fffff)));
    }
    if (inlinetanh::kAgrees && large == 0)
    {
        if constexpr (Chained > 0)
        {
            // expm1 reduces 2|x| above 0x3eb17218 (about 0.5 ln 2); doubling a float below 1 only adds one
            // to its exponent, so |x| is compared with that bound's half.
            int reduce = 0;
            for (int v = 0; v < Chained; ++v)
                reduce |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], _mm_set1_epi32(0x3e317218)));
            if (reduce == 0)
            {
                // Where the others are usually as small, skipping it for them too leaves fewer steps to
                // run; where they are often large, the branch would miss too often to pay.
                int rest = RidersSmall ? 0 : 1;
                for (int v = Chained; v < V && RidersSmall; ++v)
                    rest |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], _mm_set1_epi32(0x3e317218)));
                if (rest == 0)
                    inlinetanh4::tanh4SmallN<V, V>(x, absBits, y);
                else
                    inlinetanh4::tanh4SmallN<V, Chained>(x, absBits, y);
                return;
            }
        }
        inlinetanh4::tanh4SmallN<V>(x, absBits, y);
        return;
    }
    for (int v = 0; v < V; ++v)
        y[v] = libraryTanh4(x[v]);
}

/** libraryTanh on 4 V floats (in may be out). */
template <int V> inline void libraryTanhBatch(const float* in, float* out)
{
    __m128 x[V], y[V];
    for (int v = 0; v < V; ++v)
        x[v] = _mm_loadu_ps(in + 4 * v);
    libraryTanhVectors<V>(x, y);
    for (int v = 0; v < V; ++v)
        _mm_storeu_ps(out + 4 * v, y[v]);
}
#endif

/** libraryTanh over n samples, in batches of vectors. */
inline void libraryTanhN(const float* in, float* out, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 * kTanhBatchVectors <= n; i += 4 * kTanhBatchVectors)
        libraryTanhBatch<kTanhBatchVectors>(in + i, out + i);
#endif
    for (; i + 4 <= n; i += 4)
        libraryTanh4(in + i, out + i);
    for (; i < n; ++i)
        out[i] = libraryTanh(in[i]);
}

/** The same in place, for scratch arrays filled only up to n (a loop of its own: handing such an array
    on as a const source makes the compiler suspect the unfilled rest). */
inline void libraryTanhN(float* x, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 * kTanhBatchVectors <= n; i += 4 * kTanhBatchVectors)
        libraryTanhBatch<kTanhBatchVectors>(x + i, x + i);
#endif
    for (; i + 4 <= n; i += 4)
        libraryTanh4(x + i, x + i);
    for (; i < n; ++i)
        x[i] = libraryTanh(x[i]);
}

/** Four SatOnePole states stepped together, exactly as SatOnePole::process(tanh(x)) in every lane. */
struct SatOnePoleLanes4
{
    alignas(16) float s[4] = {};
    alignas(16) float g[4] = {};
    alignas(16) float G[4] = {};

    void load(const SatOnePole* const filters[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            s[i] = filters[i]->s;
            g[i] = filters[i]->g;
            G[i] = filters[i]->G;
        }
    }

    void store(SatOnePole* const filters[4]) const
    {
        for (int i = 0; i < 4; ++i)
            filters[i]->s = s[i];
    }

    /** y = process(tanh(x)) per lane: two four-wide tanh and the plain step's arithmetic. */
    void processTanh(const float* x, float* y)
    {
        alignas(16) float u[4];
        libraryTanh4(x, u);
        processSaturated(u, y);
    }

    /** y = process(u) per lane, for inputs already saturated: the recursion's own four-wide tanh. Each
        operation is one vector operation: the four lanes' divisions are three vector divisions, not twelve
        scalar ones queueing for the one divider. */
    void processSaturated(const float* u, float* y)
    {
#if defined(__SSE2__)
        __m128 v;
        const __m128 a = begin(_mm_loadu_ps(u), v);
        _mm_storeu_ps(y, finish(v, a, libraryTanh4(a)));
#else
        alignas(16) float v[4], a[4], t[4];
        for (int i = 0; i < 4; ++i)
        {
            v[i] = u[i] * g[i] + s[i];
            a[i] = v[i] / (g[i] + 1.0f);
        }
        libraryTanh4(a, t);
        for (int i = 0; i < 4; ++i)
        {
            const float k = a[i] == 0.0f ? 1.0f : t[i] / a[i];
            y[i] = v[i] / (k * g[i] + 1.0f);
            s[i] = 2.0f * y[i] - s[i];
        }
#endif
    }

#if defined(__SSE2__)
    /** The step up to its tanh, for callers that take the tanh of several things at once: v = u g + s
        goes to v, and the tanh's argument v / (g + 1) is returned. */
    __m128 begin(__m128 u, __m128& v) const
    {
        const __m128 gv = _mm_load_ps(g);
        v = _mm_add_ps(_mm_mul_ps(u, gv), _mm_load_ps(s));
        return _mm_div_ps(v, _mm_add_ps(gv, _mm_set1_ps(1.0f)));
    }

    /** The rest of the step, given v, the argument a and its tanh t: the state moves on and y is returned. */
    __m128 finish(__m128 v, __m128 a, __m128 t)
    {
        const __m128 one = _mm_set1_ps(1.0f), gv = _mm_load_ps(g);
        const __m128 zero = _mm_cmpeq_ps(a, _mm_setzero_ps());
        const __m128 k = _mm_or_ps(_mm_and_ps(zero, one), _mm_andnot_ps(zero, _mm_div_ps(t, a)));
        const __m128 y = _mm_div_ps(v, _mm_add_ps(_mm_mul_ps(k, gv), one));
        _mm_store_ps(s, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), y), _mm_load_ps(s)));
        return y;
    }

    /** The same given the ratio k = tanh(a) / a (1 at a = 0) in place of the tanh. */
    __m128 finishRatio(__m128 v, __m128 k)
    {
        const __m128 y = _mm_div_ps(v, _mm_add_ps(_mm_mul_ps(k, _mm_load_ps(g)), _mm_set1_ps(1.0f)));
        _mm_store_ps(s, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(2.0f), y), _mm_load_ps(s)));
        return y;
    }
#endif

#if defined(__SSE2__)
    /** satOnePoleStep(lane, u) for the four lanes at once, bit for bit (the same operations in the same
        order): one vector division. */
    __m128 stepRational(__m128 u)
    {
        const auto k = [](float c) { return _mm_set1_ps(c); };
        const __m128 gv = _mm_load_ps(g), sv = _mm_load_ps(s);
        const __m128 v = _mm_add_ps(_mm_mul_ps(u, gv), sv);
        const __m128 A = _mm_mul_ps(v, _mm_load_ps(G));
        const __m128 absA = _mm_and_ps(A, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        const __m128 clamp = k(fasttanh::kClamp);
        const __m128 beyond = _mm_cmpgt_ps(absA, clamp);
        const __m128 ac = _mm_min_ps(clamp, absA); // a NaN stays, as in std::min(absA, clamp)
        const __m128 a2 = _mm_mul_ps(ac, ac);
        const __m128 x4 = _mm_mul_ps(a2, a2);
        const __m128 x8 = _mm_mul_ps(x4, x4);
        using fasttanh::kNum;
        const __m128 lo = _mm_add_ps(k(kNum[0]), _mm_mul_ps(k(kNum[1]), a2));
        const __m128 mid = _mm_add_ps(k(kNum[2]), _mm_mul_ps(k(kNum[3]), a2));
        const __m128 hi = _mm_add_ps(k(kNum[4]), _mm_mul_ps(k(kNum[5]), a2));
        const __m128 top = _mm_mul_ps(k(kNum[6]), x4);
        const __m128 num =
            _mm_add_ps(_mm_add_ps(lo, _mm_mul_ps(x4, mid)), _mm_mul_ps(x8, _mm_add_ps(hi, top)));
        const __m128 gs = _mm_or_ps(_mm_and_ps(beyond, _mm_mul_ps(gv, clamp)), _mm_andnot_ps(beyond, gv));
        const __m128 den0 = fasttanh::denominator4(a2, x4);
        const __m128 den =
            _mm_mul_ps(den0, _mm_or_ps(_mm_and_ps(beyond, absA), _mm_andnot_ps(beyond, k(1.0f))));
        const __m128 y = _mm_div_ps(_mm_mul_ps(v, den), _mm_add_ps(_mm_mul_ps(num, gs), den));
        _mm_store_ps(s, _mm_sub_ps(_mm_mul_ps(k(2.0f), y), sv));
        return y;
    }
#endif

    /** The same for one lane alone. */
    float processTanhOne(int i, float x)
    {
        SatOnePole f;
        f.s = s[i];
        f.g = g[i];
        const float y = satOnePoleLibraryStep(f, libraryTanh(x));
        s[i] = f.s;
        return y;
    }
};

} // namespace tessmark
