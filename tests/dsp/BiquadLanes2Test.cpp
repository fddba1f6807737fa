#include "dsp/BiquadLanes2.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessmark;

#if defined(__SSE2__)
namespace
{
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// Each lane must give its own biquad's output to the bit, and the keep calls must leave the other lane
// exactly where a biquad that never stepped would be.
TEST(BiquadLanes2, EachLaneIsItsBiquadToTheBit)
{
    Biquad lo, hi;
    lo.setup(Biquad::bandpass, 730.0 / 48000.0, 3.2, 0.0);
    hi.setup(Biquad::peak, 2450.0 / 48000.0, 0.7, 6.0);
    Biquad plainLo = lo, plainHi = hi;
    BiquadLanes2 lanes;
    lanes.load(lo, hi);

    uint32_t seed = 99u;
    for (int n = 0; n < 4000; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        const double x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double xHi = 0.25 * x + 0.1;
        alignas(16) double y[2];
        _mm_store_pd(y, lanes.process(_mm_setr_pd(x, xHi)));
        ASSERT_TRUE(sameBits(y[0], plainLo.process(x))) << "sample " << n;
        ASSERT_TRUE(sameBits(y[1], plainHi.process(xHi))) << "sample " << n;
    }

    // Step both, keep one: only the other moves on.
    for (const bool keepLow : {true, false})
    {
        const BiquadLanes2 before = lanes;
        lanes.process(_mm_set1_pd(0.5));
        Biquad& moved = keepLow ? plainHi : plainLo;
        moved.process(0.5);
        if (keepLow)
            lanes.keepLow(before);
        else
            lanes.keepHigh(before);
    }
    lanes.store(lo, hi);
    EXPECT_TRUE(sameBits(lo.z1, plainLo.z1) && sameBits(lo.z2, plainLo.z2));
    EXPECT_TRUE(sameBits(hi.z1, plainHi.z1) && sameBits(hi.z2, plainHi.z2));
}
#endif
