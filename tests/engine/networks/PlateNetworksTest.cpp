#include "engine/networks/PlateNetworks.h"
#include "TailTestSupport.h"
#include "dsp/ModSeed.h"
#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessmark
{
namespace
{

using namespace test;

EngineValues plateValues(float time, float mod = 0.5f, float p1Db = 0.0f, float toneHz = 16000.0f)
{
    EngineValues v;
    v.time = time;
    v.mod = mod;
    v.toneHz = toneHz;
    v.p1Plain = p1Db;
    v.p2Plain = 20.0f;
    return v;
}

template <typename Network> class PlateTest : public WetChainFloatMode
{
};

using Plates = ::testing::Types<Plate1Network, Plate2Network>;
TYPED_TEST_SUITE(PlateTest, Plates);

TYPED_TEST(PlateTest, DecayRisesWithTime)
{
    double previous = 0.0;
    for (const float time : {0.3f, 0.5f, 0.7f, 0.85f})
    {
        auto plate = makeSettled<TypeParam>(plateValues(time));
        const double t60 = impulseT60(*plate, 5.0);
        EXPECT_GT(t60, previous * 1.2) << "Time " << time;
        previous = t60;
    }
}

TYPED_TEST(PlateTest, TimeZeroLeavesOnlyTheDiffusedInput)
{
    // Without the lines' contribution only the allpasses ring on (-3 dB per pass of 60 ms at most) and are
    // down to their quantiser's dead band after 4 s; with recirculation the tail is still well above it.
    auto single = makeSettled<TypeParam>(plateValues(0.0f));
    const auto ir = render(*single, impulse(0.5f), samplesFor(5.0));
    const double early = stereoEnergy(ir, 0, samplesFor(0.5));
    ASSERT_GT(early, 0.0);
    EXPECT_LT(stereoEnergy(ir, samplesFor(4.0), samplesFor(5.0)), 1e-11 * early);

    auto recirculating = makeSettled<TypeParam>(plateValues(0.8f));
    const auto tail = render(*recirculating, impulse(0.5f), samplesFor(5.0));
    EXPECT_GT(stereoEnergy(tail, samplesFor(4.0), samplesFor(5.0)),
              1e-8 * stereoEnergy(tail, 0, samplesFor(0.5)));
}

TYPED_TEST(PlateTest, FreezeHoldsTheTailMutesTheInputAndReleases)
{
    // The tank filters stay in the loop while frozen and the fractional line reads dull the top octaves,
    // so the tail is excited below 2 kHz.
    const auto report =
        runFreeze<TypeParam>(plateValues(0.6f, 0.5f, 0.0f, 19000.0f), bandNoise(100.0, 2000.0, 0.2, 0.3f));
    for (size_t w = 0; w < report.windowDb.size(); ++w)
        EXPECT_LT(std::abs(report.windowDb[w]), 1.0) << "window " << w;
    EXPECT_LT(report.leakDb, -60.0);
    EXPECT_GT(report.releaseDropDb, 40.0);
}

TYPED_TEST(PlateTest, Param1PeakBoostsAround1500Hz)
{
    const auto flat = render(*makeSettled<TypeParam>(plateValues(0.5f, 0.0f, 0.0f)), impulse(0.5f), 16384);
    const auto boosted = render(*makeSettled<TypeParam>(plateValues(0.5f, 0.0f, 6.0f)), impulse(0.5f), 16384);
    for (const bool leftChannel : {true, false})
    {
        const auto& f = leftChannel ? flat.left : flat.right;
        const auto& b = leftChannel ? boosted.left : boosted.right;
        const auto gainDb = [&](double lo, double hi)
        { return toDb(bandEnergy(b, kTailRate, lo, hi) / bandEnergy(f, kTailRate, lo, hi)); };
        EXPECT_NEAR(gainDb(1400.0, 1600.0), 6.0, 0.5);
        EXPECT_NEAR(gainDb(100.0, 200.0), 0.0, 0.5);
        EXPECT_NEAR(gainDb(10000.0, 11000.0), 0.0, 0.5);
    }
}

TYPED_TEST(PlateTest, NoModulationMakesTheResponseIndependentOfTheOscillators)
{
    auto still = makeSettled<TypeParam>(plateValues(0.5f, 0.0f));
    const auto first = impulseAfterIdle(*still, 0.1, 1.0);
    const auto later = impulseAfterIdle(*still, 1.37, 1.0);
    EXPECT_LT(maxDifference(first, later), 1e-6 * static_cast<double>(peak(first)));

    auto moving = makeSettled<TypeParam>(plateValues(0.5f, 1.0f));
    const auto a = impulseAfterIdle(*moving, 0.1, 1.0);
    const auto b = impulseAfterIdle(*moving, 1.37, 1.0);
    EXPECT_GT(maxDifference(a, b), 1e-3 * static_cast<double>(peak(a)));
}

TYPED_TEST(PlateTest, MonoInputReachesBothHalves)
{
    auto plate = makeSettled<TypeParam>(plateValues(0.5f));
    const auto out = render(*plate, noise(samplesFor(0.1), 0.3f), samplesFor(1.0), true, false);
    const double l = energy(out.left, 0, out.left.size());
    const double r = energy(out.right, 0, out.right.size());
    ASSERT_GT(l, 0.0);
    EXPECT_LT(std::abs(toDb(r / l)), 6.0);
}

TYPED_TEST(PlateTest, FullLoopGainStaysBounded)
{
    auto plate = makeSettled<TypeParam>(plateValues(1.0f));
    const auto out = render(*plate, noise(samplesFor(0.5), 1.0f), samplesFor(3.0));
    EXPECT_TRUE(allFinite(out));
    EXPECT_LT(peak(out), 20.0f);
}

TYPED_TEST(PlateTest, PreparingAgainClearsTheTail)
{
    auto plate = makeSettled<TypeParam>(plateValues(0.9f));
    render(*plate, noise(samplesFor(0.2), 0.3f), samplesFor(0.5));
    plate->prepare(kTailRate); // same rate: memories are kept allocated but zeroed
    plate->updateCoefficients(plateValues(0.9f));
    const auto out = render(*plate, {}, samplesFor(0.5));
    EXPECT_EQ(peak(out), 0.0f);
}

// The plates work their modulated lines' glides out a chunk ahead, across block ends too: what a listener
// hears must not depend on how the host cuts the stream, nor on Mod or Time changing between blocks (the
// work ahead is then not taken), at full Mod, at none and as Mod moves through zero. (A held freeze begins
// at a block's start by design, so the freeze stays off here.)
TYPED_TEST(PlateTest, OutputDoesNotDependOnTheBlockSizes)
{
    constexpr int kTotal = 24000;
    const auto render = [&](const std::vector<int>& pattern)
    {
        ModSeed::setFixed(31);
        TypeParam plate;
        ModSeed::clear();
        plate.prepare(48000.0);
        plate.updateCoefficients(plateValues(0.8f, 1.0f));
        std::vector<float> out, outRight;
        uint32_t seed = 3;
        size_t next = 0;
        for (int done = 0; done < kTotal;)
        {
            // Changes land on multiples of 3000 samples; every pattern cuts a block there.
            int n = std::min(pattern[next++ % pattern.size()], kTotal - done);
            n = std::min(n, 3000 - done % 3000);
            if (done % 3000 == 0 && done > 0)
            {
                const int change = done / 3000;
                plate.updateCoefficients(
                    plateValues(0.5f + 0.05f * static_cast<float>(change % 4),
                                change % 3 == 1 ? 0.0f : 0.3f * static_cast<float>(change % 4)));
            }
            std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k)
            {
                seed = seed * 1664525u + 1013904223u;
                const float x = done + k < 4000 ? static_cast<float>(seed >> 9) / 4194304.0f - 1.0f : 0.0f;
                l[static_cast<size_t>(k)] = 0.5f * x;
                r[static_cast<size_t>(k)] = 0.3f * x;
            }
            plate.process(l.data(), r.data(), n);
            out.insert(out.end(), l.begin(), l.end());
            outRight.insert(outRight.end(), r.begin(), r.end());
            done += n;
        }
        out.insert(out.end(), outRight.begin(), outRight.end());
        return out;
    };
    const auto reference = render({3000});
    double energy = 0.0;
    for (const float v : reference)
        energy += static_cast<double>(v) * static_cast<double>(v);
    ASSERT_GT(energy, 1.0); // a tail, not silence
    const std::vector<std::vector<int>> patterns = {{1}, {37}, {64}, {256}, {512}, {64, 1, 200, 63, 7, 129}};
    for (const auto& pattern : patterns)
    {
        const auto out = render(pattern);
        ASSERT_EQ(out.size(), reference.size());
        const auto differ = std::mismatch(out.begin(), out.end(), reference.begin());
        EXPECT_EQ(differ.first - out.begin(), out.end() - out.begin())
            << "first difference (left, then right channel) in blocks starting " << pattern[0];
    }
}

} // namespace
} // namespace tessmark
