#include "engine/networks/RoomNetwork.h"
#include "TailTestSupport.h"

#include <gtest/gtest.h>

namespace tessmark
{
namespace
{

using namespace test;

EngineValues roomValues(float time, float param1, float tone, float mod)
{
    EngineValues v;
    v.time = time;
    v.decayMs = decayMsFor(time);
    v.param1 = param1;
    v.tone = tone;
    v.toneHz = 16000.0f;
    v.mod = mod;
    v.p2Plain = 20.0f;
    return v;
}

template <typename Network> class CombRoomTest : public WetChainFloatMode
{
};

using CombRooms = ::testing::Types<RoomNetwork, RoomBNetwork>;
TYPED_TEST_SUITE(CombRoomTest, CombRooms);

TYPED_TEST(CombRoomTest, DecayTimeIsSizeTimesDecay)
{
    struct Case
    {
        float time, param1, tone, mod;
    };
    // decayMs 820, 1250 and 1830 ms; sizes 0.7, 0.85 and 1; no damping and a little (the damping pole is
    // 1 - Tone, so Tone 0.5 would already halve the decay).
    const Case cases[] = {{0.45f, 0.0f, 1.0f, 0.0f},
                          {0.5f, 1.0f, 1.0f, 0.5f},
                          {0.55f, 0.5f, 1.0f, 0.25f},
                          {0.5f, 0.0f, 0.97f, 0.5f},
                          {0.55f, 1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        const auto values = roomValues(c.time, c.param1, c.tone, c.mod);
        auto room = makeSettled<TypeParam>(values);
        const double expected =
            (0.7 + 0.3 * static_cast<double>(c.param1)) * static_cast<double>(values.decayMs) / 1000.0;
        const double measured = impulseT60(*room, 3.0);
        EXPECT_NEAR(measured, expected, 0.15 * expected)
            << "time " << c.time << " param1 " << c.param1 << " tone " << c.tone << " mod " << c.mod;
    }
}

TYPED_TEST(CombRoomTest, ToneZeroGivesSingleEchoes)
{
    // Full damping stops every comb recirculating, even at the longest decay: once the output allpass
    // has rung out only its quantiser's dead band is left (about -160 dB).
    auto room = makeSettled<TypeParam>(roomValues(1.0f, 1.0f, 0.0f, 0.5f));
    const auto ir = render(*room, impulse(0.5f), samplesFor(1.5));
    const double echoes = stereoEnergy(ir, samplesFor(0.04), samplesFor(0.12));
    EXPECT_GT(echoes, 1e-3);
    EXPECT_LT(stereoEnergy(ir, samplesFor(0.7), samplesFor(1.5)), 1e-10 * echoes);

    auto damped = makeSettled<TypeParam>(roomValues(1.0f, 1.0f, 0.5f, 0.5f));
    const auto tail = render(*damped, impulse(0.5f), samplesFor(1.5));
    EXPECT_GT(stereoEnergy(tail, samplesFor(0.7), samplesFor(1.5)),
              1e-3 * stereoEnergy(tail, 0, samplesFor(0.7)));
}

TYPED_TEST(CombRoomTest, FreezeHoldsTheTailMutesTheInputAndReleases)
{
    // Without modulation the combs sit at their base delays and the frozen loop is lossless up to the
    // interpolation of the fraction of a sample the delay smoothers settle away from their targets; that
    // (and modulation) dulls the top octaves over seconds, so the tail is excited below 3 kHz.
    const auto report =
        runFreeze<TypeParam>(roomValues(0.5f, 0.5f, 0.6f, 0.0f), bandNoise(50.0, 3000.0, 0.2, 0.3f));
    for (size_t w = 0; w < report.windowDb.size(); ++w)
        EXPECT_LT(std::abs(report.windowDb[w]), 1.0) << "window " << w;
    EXPECT_LT(report.leakDb, -60.0);
    EXPECT_GT(report.releaseDropDb, 40.0);
}

TYPED_TEST(CombRoomTest, NoModulationMakesTheResponseIndependentOfTheOscillators)
{
    auto still = makeSettled<TypeParam>(roomValues(0.5f, 0.5f, 0.7f, 0.0f));
    const auto first = impulseAfterIdle(*still, 0.1, 1.0);
    const auto later = impulseAfterIdle(*still, 1.37, 1.0);
    EXPECT_LT(maxDifference(first, later), 1e-6 * static_cast<double>(peak(first)));

    auto moving = makeSettled<TypeParam>(roomValues(0.5f, 0.5f, 0.7f, 1.0f));
    const auto a = impulseAfterIdle(*moving, 0.1, 1.0);
    const auto b = impulseAfterIdle(*moving, 1.37, 1.0);
    EXPECT_GT(maxDifference(a, b), 1e-3 * static_cast<double>(peak(a)));
}

TYPED_TEST(CombRoomTest, LeftAndRightBanksStayApart)
{
    auto room = makeSettled<TypeParam>(roomValues(0.5f, 0.5f, 0.7f, 0.5f));
    const auto out = render(*room, noise(samplesFor(0.1), 0.3f), samplesFor(1.0), true, false);
    EXPECT_GT(energy(out.left, 0, out.left.size()), 1.0);
    EXPECT_EQ(energy(out.right, 0, out.right.size()), 0.0);
}

using RoomEchoTest = WetChainFloatMode;

TEST_F(RoomEchoTest, CombKeepsItsMaximumGainPerPass)
{
    // Longest decay (20 s) and size 1, no damping or modulation: the 50 ms comb's second echo is its first
    // times 10^(-3 * 0.05 / 20). The echoes arrive one sample after each 2400-sample pass, smeared over a
    // few samples by the interpolation; no other comb or allpass tap lands near the second. The input
    // high-pass at its lowest (1 Hz) leaves a slow negative tail, taken out as the level just after each
    // echo.
    auto values = roomValues(1.0f, 1.0f, 1.0f, 0.0f);
    values.p2Plain = 1.0f;
    auto room = makeSettled<RoomNetwork>(values);
    const auto ir = render(*room, impulse(0.5f), 6000);
    const auto echoSum = [&](size_t centre)
    {
        const double baseline = static_cast<double>(ir.left[centre + 4]);
        double sum = 0.0;
        for (size_t n = centre - 3; n <= centre + 2; ++n)
            sum += static_cast<double>(ir.left[n]) - baseline;
        return sum;
    };
    const double first = echoSum(2401);
    ASSERT_GT(first, 0.03); // 0.5 in, input gain 0.25, comb tap 0.7, allpass 0.7
    EXPECT_NEAR(echoSum(4802) / first, std::pow(10.0, -3.0 * 0.05 / 20.0), 0.002);
}

} // namespace
} // namespace tessmark
