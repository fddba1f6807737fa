#pragma once

#include "dsp/SatOnePole.h"

#include <cmath>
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

/** Numerator over x, in x squared. Estrin's scheme: the filters below carry it inside their recursion,
    where three dependent multiply-add levels beat Horner's six. */
inline float numerator(float x2)
{
    const float x4 = x2 * x2;
    const float lo = 4.89352455891786e-03f + 6.37261928875436e-04f * x2;
    const float mid = 1.48572235717979e-05f + 5.12229709037114e-08f * x2;
    const float hi = -8.60467152213735e-11f + 2.00018790482477e-13f * x2;
    const float top = -2.76076847742355e-16f * x4;
    return lo + x4 * (mid + x4 * (hi + top));
}

/** Denominator in x squared. */
inline float denominator(float x2)
{
    const float x4 = x2 * x2;
    return (4.89352518554385e-03f + 2.26843463243900e-03f * x2) +
           x4 * (1.18534705686654e-04f + 1.19825839466702e-06f * x2);
}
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

/** SatOnePole::process with the rational tanh and one division instead of a tanh and two: tanh(A)/A comes
    straight from the rational in A squared (beyond the clamp it is tanh(c) c / |A|, as the clamped tanh
    over A), and y = v / (k g + 1) is folded into one quotient. Matches the plain step to float rounding. */
inline float satOnePoleStep(SatOnePole& f, float u)
{
    const float v = u * f.g + f.s;
    const float A = v * f.G;
    const float absA = std::fabs(A);
    const bool beyond = absA > fasttanh::kClamp;
    const float ac = beyond ? fasttanh::kClamp : absA;
    const float a2 = ac * ac;
    const float num = fasttanh::numerator(a2) * (beyond ? fasttanh::kClamp : 1.0f);
    const float den = fasttanh::denominator(a2) * (beyond ? absA : 1.0f);
    // k = num / den; y = v / (k g + 1) = v den / (num g + den).
    const float y = v * den / (num * f.g + den);
    f.s = 2.0f * y - f.s;
    return y;
}

/** The classic fdlibm single-precision tanh and expm1, which this platform's library also uses: inlined,
    four independent calls overlap instead of queueing behind a library call each. Only used when the
    start-up check below finds it agrees bit for bit with std::tanh, so the sound never depends on it. */
namespace inlinetanh
{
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
        y = fromBits(bitsOf(y) + (k << 23));
        return y - one;
    }
    if (k < 23)
    {
        t = fromBits(0x3f800000 - (0x1000000 >> k));
        y = t - (e - x);
        y = fromBits(bitsOf(y) + (k << 23));
    }
    else
    {
        t = fromBits((0x7f - k) << 23);
        y = x - (e + t);
        y += one;
        y = fromBits(bitsOf(y) + (k << 23));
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

/** Exactly SatOnePole::process(u), with libraryTanh. */
inline float satOnePoleLibraryStep(SatOnePole& f, float u)
{
    const float v = u * f.g + f.s;
    const float A = v / (f.g + 1.0f);
    const float k = A == 0.0f ? 1.0f : libraryTanh(A) / A;
    const float y = v / (k * f.g + 1.0f);
    f.s = 2.0f * y - f.s;
    return y;
}

} // namespace tessmark
