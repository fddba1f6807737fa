#include "dsp/PreciseTan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessmark
{
namespace
{

// Within a few double steps of the library tan wherever the rational serves (both signs, from tiny
// arguments to its limit), and exactly the library beyond it.
TEST(PreciseTan, WithinAFewDoubleStepsOfTheLibrary)
{
    double worst = 0.0, worstAt = 0.0;
    for (double x = 1e-12; x <= 1.3; x *= 1.0001)
        for (const double s : {x, -x})
        {
            const double want = std::tan(s);
            const double rel = std::fabs(preciseTan(s) - want) / std::fabs(want);
            if (rel > worst)
            {
                worst = rel;
                worstAt = s;
            }
        }
    EXPECT_LT(worst, 2e-15) << "at " << worstAt;
    EXPECT_EQ(preciseTan(0.0), 0.0);
    for (const double x : {1.31, 1.5, -1.45, 3.0})
        EXPECT_EQ(preciseTan(x), std::tan(x));
    EXPECT_TRUE(std::isnan(preciseTan(std::nan(""))));
}

} // namespace
} // namespace tessmark
