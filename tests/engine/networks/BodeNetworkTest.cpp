/*
 * Checks BodeNetwork on its own: its line length at 48 kHz, how far and to which side each pass
 * round the loop moves a tone, that it stays finite and dies away at low rates, that freeze holds
 * the tail and shuts out input, and that full-scale noise at the parameter corners stays bounded
 * at four rates. makeBode builds every network with the same fixed seed and bodeValues turns plain
 * parameters into engine values, so networks built from the same values render alike.
 */
#include "engine/networks/BodeNetwork.h"

#include "dsp/ModSeed.h"
#include "dsp/SignalMeasure.h"
#include "engine/networks/ShifterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessmark;
using namespace tessmark::test;

namespace
{

// prepare runs before updateCoefficients, and the seed is fixed only for the constructor, so two
// networks made from the same values start alike.
std::unique_ptr<BodeNetwork> makeBode(double fs, const EngineValues& v)
{
    ModSeed::setFixed(11);
    auto net = std::make_unique<BodeNetwork>();
    ModSeed::clear();
    net->prepare(fs);
    net->updateCoefficients(v);
    return net;
}

EngineValues bodeValues(float time, float tone, float param1, float param2)
{
    auto v = valuesFor(time, tone);
    v.param1 = param1;
    v.param2 = param2;
    // The shift is |param1| × 5000 Hz: param1 0.02 gives 100 Hz, which is why the tests divide a
    // shift in Hz by 5000.
    v.p1ShiftHz = std::abs(param1 * 5000.0f);
    return v;
}

} // namespace

// 24000 samples at 48 kHz is half a second.
TEST(BodeNetwork, LinesHoldHalfASecond)
{
    BodeNetwork net;
    net.prepare(48000.0);
    for (const auto& line : net.line)
        EXPECT_EQ(line.capacity, 24000);
}

TEST(BodeNetwork, EachRecirculationMovesAToneByTheShift)
{
    const double fs = 48000.0;
    // A 50 ms Hann-windowed 1 kHz burst: its spectrum stays within about 40 Hz of 1 kHz.
    const size_t burstLength = static_cast<size_t>(0.05 * fs);
    // At 48 kHz the burst is 2400 samples, and the raised-cosine factor below takes it from zero
    // up and back to zero.
    auto burst = sine(burstLength, fs, 1000.0, 0.5f);
    for (size_t i = 0; i < burstLength; ++i)
        burst[i] *= static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * kTestPi * static_cast<double>(i) / static_cast<double>(burstLength)));

    const size_t length = static_cast<size_t>(1.5 * fs);
    const auto tailBands = [&](float shiftHz, float balance)
    {
        auto v = bodeValues(0.75f, 1.0f, shiftHz / 5000.0f, balance);
        auto net = makeBode(fs, v);
        const auto out = render(*net, burst, length);
        // Past the burst and the first pass through the lines: only recirculated sound remains.
        const auto tail = slice(out.left, static_cast<size_t>(0.25 * fs), length);
        struct Bands
        {
            double at1000, at1100, at1200, at900;
        };
        // Each band is 40 Hz wide: the burst itself, one and two 100 Hz steps up, and one step
        // down.
        return Bands{bandEnergy(tail, fs, 980.0, 1020.0), bandEnergy(tail, fs, 1080.0, 1120.0),
                     bandEnergy(tail, fs, 1180.0, 1220.0), bandEnergy(tail, fs, 880.0, 920.0)};
    };

    const auto plain = tailBands(0.0f, 1.0f);
    const auto up = tailBands(100.0f, 1.0f);
    const auto down = tailBands(100.0f, 0.0f);

    // Unshifted, the tail stays at 1 kHz.
    EXPECT_LT(toDb(plain.at1100 / plain.at1000), -30.0);
    EXPECT_LT(toDb(plain.at1200 / plain.at1000), -30.0);
    // With balance 1 the shifted sideband climbs 100 Hz per pass: one and two recirculations.
    EXPECT_GT(toDb(up.at1100 / plain.at1100), 20.0);
    EXPECT_GT(toDb(up.at1200 / plain.at1200), 20.0);
    // The first step must outweigh the mirror band below tenfold, so the sound moved upward rather
    // than spreading both ways.
    EXPECT_GT(up.at1100, 10.0 * up.at900);
    // Balance 0 takes the other sideband: the energy moves down instead.
    EXPECT_GT(toDb(down.at900 / plain.at900), 20.0);
    EXPECT_GT(down.at900, 10.0 * down.at1100);
}

TEST(BodeNetwork, DefaultToneStaysStableBelow44k)
{
    for (const double fs : {22050.0, 32000.0})
    {
        SCOPED_TRACE(fs);
        auto net = makeBode(fs, bodeValues(1.0f, 1.0f, 0.0f, 0.5f));
        const size_t n = static_cast<size_t>(fs);
        const auto out = render(*net, whiteNoise(n), 3 * n);
        ASSERT_TRUE(allFinite(out));
        EXPECT_LT(peak(out), 16.0f);
        // At 22050 Hz the last quarter second starts at sample 60638 of 66150 and must peak no
        // higher than the first second, while the noise was still playing.
        EXPECT_LE(peakIn(out, 3 * n - n / 4, 3 * n), peakIn(out, 0, n));
    }
}

TEST(BodeNetwork, FreezeHoldsTheTailAndMutesTheInput)
{
    const double fs = 48000.0;
    const size_t before = static_cast<size_t>(0.5 * fs);
    const size_t frozen = static_cast<size_t>(5.5 * fs);
    // Without a shift, and with one: a shifted frozen loop must not grow without bound.
    for (const float param1 : {0.0f, 0.02f})
    {
        SCOPED_TRACE(param1);
        // param1 0.02 is a 100 Hz shift, at time 0.5.
        const auto v = bodeValues(0.5f, 1.0f, param1, 0.5f);

        auto withInput = makeBode(fs, v);
        // Both networks are built from the same seed and values, so they differ only in what
        // measureFreeze feeds them.
        auto silent = makeBode(fs, v);
        const auto result = measureFreeze(*withInput, *silent, whiteNoise(before + frozen, 0.5f), fs);
        EXPECT_NEAR(result.holdDb, 0.0, 1.0);
        EXPECT_LT(result.leakDb, -30.0);
    }
}

TEST(BodeNetwork, FullScaleNoiseAtTheCornersStaysFiniteAndBounded)
{
    for (const double fs : {44100.0, 96000.0, 88200.0, 192000.0})
        for (const auto& c : corners())
        {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " time " << c.time << " tone " << c.tone
                                            << " p1 " << c.param1 << " p2 " << c.param2);
            auto net = makeBode(fs, bodeValues(c.time, c.tone, c.param1, c.param2));
            expectFiniteAndBounded(*net, fs, 16.0f);
        }
}
