#include "dsp/FastMath.h"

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

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/** Four filters from 20 Hz to 19 kHz, copies of them loaded into four lanes. */
struct FourFilters
{
    SatOnePole plain[4];
    SatOnePole copies[4];
    SatOnePole* const filters[4] = {&copies[0], &copies[1], &copies[2], &copies[3]};
    SatOnePoleLanes4 lanes;

    FourFilters()
    {
        const double hz[4] = {20.0, 40.0, 1500.0, 19000.0};
        for (int i = 0; i < 4; ++i)
        {
            plain[i].prepare(48000.0);
            plain[i].setCutoff(hz[i]);
            copies[i] = plain[i];
        }
        lanes.load(filters);
    }

    /** After the run: the lanes' states are the plain filters' states, bit for bit. */
    void expectSameStates()
    {
        lanes.store(filters);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(sameBits(copies[i].s, plain[i].s)) << "lane " << i;
    }
};

// The Hall ring turns a one-bit change of a tanh into an audible drift, so the inlined tanh must be the
// library's exactly: every 512th float of both signs, and the special values.
TEST(LibraryTanh, BitForBitTheLibraryTanh)
{
    int64_t mismatches = 0;
    float first = 0.0f;
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 511u)
        for (const uint32_t sign : {0u, 0x80000000u})
        {
            const uint32_t b = bits | sign;
            float x;
            std::memcpy(&x, &b, sizeof x);
            if (!sameBits(libraryTanh(x), std::tanh(x)))
            {
                if (mismatches == 0)
                    first = x;
                ++mismatches;
            }
        }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(libraryTanh(inf), 1.0f);
    EXPECT_EQ(libraryTanh(-inf), -1.0f);
    EXPECT_TRUE(std::isnan(libraryTanh(std::numeric_limits<float>::quiet_NaN())));
}

TEST(LibraryTanh, SaturatingStepIsThePlainStep)
{
    for (const double hz : {20.0, 250.0, 1500.0, 14000.0, 19000.0})
    {
        SatOnePole plain, inlined;
        plain.prepare(48000.0);
        plain.setCutoff(hz);
        inlined = plain;
        uint32_t seed = 99u;
        for (int n = 0; n < 20000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            const float u = 3.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            const float a = plain.process(u);
            const float b = satOnePoleLibraryStep(inlined, u);
            ASSERT_TRUE(sameBits(a, b)) << hz << " Hz, sample " << n;
        }
    }
}

TEST(LibraryTanh, FourLanesAreTheLibraryTanh)
{
    int64_t mismatches = 0;
    float first = 0.0f;
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 4093u)
    {
        float in[4];
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            // Mixed signs and magnitudes across the lanes, so each lane takes its own branch.
            const uint32_t b = (bits + lane * 0x01234567u) % 0x7f800000u | (lane % 2 == 1 ? 0x80000000u : 0u);
            std::memcpy(&in[lane], &b, sizeof b);
        }
        if (bits % 65536u < 4093u)
            in[bits % 4u] = bits % 8u < 4u ? inf : std::numeric_limits<float>::quiet_NaN();
        float out[4];
        libraryTanh4(in, out);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float want = std::tanh(in[lane]);
            const bool same = sameBits(out[lane], want) || (std::isnan(want) && std::isnan(out[lane]));
            if (!same)
            {
                if (mismatches == 0)
                    first = in[lane];
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
}

// The four-lane rational is the scalar one bit for bit: across the clamp, the tiny-argument switch, both
// signs, infinities and NaN.
TEST(FastTanh, FourLanesAreTheScalarOne)
{
    int64_t mismatches = 0;
    for (uint32_t bits = 0; bits < 0xff800000u; bits += 40961u)
    {
        float in[4];
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            const uint32_t b = bits + lane * 0x00800001u;
            std::memcpy(&in[lane], &b, sizeof b);
        }
        float out[4];
        fastTanh4(in, out);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float want = fastTanh(in[lane]);
            if (!(sameBits(out[lane], want) || (std::isnan(want) && std::isnan(out[lane]))))
                ++mismatches;
        }
    }
    const float special[4] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 7.9053111f};
    float out[4];
    fastTanh4(special, out);
    EXPECT_EQ(out[0], 1.0f * fastTanh(special[0]));
    EXPECT_EQ(out[1], fastTanh(special[1]));
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_TRUE(sameBits(out[3], fastTanh(special[3])));
    EXPECT_EQ(mismatches, 0);
}

// Four lanes all below 1 in magnitude take a shorter path of their own: every branch of it, densely.
TEST(LibraryTanh, FourSmallLanesAreTheLibraryTanh)
{
    int64_t mismatches = 0;
    float first = 0.0f;
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = static_cast<float>(i) * 4.99999e-6f;
        const float in[4] = {x, -0.3f * x, x * 1.0e-4f, x * x * (i % 2 == 0 ? 1.0f : -1.0f)};
        float out[4];
        libraryTanh4(in, out);
        for (int lane = 0; lane < 4; ++lane)
            if (!sameBits(out[lane], std::tanh(in[lane])))
            {
                if (mismatches == 0)
                    first = in[lane];
                ++mismatches;
            }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
}

// Over an array the tanh runs in batches of vectors side by side, then four and one at a time: every
// length and offset cut, batches all below 1 and batches holding a large, infinite or NaN lane, in place
// and into another array.
TEST(LibraryTanh, ArraysInBatchesAreTheLibraryTanh)
{
    const float specials[] = {
        1.0f, -3.5f, 25.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
        -0.0f};
    uint32_t seed = 11u;
    for (int n = 0; n <= 150; n += 7)
        for (const int special : {-1, 0, 1, 2, 3, 4, 5})
        {
            std::vector<float> in(static_cast<size_t>(n));
            for (auto& v : in)
            {
                seed = seed * 1664525u + 1013904223u;
                v = 0.999f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            }
            if (special >= 0 && n > 0)
                in[static_cast<size_t>(seed % static_cast<uint32_t>(n))] = specials[special];
            std::vector<float> out(in.size()), inPlace = in;
            libraryTanhN(in.data(), out.data(), n);
            libraryTanhN(inPlace.data(), n);
            for (size_t i = 0; i < in.size(); ++i)
            {
                const float want = std::tanh(in[i]);
                const bool same = std::isnan(want) ? std::isnan(out[i]) && std::isnan(inPlace[i])
                                                   : sameBits(out[i], want) && sameBits(inPlace[i], want);
                ASSERT_TRUE(same) << "length " << n << ", index " << i << ", input " << in[i];
            }
        }
}

// The vectors a recursion waits on skip expm1's reduction when all their lanes are small enough: densely
// across that bound (both sides, both signs, the bound's own bits), with riding vectors of any size and
// with one chained lane beyond the bound, which sends every vector the general way (as does a riding lane
// of 1 or more), and with lanes so small that their square would be subnormal.
TEST(LibraryTanh, ChainedVectorsWithoutReductionAreTheLibraryTanh)
{
    const auto fromBits = [](uint32_t b)
    {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    const float bound = fromBits(0x3e317218u);
    int64_t mismatches = 0;
    float first = 0.0f;
    for (int i = -120000; i <= 120000; ++i)
    {
        const float x = bound * static_cast<float>(i) / 100000.0f; // up to 1.2 times the bound
        const float edge = fromBits(0x3e317218u + static_cast<uint32_t>(i % 3)) * (i % 2 == 0 ? 1.0f : -1.0f);
        __m128 in[3] = {
            _mm_setr_ps(x, -x, 0.5f * x, edge),
            _mm_setr_ps(x * x, -0.9f * x, edge, (i % 2 == 0 ? 1.0e-9f : 1.0e-30f) * x),
            _mm_setr_ps(i % 3 == 0 ? 3.0f * x : 0.5f * x, -0.99f * x, i % 5 == 0 ? 2.5f : 0.15f, 0.0f)};
        __m128 out[2][3];
        libraryTanhVectors<3, 2>(in, out[0]);
        libraryTanhVectors<3, 2, true>(in, out[1]); // the riding vector may skip it too
        for (const auto* o : out)
        {
            alignas(16) float inLanes[12], outLanes[12];
            for (int v = 0; v < 3; ++v)
            {
                _mm_store_ps(inLanes + 4 * v, in[v]);
                _mm_store_ps(outLanes + 4 * v, o[v]);
            }
            for (int lane = 0; lane < 12; ++lane)
                if (!sameBits(outLanes[lane], std::tanh(inLanes[lane])))
                {
                    if (mismatches == 0)
                        first = inLanes[lane];
                    ++mismatches;
                }
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at " << first;
}

TEST(LibraryTanh, FourFilterLanesAreThePlainSteps)
{
    FourFilters f;
    uint32_t seed = 3u;
    for (int n = 0; n < 20000; ++n)
    {
        float x[4], y[4];
        for (auto& v : x)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 4.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        if (n % 7 == 0)
            x[n % 4] = 0.0f;
        f.lanes.processTanh(x, y);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(sameBits(y[i], f.plain[i].process(std::tanh(x[i]))))
                << "lane " << i << ", sample " << n;
    }
    f.expectSameStates();
}

// The rational: a few float steps from the library everywhere, exact sign and limits.
TEST(FastTanh, WithinHalfAMillionthOfTheLibrary)
{
    double worst = 0.0;
    for (float x = 1e-30f; x < 40.0f; x *= 1.0003f)
        for (const float s : {x, -x})
        {
            const double ref = std::tanh(static_cast<double>(s));
            worst = std::max(worst, std::fabs(static_cast<double>(fastTanh(s)) - ref) / std::fabs(ref));
        }
    EXPECT_LT(worst, 5e-7);
    EXPECT_EQ(fastTanh(0.0f), 0.0f);
    EXPECT_LE(fastTanh(100.0f), 1.0f);
    EXPECT_GE(fastTanh(-100.0f), -1.0f);
}

TEST(FastTanh, SaturatingStepFollowsThePlainStep)
{
    for (const double hz : {20.0, 250.0, 1500.0, 14000.0, 19000.0})
    {
        SatOnePole plain, fast;
        plain.prepare(48000.0);
        plain.setCutoff(hz);
        fast = plain;
        uint32_t seed = 5u;
        double err = 0.0, sig = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            // Up to 20 drives it far past the rational's clamp.
            const float u = 20.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            const double a = plain.process(u);
            const double b = satOnePoleStep(fast, u);
            err += (a - b) * (a - b);
            sig += a * a;
        }
        EXPECT_LT(10.0 * std::log10(err / sig), -105.0) << hz << " Hz";
    }
}

#if defined(__SSE2__)
TEST(FastTanh, FourFilterLanesAreTheOneDivisionSteps)
{
    FourFilters f;
    uint32_t seed = 7u;
    for (int n = 0; n < 20000; ++n)
    {
        alignas(16) float u[4], y[4];
        for (auto& v : u)
        {
            seed = seed * 1664525u + 1013904223u;
            // Up to 40 drives every lane past the clamp now and then; zeros and a NaN stay what they are.
            v = 40.0f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        if (n % 7 == 0)
            u[n % 4] = 0.0f;
        if (n == 19999)
            u[2] = std::numeric_limits<float>::quiet_NaN();
        _mm_store_ps(y, f.lanes.stepRational(_mm_load_ps(u)));
        for (int i = 0; i < 4; ++i)
        {
            const float expected = satOnePoleStep(f.plain[i], u[i]);
            ASSERT_TRUE(sameBits(y[i], expected) || (std::isnan(y[i]) && std::isnan(expected)))
                << "lane " << i << ", sample " << n;
        }
    }
    f.expectSameStates();
}
#endif

} // namespace
} // namespace tessmark
