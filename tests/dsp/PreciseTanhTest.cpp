#include "dsp/PreciseTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tessmark
{
namespace
{

/** Distance in float steps between two finite floats of the same sign. */
int64_t floatSteps(float a, float b)
{
    int32_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    return ia > ib ? static_cast<int64_t>(ia) - ib : static_cast<int64_t>(ib) - ia;
}

// Within one float step of tanh in double precision over every exponent the networks can feed it, both
// signs, across the switch between the series and the exponential.
TEST(PreciseTanh, WithinOneFloatStepOfTheTrueValue)
{
    int64_t worst = 0;
    float worstAt = 0.0f;
    for (float x = 1e-30f; x < 40.0f; x *= 1.0007f)
        for (const float s : {x, -x})
        {
            const auto truth = static_cast<float>(std::tanh(static_cast<double>(s)));
            const int64_t steps = floatSteps(preciseTanh(s), truth);
            if (steps > worst)
            {
                worst = steps;
                worstAt = s;
            }
        }
    EXPECT_LE(worst, 1) << "at " << worstAt;
}

// Four at a time must be the scalar bit for bit: a dense sweep over both signs and every exponent, across
// the series switch and the clamp, and the special values in every lane position.
TEST(PreciseTanh, FourAtATimeMatchTheScalar)
{
    std::vector<float> in;
    for (float x = 1e-30f; x < 60.0f; x *= 1.0003f)
    {
        in.push_back(x);
        in.push_back(-x);
    }
    for (const float v : {0.0f, -0.0f, 0.0625f, std::nextafter(0.0625f, 0.0f), 10.0f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min()})
        for (int lane = 0; lane < 4; ++lane)
            in.push_back(v);
    in.push_back(0.3f); // a tail shorter than four
    std::vector<float> out(in.size());
    preciseTanhN(in.data(), out.data(), static_cast<int>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float expected = preciseTanh(in[i]);
        ASSERT_EQ(0, std::memcmp(&out[i], &expected, sizeof expected)) << "at " << in[i];
    }
}

TEST(PreciseTanh, KeepsZeroInfinityAndNaN)
{
    EXPECT_EQ(preciseTanh(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(preciseTanh(-0.0f)));
    EXPECT_EQ(preciseTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(preciseTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ(preciseTanh(1e30f), 1.0f);
    EXPECT_TRUE(std::isnan(preciseTanh(std::numeric_limits<float>::quiet_NaN())));
}

// The saturating one-pole with it follows the plain step to float rounding over a long loud run.
TEST(PreciseTanh, SatOnePoleStepFollowsThePlainStep)
{
    SatOnePole plain, precise;
    plain.prepare(48000.0);
    precise.prepare(48000.0);
    plain.setCutoff(300.0);
    precise.setCutoff(300.0);
    uint32_t seed = 99u;
    double err = 0.0, sig = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = 3.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        const float a = plain.process(std::tanh(x));
        const float b = satOnePoleStepPrecise(precise, preciseTanh(x));
        err += static_cast<double>(a - b) * static_cast<double>(a - b);
        sig += static_cast<double>(a) * static_cast<double>(a);
    }
    EXPECT_LT(10.0 * std::log10(err / sig + 1e-300), -120.0);
}

} // namespace
} // namespace tessmark
