#include "dsp/PreciseTan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

#if defined(__SSE2__)
// The two-lane ratio gives the scalar's numerator and denominator to the bit in each lane, whichever lane
// is beyond the rational's range, and its quotient is preciseTan.
TEST(PreciseTan, TwoLaneRatioIsTheScalarsToTheBit)
{
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (double x = 1e-9; x <= 1.6; x *= 1.001)
        for (const double other : {-x, 1.6 - x, 2.9})
        {
            __m128d num, den;
            preciseTanRatio2(_mm_setr_pd(x, other), num, den);
            alignas(16) double n[2], d[2];
            _mm_store_pd(n, num);
            _mm_store_pd(d, den);
            const double lanes[2] = {x, other};
            for (int k = 0; k < 2; ++k)
            {
                double wantNum = 0.0, wantDen = 0.0;
                preciseTanRatio(lanes[k], wantNum, wantDen);
                ASSERT_TRUE(same(n[k], wantNum) && same(d[k], wantDen)) << lanes[k];
                ASSERT_TRUE(same(n[k] / d[k], preciseTan(lanes[k]))) << lanes[k];
            }
        }
}
#endif

} // namespace
} // namespace tessmark
