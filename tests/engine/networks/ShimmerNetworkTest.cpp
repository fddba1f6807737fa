#include "engine/networks/ShimmerNetwork.h"

#include "dsp/ModSeed.h"
#include "dsp/SignalMeasure.h"
#include "engine/networks/ShifterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessmark;
using namespace tessmark::test;

namespace
{

std::unique_ptr<ShimmerNetwork> makeShimmer(double fs, const EngineValues& v)
{
    ModSeed::setFixed(7);
    auto net = std::make_unique<ShimmerNetwork>();
    ModSeed::clear();
    net->prepare(fs);
    net->updateCoefficients(v);
    return net;
}

} // namespace

TEST(ShimmerNetwork, OctaveUpPutsEnergyAtTwiceTheFrequency)
{
    const double fs = 48000.0;
    const size_t length = static_cast<size_t>(2.0 * fs);
    const auto tone = sine(length, fs, 440.0, 0.25f);

    const auto bandsAt = [&](float semitones)
    {
        auto v = valuesFor(0.5f, 1.0f);
        v.p1Semitones = semitones;
        auto net = makeShimmer(fs, v);
        const auto out = render(*net, tone, length);
        const auto tail = slice(out.left, length / 2, length);
        return std::make_pair(bandEnergy(tail, fs, 860.0, 900.0), bandEnergy(tail, fs, 420.0, 460.0));
    };

    const auto [octaveShifted, fundamentalShifted] = bandsAt(12.0f);
    const auto [octavePlain, fundamentalPlain] = bandsAt(0.0f);
    // The loop is nearly linear at this level, so without a shift almost nothing reaches 880 Hz.
    EXPECT_GT(toDb(octaveShifted / octavePlain), 20.0);
    // The shifted copy is a sizeable part of the output, not a trace.
    EXPECT_GT(toDb(octaveShifted / fundamentalShifted), -20.0);
    EXPECT_GT(fundamentalPlain, 0.0);
}

TEST(ShimmerNetwork, FreezeHoldsTheTailAndMutesTheInput)
{
    const double fs = 48000.0;
    const size_t before = static_cast<size_t>(0.5 * fs);
    const size_t frozen = static_cast<size_t>(5.5 * fs);
    const auto v = valuesFor(0.5f, 1.0f);

    auto withInput = makeShimmer(fs, v);
    auto silent = makeShimmer(fs, v);
    // Linear interpolation in the modulated lines dulls the top octave a little on every pass, and the
    // loop's high-pass drains the lowest one, so the held material is kept to the band between.
    const auto result = measureFreeze(*withInput, *silent, bandNoise(before + frozen, fs, 250.0, 2500.0), fs);
    EXPECT_NEAR(result.holdDb, 0.0, 1.0);
    // Only what slipped in during the 1 ms ramp differs; the new input itself never enters.
    EXPECT_LT(result.leakDb, -30.0);
}

TEST(ShimmerNetwork, FullScaleNoiseAtTheCornersStaysFiniteAndBounded)
{
    for (const double fs : {44100.0, 96000.0, 88200.0, 192000.0})
        for (const auto& c : corners())
        {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " time " << c.time << " tone " << c.tone
                                            << " p1 " << c.param1 << " p2 " << c.param2);
            auto v = valuesFor(c.time, c.tone);
            v.param1 = c.param1;
            v.param2 = c.param2;
            v.p1Semitones = c.param1 > 0.5f ? 24.0f : -24.0f;
            v.p2Semitones = c.param2 > 0.5f ? 24.0f : -24.0f;
            auto net = makeShimmer(fs, v);
            expectFiniteAndBounded(*net, fs, 8.0f);
        }
}
