/*
 * Tests the dispersive cascade on its own and the Springy network built around it. The cascade
 * tests check three things: with coefficient 0 it is a pure 400-sample delay, each stage matches a
 * direct double-precision evaluation of an allpass in z^-4, and block processing gives
 * bit-identical results to per-sample processing. The network tests check that Param 1 sets the
 * dispersion, the truncated loop allpass lengths at 48 kHz, the input-to-output latency, identical
 * left and right outputs, what onSelected clears and that Mod changes nothing.
 */
#include "engine/networks/SpringyNetwork.h"

#include "engine/networks/SpringyGlassFlowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tessmark;
using namespace tessmark::test;

namespace
{

// Prepares the rate before giving the values, the same order every test here uses. The network is
// returned by value, so SpringyNetwork has to be movable or copyable.
SpringyNetwork makeSpringy(double rate, const EngineValues& values)
{
    SpringyNetwork net;
    net.prepare(rate);
    net.updateCoefficients(values);
    return net;
}

// Returns x.size() when no sample from `from` on is non-zero, so a silent output fails the latency
// checks by a wide margin instead of reading out of range.
size_t firstNonZero(const std::vector<float>& x, size_t from)
{
    for (size_t n = from; n < x.size(); ++n)
        if (x[n] != 0.0f)
            return n;
    return x.size();
}

} // namespace

TEST(SpringyCascade, DispersionZeroIsAFourHundredSampleDelay)
{
    // With c = 0 a stage reduces to y = -x4, a 4-sample delay with a sign flip. A hundred stages
    // give 400 samples and a sign of (-1)^100 = +1, so the 0.75 fed at sample 3 must come out
    // unchanged at sample 403.
    DispersiveCascade cascade;
    cascade.clear();
    std::vector<float> out(1000);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = cascade.process(n == 3 ? 0.75f : 0.0f, 0.0f);
    for (size_t n = 0; n < out.size(); ++n)
        EXPECT_EQ(out[n], n == 403 ? 0.75f : 0.0f) << "sample " << n;
}

TEST(SpringyCascade, EachStageIsAnAllpassInZToTheMinusFour)
{
    // One stage: y = -c (x + y4) - x4. Check against a direct evaluation of the difference equation.
    const float c = 0.45f;
    DispersiveCascade cascade;
    cascade.clear();
    std::vector<float> x = noise(64, 1.0f, 3);
    // Level 0 is the input and level j+1 is stage j's output. `at` returns 0 for negative time,
    // matching a cleared cascade.
    std::vector<double> h(101 * 64, 0.0); // levels 0..100 over time
    const auto at = [&](int level, int t) -> double
    { return t < 0 ? 0.0 : h[static_cast<size_t>(level * 64 + t)]; };
    for (int t = 0; t < 64; ++t)
    {
        h[static_cast<size_t>(t)] = x[static_cast<size_t>(t)];
        // The stages are evaluated in order at each time step, because stage j needs level j at
        // the current time before level j+1 can be computed.
        for (int j = 0; j < 100; ++j)
            h[static_cast<size_t>((j + 1) * 64 + t)] =
                -static_cast<double>(c) * (at(j, t) + at(j + 1, t - 4)) - at(j, t - 4);
        const float y = cascade.process(x[static_cast<size_t>(t)], c);
        // The tolerance allows for the cascade running in float while the reference runs in
        // double.
        EXPECT_NEAR(y, at(100, t), 1e-4) << "sample " << t;
    }
}

TEST(SpringyCascade, BlockProcessingMatchesSampleProcessingExactly)
{
    const std::vector<float> x = noise(5000, 1.0f, 11);
    DispersiveCascade single, blocked;
    single.clear();
    blocked.clear();
    std::vector<float> a(x.size()), b = x;
    for (size_t n = 0; n < x.size(); ++n)
        a[n] = single.process(x[n], 0.63f);
    // Uneven pieces so the groups of four start at every phase.
    const int pieces[] = {1, 3, 7, 512, 2, 5, 1000, 13};
    size_t start = 0;
    for (size_t p = 0; start < b.size(); ++p)
    {
        // The pieces sum to 1543 and cycle until all 5000 samples are covered. The last piece is
        // clipped to what remains.
        const int len = std::min(pieces[p % 8], static_cast<int>(b.size() - start));
        blocked.processBlock(b.data() + start, len, 0.63f);
        start += static_cast<size_t>(len);
    }
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(a[n], b[n]) << "sample " << n;
}

TEST(SpringyNetwork, DispersionFollowsParamOne)
{
    SpringyNetwork net;
    // Before prepare the dispersion is 0.5. Param 1 maps 0 to exactly 0, which the pure-delay test
    // below depends on, and 1 to 0.9.
    EXPECT_FLOAT_EQ(net.getDispersion(), 0.5f);
    net.prepare(48000.0);
    net.updateCoefficients(springsValues(kSpringyType, 0.5f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(net.getDispersion(), 0.0f);
    net.updateCoefficients(springsValues(kSpringyType, 0.5f, 1.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(net.getDispersion(), 0.9f);
}

TEST(SpringyNetwork, LoopAllpassLengthsTruncate)
{
    SpringyNetwork net;
    net.prepare(48000.0);
    // For example, 12.3291016 ms × 48 samples/ms = 591.8, which is truncated to 591 rather than
    // rounded to 592.
    EXPECT_EQ(net.getAllpassLength(0), 591);  // 12.3291016 ms
    EXPECT_EQ(net.getAllpassLength(1), 1416); // 29.510498 ms
    EXPECT_EQ(net.getAllpassLength(2), 890);  // 18.5546875 ms
    EXPECT_EQ(net.getAllpassLength(3), 1308); // 27.2521973 ms
}

// The shortest road from input to output: the input enters lineB (33 ms, read one sample behind), the
// low-pass, then the output cascade. With Param 1 at 0 the cascade adds exactly 400 samples.
TEST(SpringyNetwork, ParamOneZeroDelaysByFourHundredSamplesPerCascade)
{
    const double rate = 48000.0;
    const size_t settle = 4800, length = settle + 4000;
    // 33 ms × 48 samples/ms, plus one sample because the line is read one sample behind: 1585.
    const size_t lineB = 33 * 48 + 1;

    for (const float p1 : {0.0f, 0.5f})
    {
        SpringyNetwork net = makeSpringy(rate, springsValues(kSpringyType, 0.5f, 1.0f, p1, 0.5f));
        std::vector<float> in(length, 0.0f);
        in[settle] = 0.5f;
        const StereoSignal out = render(net, in, length, true, false);
        const size_t first = firstNonZero(out.left, 0);
        if (p1 == 0.0f)
        {
            // 4800 + 1585 + 400 = 6785.
            EXPECT_EQ(first, settle + lineB + 400);
            EXPECT_GT(out.left[first], 0.0f) << "the cascade keeps the sign";
        }
        else
        {
            // With c ≠ 0 each stage outputs -c·x at once, so there is no 400-sample wait.
            EXPECT_EQ(first, settle + lineB) << "a dispersive cascade answers at once";
        }
    }
}

TEST(SpringyNetwork, OutputsAreIdenticalLeftAndRight)
{
    for (const double rate : {44100.0, 96000.0})
    {
        SpringyNetwork net = makeSpringy(rate, springsValues(kSpringyType, 0.8f, 0.6f, 0.7f, 0.3f));
        const size_t n = static_cast<size_t>(rate);
        // The two inputs differ (seeds 1 and 2) and are fed in blocks of 333, yet the outputs must
        // match bit for bit. The energy check rules out two equal silent outputs.
        const StereoSignal out = renderStereo(net, noise(n, 0.5f, 1), noise(n, 0.5f, 2), 333);
        EXPECT_GT(energy(out.left, 0, n), 0.0);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(out.left[i], out.right[i]) << "sample " << i;
    }
}

TEST(SpringyNetwork, OnSelectedZeroesTheLinesAndTheFeedback)
{
    SpringyNetwork net = makeSpringy(48000.0, springsValues(kSpringyType, 0.9f, 1.0f, 0.5f, 0.5f));
    render(net, noise(24000, 0.5f), 24000);
    ASSERT_NE(net.getFeedback(), 0.0f);
    const auto nonZero = [](const GlideDelay& d)
    { return std::any_of(d.buffer.begin(), d.buffer.end(), [](float v) { return v != 0.0f; }); };
    ASSERT_TRUE(nonZero(net.getLineA()));
    ASSERT_TRUE(nonZero(net.getLineB()));

    // onSelected must zero the feedback and both lines but keep the allocation: a capacity of 2400
    // samples is 50 ms at 48 kHz.
    net.onSelected();
    EXPECT_EQ(net.getFeedback(), 0.0f);
    EXPECT_FALSE(nonZero(net.getLineA()));
    EXPECT_FALSE(nonZero(net.getLineB()));
    EXPECT_EQ(net.getLineA().capacity, 2400);
}

TEST(SpringyNetwork, ModHasNoEffect)
{
    SpringyNetwork a = makeSpringy(48000.0, springsValues(kSpringyType, 0.7f, 1.0f, 0.5f, 0.5f, 0.0f));
    SpringyNetwork b = makeSpringy(48000.0, springsValues(kSpringyType, 0.7f, 1.0f, 0.5f, 0.5f, 1.0f));
    const auto in = noise(20000, 0.5f);
    // Both networks get the same 20000-sample input rendered over 30000 samples, so Mod 0 and Mod
    // 1 must agree on the tail too.
    const StereoSignal ya = render(a, in, 30000);
    const StereoSignal yb = render(b, in, 30000);
    EXPECT_EQ(ya.left, yb.left);
}
