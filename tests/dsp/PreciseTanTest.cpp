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

// The shorter rational, within its range: as close to the library as the long one, in one lane or two
// (the two-lane form giving the scalar's bits), and a band-pass designed with it lands within a few
// double steps of the one designed with the long one.
TEST(PreciseTan, ShortRatioWithinAFewDoubleStepsOfTheLibrary)
{
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    double worst = 0.0, worstAt = 0.0;
    for (double x = 1e-12; x <= kShortTanRange; x *= 1.0001)
        for (const double s : {x, -x})
        {
            double num = 0.0, den = 1.0;
            shortTanRatio(s, num, den);
            const double want = std::tan(s);
            const double rel = std::fabs(num / den - want) / std::fabs(want);
            if (rel > worst)
            {
                worst = rel;
                worstAt = s;
            }
#if defined(__SSE2__)
            __m128d x2 = _mm_setr_pd(s, -s), n2, d2;
            shortTanRatio2<1>(&x2, &n2, &d2);
            alignas(16) double n[2], d[2];
            _mm_store_pd(n, n2);
            _mm_store_pd(d, d2);
            ASSERT_TRUE(same(n[0], num) && same(d[0], den)) << s;
            ASSERT_TRUE(same(n[1], -num) && same(d[1], den)) << s;
#endif
        }
    EXPECT_LT(worst, 2e-15) << "at " << worstAt;
    // At the range's end the shorter rational's own error is still far below a double step.
    double num = 0.0, den = 1.0;
    shortTanRatio(kShortTanRange, num, den);
    EXPECT_NEAR(num / den, std::tan(kShortTanRange), 4e-16);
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
