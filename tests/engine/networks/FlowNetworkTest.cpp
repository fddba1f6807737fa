#include "engine/networks/FlowNetwork.h"

#include "dsp/Primes.h"
#include "engine/networks/SpringyGlassFlowTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace tessmark;
using namespace tessmark::test;

TEST(FlowNetwork, SmearTablesAt48k)
{
    FlowNetwork net;
    net.prepare(48000.0);
    const auto& a = net.getTableA();
    const auto& b = net.getTableB();
    EXPECT_EQ(a[0], 251);
    EXPECT_EQ(a[1], 241);
    EXPECT_EQ(a[2], 239);
    EXPECT_EQ(a[3], 233);
    EXPECT_EQ(b[0], 307);
    EXPECT_EQ(b[1], 293);
    EXPECT_EQ(b[2], 283);
    EXPECT_EQ(b[3], 281);
    for (size_t k = 2; k < a.size(); ++k)
    {
        EXPECT_TRUE(isPrime(a[k]));
        EXPECT_EQ(a[k], largestPrimeBelow(a[k - 1])) << k;
        EXPECT_EQ(b[k], largestPrimeBelow(b[k - 1])) << k;
    }
    EXPECT_EQ(a[24], 113); // the 23rd prime below 241
}

TEST(FlowNetwork, SmearTablesScaleWithRate)
{
    const auto a = FlowNetwork::smearTable(5.0, 96000.0); // int(480) -> 487
    EXPECT_EQ(a[1], 487);
    EXPECT_EQ(a[0], 491);
    EXPECT_EQ(a[2], 479);
    // A rate so low that the primes run out still gives usable delays.
    const auto low = FlowNetwork::smearTable(5.0, 2000.0);
    for (int d : low)
        EXPECT_GE(d, 1);
}

TEST(FlowNetwork, ParamOneZeroLeavesTheSmearWithoutEffect)
{
    // The tank keeps the channels apart, so the left input can reach the right output only through the
    // smear; with blend 0 the right output must not depend on the left input at all.
    const double rate = 48000.0;
    const size_t n = 48000;
    FlowNetwork a, b;
    a.setSeed(3);
    b.setSeed(3);
    a.prepare(rate);
    b.prepare(rate);
    a.updateCoefficients(springsValues(kFlowType, 0.5f, 1.0f, 0.0f, 0.5f));
    b.updateCoefficients(springsValues(kFlowType, 0.5f, 1.0f, 0.0f, 0.5f));
    const auto right = noise(n, 0.5f, 4);
    const StereoSignal ya = renderStereo(a, std::vector<float>(n, 0.0f), right);
    const StereoSignal yb = renderStereo(b, noise(n, 0.5f, 5), right);
    EXPECT_EQ(ya.right, yb.right);
}

TEST(FlowNetwork, ParamOneFullFeedsTheSmearedLeftToBothChannels)
{
    const double rate = 48000.0;
    const size_t n = 48000;
    FlowNetwork a, b;
    a.setSeed(3);
    b.setSeed(3);
    a.prepare(rate);
    b.prepare(rate);
    a.updateCoefficients(springsValues(kFlowType, 0.5f, 1.0f, 1.0f, 0.5f));
    b.updateCoefficients(springsValues(kFlowType, 0.5f, 1.0f, 1.0f, 0.5f));
    const auto left = noise(n, 0.5f, 4);
    // The right input makes no difference; the left reaches both channels.
    const StereoSignal ya = renderStereo(a, left, std::vector<float>(n, 0.0f));
    const StereoSignal yb = renderStereo(b, left, noise(n, 0.5f, 6));
    EXPECT_EQ(ya.left, yb.left);
    EXPECT_EQ(ya.right, yb.right);
    EXPECT_GT(energy(ya.right, 0, n), 0.0);
}

TEST(FlowNetwork, LongBlocksMatchShortBlocks)
{
    // Blocks shorter than the input stage runs ahead, a chunk and one sample, and one a chunk long.
    const double rate = 96000.0;
    const size_t n = 20000;
    const EngineValues v = springsValues(kFlowType, 0.7f, 0.8f, 0.6f, 0.2f, 0.5f);
    const auto l = noise(n, 0.5f, 1), r = noise(n, 0.5f, 2);
    const auto render = [&](int block)
    {
        FlowNetwork net;
        net.setSeed(8);
        net.prepare(rate);
        net.updateCoefficients(v);
        return renderStereo(net, l, r, block);
    };
    const StereoSignal longBlocks = render(9000); // longer than the local arrays
    for (const int block : {1, 2, 3, 65, 100})
    {
        SCOPED_TRACE(block);
        const StereoSignal shortBlocks = render(block);
        EXPECT_EQ(longBlocks.left, shortBlocks.left);
        EXPECT_EQ(longBlocks.right, shortBlocks.right);
    }
}
