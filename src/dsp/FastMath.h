#pragma once

#include "dsp/SatOnePole.h"

#include <cmath>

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

/** Numerator over x, in x squared. */
inline float numerator(float x2)
{
    float p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 + -8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    return p;
}

/** Denominator in x squared. */
inline float denominator(float x2)
{
    float q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return q;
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

} // namespace tessmark
