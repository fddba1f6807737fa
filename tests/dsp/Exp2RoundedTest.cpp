#include "dsp/Exp2Rounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessmark
{
namespace
{

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/** The float nearest 2^y, from a power held to 64 bits. */
float nearestPower(float y)
{
    return static_cast<float>(std::exp2(static_cast<long double>(y)));
}

/** Every k-th float from -limit to limit (by bit pattern, both signs), through the scalar and the
    four-wide form. */
struct Sweep
{
    std::vector<float> y, scalar, wide;

    Sweep(float limit, uint32_t stride)
    {
        uint32_t top = 0;
        std::memcpy(&top, &limit, sizeof top);
        for (uint32_t bits = 0; bits <= top; bits += stride)
        {
            float v = 0.0f;
            std::memcpy(&v, &bits, sizeof v);
            y.push_back(v);
            y.push_back(-v);
        }
        scalar.resize(y.size());
        wide.resize(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            scalar[i] = exp2Rounded(y[i]);
        exp2RoundedN(y.data(), wide.data(), static_cast<int>(y.size()));
    }
};

} // namespace

// The nearest float to the true power across the shifters' range (a semitone interval over 12, with a
// vibrato on it) and out to the stated limit, the scalar and the four-wide forms alike, to the bit.
TEST(Exp2Rounded, IsTheNearestFloatToThePower)
{
    struct Range
    {
        float limit;
        uint32_t stride;
    };
    // Denser where the shifters work; the last range's strides also cover the tiniest arguments.
    const Range ranges[] = {{2.2f, 1009u}, {64.0f, 20011u}, {1e-6f, 997u}};
    for (const auto& r : ranges)
    {
        const Sweep s(r.limit, r.stride);
        ASSERT_GT(s.y.size(), 1000u);
        int off = 0, apart = 0;
        for (size_t i = 0; i < s.y.size(); ++i)
        {
            off += sameBits(s.scalar[i], nearestPower(s.y[i])) ? 0 : 1;
            apart += sameBits(s.scalar[i], s.wide[i]) ? 0 : 1;
        }
        EXPECT_EQ(off, 0) << "up to " << r.limit;
        EXPECT_EQ(apart, 0) << "up to " << r.limit;
    }
}

// Whole and half powers, as the intervals' octaves and tritones need them: whole powers exact, and every
// interval from three octaves down to three up the library's own power (those arguments are not among the
// rare ones where the library rounds the other way).
TEST(Exp2Rounded, IntervalsAreTheLibraryPowers)
{
    for (int k = -64; k <= 64; ++k)
        EXPECT_EQ(exp2Rounded(static_cast<float>(k)), std::ldexp(1.0f, k)) << k;
    std::vector<float> y, wide(73);
    for (int s = -36; s <= 36; ++s)
        y.push_back(static_cast<float>(s) / 12.0f);
    exp2RoundedN(y.data(), wide.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_TRUE(sameBits(wide[i], std::pow(2.0f, y[i]))) << y[i] * 12.0f << " semitones";
}

} // namespace tessmark
