#pragma once

#include <cmath>

namespace tessmark
{

/** tan(x) in double precision for the filter designs that run every sample: one rational in x squared
    (a convergent of Lambert's continued fraction, ten levels deep) and one division, within a few ulp of
    the library tan for |x| up to 1.3 (cut-offs up to 0.41 of the rate), where the library call costs a
    branchy argument reduction. Larger arguments go to the library. */
inline double preciseTan(double x)
{
    if (!(std::fabs(x) <= 1.3))
        return std::tan(x);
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
    return x * p / q;
}

} // namespace tessmark
