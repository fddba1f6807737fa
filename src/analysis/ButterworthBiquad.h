#pragma once

#include <cmath>

namespace tessmark::analysis
{

/** One second-order section of the Butterworth high- and low-passes the analysis splits bands with, in
    double precision so that the filters add nothing audible to a decay 60 dB down. */
struct ButterworthBiquad
{
    /** Fourth order as two sections. */
    static constexpr double kFourthOrderQ[2] = {0.54119610014619698, 1.3065629648763766};

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    static ButterworthBiquad make(bool highPass, double cutoffHz, double q, double rate)
    {
        constexpr double kPi = 3.14159265358979323846;
        const double w = 2.0 * kPi * cutoffHz / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        ButterworthBiquad f;
        if (highPass)
        {
            f.b0 = (1.0 + c) / 2.0 / a0;
            f.b1 = -(1.0 + c) / a0;
        }
        else
        {
            f.b0 = (1.0 - c) / 2.0 / a0;
            f.b1 = (1.0 - c) / a0;
        }
        f.b2 = f.b0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

} // namespace tessmark::analysis
