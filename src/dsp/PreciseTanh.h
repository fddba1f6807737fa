#pragma once

#include "dsp/FastMath.h"
#include "dsp/SatOnePole.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

/** SatOnePole::process with preciseTanh: the same steps and divisions. */
inline float satOnePoleStepPrecise(SatOnePole& f, float u)
{
    return satOnePoleStepWith(f, u, [](float a) { return preciseTanh(a); });
}

} // namespace tessmark
