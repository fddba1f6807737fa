/*
 * Feeds the frequency shifter a 0.5-amplitude sine at 48 kHz, throws away a settling stretch, and
 * measures the part it adds (output minus input) in narrow bands around the sum and difference
 * frequencies. The tests check that the balance ends each pick one sideband and its middle gives
 * both equally, that amount scales the added level, and that the input passes through unchanged
 * when the shift is zero or amount is zero. Each test builds its own shifter, calling prepare and
 * setShift before setting amount and balance, as addedPart does.
 */
#include "dsp/FrequencyShifter.h"

#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tessmark;
using tessmark::test::bandEnergy;
using tessmark::test::toDb;

namespace
{

constexpr double kFs = 48000.0;

// The part the shifter adds to a sine (output minus input), after the branches have settled.
std::vector<float> addedPart(double sineHz, double shiftHz, float balance, size_t n = 16384)
{
    FrequencyShifter fsh;
    fsh.prepare(kFs);
    fsh.setShift(shiftHz);
    fsh.amount = 1.0f;
    fsh.balance = balance;
    // 4800 samples is 0.1 s at 48 kHz, long enough for the branches to settle before anything is
    // recorded.
    const size_t settle = 4800;
    std::vector<float> out;
    for (size_t i = 0; i < settle + n; ++i)
    {
        const auto x =
            static_cast<float>(0.5 * std::sin(2.0 * test::kTestPi * sineHz * static_cast<double>(i) / kFs));
        const float y = fsh.process(x);
        if (i >= settle)
            out.push_back(y - x);
    }
    return out;
}

double energyNear(const std::vector<float>& x, double hz)
{
    // A 30 Hz band: for a 1000 Hz sine shifted by 100 Hz the bands are 1085–1115 and 885–915 Hz,
    // well apart.
    return bandEnergy(x, kFs, hz - 15.0, hz + 15.0);
}

} // namespace

TEST(FrequencyShifter, EachBalanceEndSelectsOneSideband)
{
    struct Case
    {
        double sineHz, shiftHz;
    };
    const Case cases[] = {{1000.0, 100.0}, {300.0, 150.0}, {5000.0, 700.0}, {12000.0, 2500.0}};
    for (const auto& c : cases)
    {
        const auto diffSide = addedPart(c.sineHz, c.shiftHz, 1.0f);
        const auto sumSide = addedPart(c.sineHz, c.shiftHz, 0.0f);
        const double up = c.sineHz + c.shiftHz, down = c.sineHz - c.shiftHz;
        // cos*p - sin*q moves the sine up, cos*p + sin*q moves it down; the other side is suppressed.
        EXPECT_GT(toDb(energyNear(diffSide, up) / energyNear(diffSide, down)), 30.0) << c.sineHz;
        EXPECT_GT(toDb(energyNear(sumSide, down) / energyNear(sumSide, up)), 30.0) << c.sineHz;
        // The added part must also carry at least 30 dB less at the input's own pitch than at the
        // shifted one.
        EXPECT_GT(toDb(energyNear(diffSide, up) / energyNear(diffSide, c.sineHz)), 30.0) << c.sineHz;
    }
}

TEST(FrequencyShifter, HalfBalanceGivesBothSidebandsEqually)
{
    const auto both = addedPart(1000.0, 100.0, 0.5f);
    EXPECT_NEAR(toDb(energyNear(both, 1100.0) / energyNear(both, 900.0)), 0.0, 0.5);
}

TEST(FrequencyShifter, ShiftedPartHasTheInputsLevelScaledByAmount)
{
    // amount 1: 0.5 * s, and s carries the sine at full level, so the added part is half the input.
    const auto added = addedPart(1000.0, 100.0, 1.0f);
    double peak = 0.0;
    // The first 2000 recorded samples are skipped before taking the peak.
    for (size_t i = 2000; i < added.size(); ++i)
        peak = std::max(peak, std::fabs(static_cast<double>(added[i])));
    EXPECT_NEAR(peak, 0.25, 0.01);
}

TEST(FrequencyShifter, PassesInputWhenDisabledOrSilent)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    FrequencyShifter off;
    off.prepare(kFs);
    off.setShift(0.0);
    off.amount = 0.34f;
    FrequencyShifter silent;
    silent.prepare(kFs);
    silent.setShift(200.0);
    silent.amount = 0.0f;
    // Zero shift disables the shifter even with a nonzero amount, while amount zero leaves it
    // enabled; both must still return x exactly.
    EXPECT_FALSE(off.enabled);
    EXPECT_TRUE(silent.enabled);
    for (int i = 0; i < 1000; ++i)
    {
        const float x = dist(gen);
        ASSERT_EQ(off.process(x), x);
        ASSERT_EQ(silent.process(x), x);
    }
    EXPECT_EQ(off.osc.phase, 0.0f); // nothing ran
}
