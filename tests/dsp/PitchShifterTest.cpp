/*
 * Tests PitchShifter's sizes after prepare at two rates, how setInterval turns semitones into a
 * speed or parks the taps at zero, that a 440 Hz sine comes out at the shifted pitch, and that the
 * read positions and output stay in range under loud input. shiftSine runs one shifter through a
 * settling stretch and keeps only the samples after it.
 */
#include "dsp/PitchShifter.h"
#include "dsp/ModSeed.h"

#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessmark;
using tessmark::test::bandEnergy;
using tessmark::test::toDb;

namespace
{

// Runs a prepared shifter on a sine and returns the last n samples.
std::vector<float> shiftSine(double fs, float semitones, double hz, size_t n)
{
    PitchShifter ps;
    ps.prepare(fs);
    ps.shiftMix = 1.0f;
    ps.setInterval(semitones);
    // The first 0.3 s (14400 samples at 48 kHz) is dropped so the glide in from preparation stays
    // out of the measured tail.
    const size_t settle = static_cast<size_t>(0.3 * fs);
    std::vector<float> out;
    out.reserve(n);
    for (size_t i = 0; i < settle + n; ++i)
    {
        const auto x =
            static_cast<float>(0.25 * std::sin(2.0 * test::kTestPi * hz * static_cast<double>(i) / fs));
        const float y = ps.process(x);
        if (i >= settle)
            out.push_back(y);
    }
    return out;
}

} // namespace

TEST(PitchShifter, Dimensions)
{
    struct Case
    {
        double fs;
        int C, span, minDelay, window, half, modAmount;
    };
    // The cases follow from C and span: at 48 kHz window = 5472 - 120 = 5352, half = 5352 / 2 =
    // 2676, minDelay = 120 / 2 = 60; at 44.1 kHz, 4917 / 2 rounds down to 2458.
    const Case cases[] = {{48000.0, 5472, 120, 60, 5352, 2676, 48}, {44100.0, 5027, 110, 55, 4917, 2458, 44}};
    for (const auto& c : cases)
    {
        PitchShifter ps;
        ps.prepare(c.fs);
        EXPECT_EQ(ps.C, c.C);
        EXPECT_EQ(ps.span, c.span);
        EXPECT_EQ(ps.minDelay, c.minDelay);
        EXPECT_EQ(ps.window, c.window);
        EXPECT_EQ(ps.half, c.half);
        EXPECT_EQ(ps.modAmount, c.modAmount);
        EXPECT_EQ(ps.tapA.capacity, c.C);
        EXPECT_EQ(ps.tapB.capacity, c.C);
        EXPECT_EQ(ps.posA, 12.0f);
        EXPECT_EQ(ps.posB, static_cast<float>(c.C / 2));
        EXPECT_EQ(ps.shiftMix, 0.5f);
    }
}

TEST(PitchShifter, IntervalSetsSpeedOrParksTheTaps)
{
    PitchShifter ps;
    ps.prepare(48000.0);
    ps.setInterval(12.0f);
    // Speed is 1 - 2^(s/12): +12 gives 1 - 2 = -1, and -12 gives 1 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(ps.speed, -1.0f);
    ps.setInterval(-12.0f);
    EXPECT_FLOAT_EQ(ps.speed, 0.5f);
    ps.setInterval(0.0f);
    EXPECT_EQ(ps.speed, 0.0f);
    // At zero semitones posA is parked at minDelay + half, 60 + 2676.
    EXPECT_EQ(ps.posA, static_cast<float>(60 + 2676));
}

TEST(PitchShifter, MovesASineByTheInterval)
{
    const double fs = 48000.0;
    const size_t n = 16384;
    struct Case
    {
        float semitones;
        double expectedHz;
    };
    const Case cases[] = {
        {12.0f, 880.0}, {-12.0f, 220.0}, {7.0f, 440.0 * std::pow(2.0, 7.0 / 12.0)}, {0.0f, 440.0}};
    for (const auto& c : cases)
    {
        // A fixed seed makes each case's random draws repeat from run to run; it is cleared again
        // once the run ends.
        ModSeed::setFixed(1);
        const auto out = shiftSine(fs, c.semitones, 440.0, n);
        ModSeed::clear();
        const double target = bandEnergy(out, fs, c.expectedHz * 0.96, c.expectedHz * 1.04);
        const double total = bandEnergy(out, fs, 20.0, 4000.0);
        // At least 80% of the 20–4000 Hz energy must lie within ±4% of the expected pitch.
        EXPECT_GT(target / total, 0.8) << c.semitones << " st: energy lies elsewhere";
        if (c.semitones != 0.0f)
        {
            // For a real shift, the target band must stand over 10 dB above what is left around
            // 440 Hz.
            EXPECT_GT(toDb(target / bandEnergy(out, fs, 425.0, 455.0)), 10.0) << c.semitones << " st";
        }
    }
}

TEST(PitchShifter, ReadPositionsStayInsideTheMemoryAndOutputIsBounded)
{
    for (const float s : {24.0f, 12.0f, 1.0f, -5.0f, -24.0f})
    {
        PitchShifter ps;
        ps.prepare(48000.0);
        ps.shiftMix = 1.0f;
        ps.setInterval(s);
        for (int i = 0; i < 48000; ++i)
        {
            // A ±3 square wave with a 100-sample period, well past unit level, must still give
            // output within ±1.
            const float y = ps.process(i % 100 < 50 ? 3.0f : -3.0f);
            ASSERT_LE(std::fabs(y), 1.0f);
            ASSERT_GE(ps.posA, static_cast<float>(ps.minDelay)) << s;
            ASSERT_LE(ps.posA, static_cast<float>(ps.C - ps.minDelay)) << s;
            ASSERT_GE(ps.posB, static_cast<float>(ps.minDelay)) << s;
            ASSERT_LE(ps.posB, static_cast<float>(ps.C - ps.minDelay)) << s;
        }
    }
}
