/*
 * Tests a modulation-source base and a table-driven oscillator with quadrature reads, random hold
 * and smoothed random shapes, plus a global seed switch. The oscillator steps a float phase
 * through tables of N slots by an increment taken from the rate and sample rate, and draws new
 * random values from a 48-bit generator as the phase wraps. Many tests run two identically seeded
 * oscillators side by side, one through a batched run and one through the per-sample step, and
 * require their value, phase and held random state to match exactly afterwards. Others check that
 * a zero increment never changes the output or moves the seed.
 */
#include "dsp/ModSeed.h"
#include "dsp/QuadratureOsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using namespace tessmark;

namespace
{

// N is the table length; the phase runs over table slots from 0 up to N (4096, as the quadrature
// test's bound shows).
constexpr int N = KX_QuadratureOsc::kTableSize;
constexpr double kPiD = 3.14159265358979323846;

// A fixed default seed keeps every test's random draws reproducible.
KX_QuadratureOsc makeOsc(double fs, double hz, int64_t seed = 12345)
{
    KX_QuadratureOsc osc;
    osc.setSeed(seed);
    osc.prepare(fs);
    osc.setRate(hz);
    return osc;
}

} // namespace

TEST(ModSource, BaseDoesNothingAndDispatchesToTheOscillator)
{
    // The base's advance calls do nothing and its output stays 0.
    KX_ModSource base;
    base.advance();
    base.advanceScaled(2.0);
    EXPECT_EQ(base.getOutput(), 0.0);
    EXPECT_TRUE(base.name.empty());

    // Through the base pointer, getOutput dispatches to the oscillator. The value comes from the
    // phase before the step: at phase 0 the cosine table gives 1, whereas one 1000 Hz step (about
    // 85.3 slots) on would give about 0.991.
    std::unique_ptr<KX_ModSource> src = std::make_unique<KX_QuadratureOsc>();
    auto& osc = static_cast<KX_QuadratureOsc&>(*src);
    osc.prepare(48000.0);
    osc.setRate(1000.0);
    osc.shape = KX_QuadratureOsc::cosine;
    src->advance();
    EXPECT_DOUBLE_EQ(src->getOutput(), 1.0);
    // Unipolar output maps v to (v + 1) / 2: -1 gives 0 and 0.5 gives 0.75.
    osc.unipolar = true;
    osc.value = -1.0;
    EXPECT_DOUBLE_EQ(src->getOutput(), 0.0);
    osc.value = 0.5;
    EXPECT_DOUBLE_EQ(src->getOutput(), 0.75);
}

TEST(ModSource, ShapeNames)
{
    const char* expected[] = {"Sin",           "Cos",       "Tri",     "Ramp Up", "Ramp Down",  "Square",
                              "Square Smooth", "Blip Down", "Blip Up", "Rand",    "Rand Smooth"};
    // kShapeNames is indexed by shape number, in the order of the shape constants.
    for (int i = 0; i < KX_QuadratureOsc::kNumShapes; ++i)
        EXPECT_STREQ(KX_QuadratureOsc::kShapeNames[i], expected[i]);
}

TEST(QuadratureOscTables, Landmarks)
{
    const double* sinT = KX_QuadratureOsc::table(KX_QuadratureOsc::sine);
    const double* cosT = KX_QuadratureOsc::table(KX_QuadratureOsc::cosine);
    const double* tri = KX_QuadratureOsc::table(KX_QuadratureOsc::triangle);
    const double* up = KX_QuadratureOsc::table(KX_QuadratureOsc::rampUp);
    const double* down = KX_QuadratureOsc::table(KX_QuadratureOsc::rampDown);
    const double* sq = KX_QuadratureOsc::table(KX_QuadratureOsc::square);
    const double* sqs = KX_QuadratureOsc::table(KX_QuadratureOsc::squareSmooth);

    // A quarter table is the sine's peak and half the cosine's trough; the triangle reaches +1 at
    // a quarter and -1 at three quarters.
    EXPECT_NEAR(sinT[N / 4], 1.0, 1e-15);
    EXPECT_NEAR(cosT[N / 2], -1.0, 1e-15);
    EXPECT_EQ(tri[0], 0.0);
    EXPECT_EQ(tri[N / 4], 1.0);
    EXPECT_EQ(tri[3 * N / 4], -1.0);
    EXPECT_EQ(up[0], 0.0);
    // The ramp rises from 0 to nearly 1 over the first half, jumps to -1 + 1/(N/2) at the middle
    // (-1 + 1/2048 for N 4096), and climbs back to about 0 by the last slot.
    EXPECT_NEAR(up[N / 2 - 1], 1.0, 1e-3);
    EXPECT_NEAR(up[N / 2], -1.0 + 1.0 / (N / 2), 1e-15);
    EXPECT_NEAR(up[N - 1], 0.0, 1e-15);
    for (int i = 0; i < N; ++i)
    {
        ASSERT_EQ(down[i], -up[i]);
        ASSERT_EQ(sq[i], i < N / 2 ? 1.0 : -1.0);
        ASSERT_LE(std::fabs(sqs[i]), 1.0);
    }
    // The smoothed square lags: it starts at 0, approaches +1 during the first half, then swings down.
    EXPECT_NEAR(sqs[0], 0.005, 1e-12);
    EXPECT_GT(sqs[N / 2 - 1], 0.99);
    EXPECT_LT(sqs[N - 1], -0.99);
}

TEST(QuadratureOscTables, BlipDownAndBlipUp)
{
    const double* blip = KX_QuadratureOsc::table(KX_QuadratureOsc::blipDown);
    const double* blipUp = KX_QuadratureOsc::table(KX_QuadratureOsc::blipUp);
    // The down blip starts at 0, jumps to 1 at slot 1 and then falls strictly; the up blip is its
    // mirror by index.
    EXPECT_EQ(blip[0], 0.0);
    EXPECT_NEAR(blip[1], 1.0, 1e-6);
    EXPECT_NEAR(blip[N - 1], -1.0, 1e-3);
    for (int i = 2; i < N; ++i)
        ASSERT_LT(blip[i], blip[i - 1]) << i; // falls all the way from 1 to -1
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(blipUp[i], blip[N - 1 - i]);
}

TEST(QuadratureOsc, SineFollowsItsRate)
{
    const double fs = 48000.0, hz = 3.0;
    auto osc = makeOsc(fs, hz);
    double worst = 0.0;
    int wraps = 0;
    for (int i = 0; i < 480000; ++i)
    {
        const float before = osc.phase;
        osc.advanceShape(KX_QuadratureOsc::sine);
        // A wrap shows up as the phase going down after a step.
        if (osc.phase < before)
            ++wraps;
        if (i < 4800) // the float phase accumulator drifts slowly; compare the shape early on
            worst = std::max(worst, std::fabs(osc.value - std::sin(2.0 * kPiD * hz * i / fs)));
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_NEAR(wraps, 30, 1); // ten seconds at 3 Hz
}

TEST(QuadratureOsc, HermiteReadIsCloserToTheSineAndScaleSetsSpeed)
{
    // A zero rate keeps each phase where it is set, so both reads sample the same point; the
    // Hermite oscillator gets the sine as its shape because advanceScaled reads the stored shape,
    // while advanceShape takes it as an argument.
    auto lin = makeOsc(48000.0, 0.0);
    auto herm = makeOsc(48000.0, 0.0);
    herm.shape = KX_QuadratureOsc::sine;
    for (const float ph : {0.5f, 100.25f, 1023.75f, 4095.5f})
    {
        lin.phase = ph;
        herm.phase = ph;
        lin.advanceShape(KX_QuadratureOsc::sine);
        herm.advanceScaled(1.0);
        // The phase in table slots maps to the angle 2π·ph/N; with N 4096, 1023.75 is just under a
        // quarter turn.
        const double truth = std::sin(2.0 * kPiD * static_cast<double>(ph) / N);
        EXPECT_LT(std::fabs(herm.value - truth), 1e-9) << ph;
        EXPECT_LT(std::fabs(herm.value - truth), std::fabs(lin.value - truth) + 1e-15) << ph;
    }

    // advanceScaled(2.0) moves twice the increment, matched by two plain advances; the 0.1
    // tolerance absorbs float rounding over 1000 steps.
    auto a = makeOsc(48000.0, 5.0);
    auto b = makeOsc(48000.0, 5.0);
    for (int i = 0; i < 1000; ++i)
    {
        a.advanceScaled(2.0);
        b.advance();
        b.advance();
    }
    EXPECT_NEAR(a.phase, b.phase, 0.1f); // same speed up to float rounding
}

TEST(QuadratureOsc, RandomHoldChangesOncePerPeriodWithinRange)
{
    const double fs = 48000.0, hz = 100.0; // one period = 480 samples
    auto osc = makeOsc(fs, hz);
    double previous = osc.value;
    int changes = 0;
    std::set<double> seen;
    for (int i = 0; i < 48000; ++i)
    {
        const float phaseBefore = osc.phase;
        osc.advanceRandomHold();
        const bool wrapped = osc.phase < phaseBefore;
        if (osc.value != previous)
        {
            ++changes;
            // At 100 Hz the increment is 4096·100/48000 ≈ 8.533 slots, so 480 steps make exactly
            // one turn and a change may only land at a wrap.
            ASSERT_EQ(i % 480, 0) << "changed mid-period at " << i;
        }
        // The bipolar value lies in [-1, 1) and the held unipolar draw in [0, 1).
        ASSERT_GE(osc.value, -1.0);
        ASSERT_LT(osc.value, 1.0);
        ASSERT_GE(osc.heldUnipolar, 0.0);
        ASSERT_LT(osc.heldUnipolar, 1.0);
        if (wrapped)
            seen.insert(osc.heldBipolar);
        previous = osc.value;
    }
    // 48000 samples are 100 periods, so at least 98 changes and 95 distinct held values show that
    // draws rarely repeat.
    EXPECT_GE(changes, 98);
    EXPECT_LE(changes, 100);
    EXPECT_GE(seen.size(), 95u);
}

TEST(QuadratureOsc, RandomHoldIsTheRandShape)
{
    auto a = makeOsc(48000.0, 37.0, 99);
    auto b = makeOsc(48000.0, 37.0, 99);
    for (int i = 0; i < 20000; ++i)
    {
        a.advanceRandomHold();
        b.advanceShape(KX_QuadratureOsc::rand);
        // For the same seed and rate, the hold method and the rand shape give the same value and
        // held draw at every step.
        ASSERT_EQ(a.value, b.value);
        ASSERT_EQ(a.heldUnipolar, b.heldUnipolar);
    }
}

TEST(QuadratureOsc, SmoothRandomRunIsTheRandSmoothShape)
{
    // Runs of several lengths (none at all included) across many draws.
    auto a = makeOsc(48000.0, 370.0, 99);
    auto b = makeOsc(48000.0, 370.0, 99);
    float run[257];
    for (int i = 0; i < 400; ++i)
    {
        // Counts cycle through 0 to 257, the most that run can hold.
        const int count = (i * 37) % 258;
        a.smoothRandomRun(run, count);
        for (int j = 0; j < count; ++j)
        {
            b.advanceShape(KX_QuadratureOsc::randSmooth);
            // Each run entry is the float smoothed value the per-sample step would leave.
            ASSERT_EQ(run[j], b.smoothCurrent);
        }
        // After every run the whole state matches, so runs and single steps can be mixed freely.
        ASSERT_EQ(a.value, b.value);
        ASSERT_EQ(a.phase, b.phase);
        ASSERT_EQ(a.randomTarget, b.randomTarget);
        ASSERT_EQ(a.heldUnipolar, b.heldUnipolar);
    }
}

TEST(QuadratureOsc, TableRunIsTheTableShape)
{
    // Runs of several lengths (none at all included) across many wraps and their draws, for the sine and
    // another table.
    for (const int shape : {int(KX_QuadratureOsc::sine), int(KX_QuadratureOsc::triangle)})
    {
        auto a = makeOsc(48000.0, 370.0, 99);
        auto b = makeOsc(48000.0, 370.0, 99);
        float run[257];
        for (int i = 0; i < 400; ++i)
        {
            const int count = (i * 37) % 258;
            a.tableRun(shape, run, count);
            for (int j = 0; j < count; ++j)
            {
                b.advanceShape(shape);
                // A table run writes the value as a float.
                ASSERT_EQ(run[j], static_cast<float>(b.value));
            }
            ASSERT_EQ(a.value, b.value);
            ASSERT_EQ(a.phase, b.phase);
            ASSERT_EQ(a.heldBipolar, b.heldBipolar);
            ASSERT_EQ(a.heldUnipolar, b.heldUnipolar);
        }
    }
}

TEST(QuadratureOsc, PhaseRunIsThePhaseStep)
{
    auto a = makeOsc(48000.0, 370.0, 99);
    auto b = makeOsc(48000.0, 370.0, 99);
    for (int i = 0; i < 400; ++i)
    {
        const int count = (i * 37) % 258;
        // phaseRun must leave the phase and the held draws where the same number of phase-only
        // steps would.
        a.phaseRun(count);
        for (int j = 0; j < count; ++j)
            b.advancePhaseOnly();
        ASSERT_EQ(a.phase, b.phase);
        ASSERT_EQ(a.heldBipolar, b.heldBipolar);
        ASSERT_EQ(a.heldUnipolar, b.heldUnipolar);
    }
}

TEST(QuadratureOsc, ZeroIncrementNeverChangesAndNeverDraws)
{
    enum Read
    {
        linear,
        hermite,
        quadrature,
        hold
    };
    // Every shape is tried with each of the four read methods.
    for (int shape = 0; shape < KX_QuadratureOsc::kNumShapes; ++shape)
        for (const Read read : {linear, hermite, quadrature, hold})
        {
            auto osc = makeOsc(48000.0, 0.0);
            osc.phase = 1234.5f;
            osc.shape = shape;
            // With the smoothed value already at its target the glide is at rest, so the smooth
            // shape has nothing left to move.
            osc.smoothCurrent = osc.randomTarget; // the smoothed random at rest
            const uint64_t seed = osc.randomSeed;
            auto step = [&]
            {
                if (read == linear)
                    osc.advanceShape(shape);
                else if (read == hermite)
                    osc.advanceScaled(3.0);
                else if (read == quadrature)
                    osc.readQuadrature();
                else
                    osc.advanceRandomHold();
            };
            // One step first, so the values compared are ones read from the fixed phase.
            step();
            const double value = osc.value, s = osc.quadSin, c = osc.quadCos;
            for (int i = 0; i < 10000; ++i)
            {
                step();
                ASSERT_EQ(osc.value, value) << shape << " " << read;
                ASSERT_EQ(osc.quadSin, s);
                ASSERT_EQ(osc.quadCos, c);
            }
            // No draw was made: after 10001 steps the seed is untouched.
            EXPECT_EQ(osc.randomSeed, seed) << shape;
            EXPECT_EQ(osc.phase, 1234.5f);
        }
}

TEST(QuadratureOsc, SmoothRandomGlidesToTheDrawnTargetInOneSecondForm)
{
    // At rate 0 no new target is drawn, and smoothA is exp(-2π/fs) per sample, so after 48000
    // samples from 0 the value is 0.5·(1 − e^(-2π)), about 0.4991.
    auto osc = makeOsc(48000.0, 0.0);
    osc.randomTarget = 0.5f;
    for (int i = 0; i < 48000; ++i)
        osc.advanceShape(KX_QuadratureOsc::randSmooth);
    EXPECT_NEAR(osc.value, 0.5 * (1.0 - std::exp(-2.0 * kPiD)), 1e-3);
    EXPECT_EQ(osc.value, static_cast<double>(osc.smoothCurrent));
}

TEST(QuadratureOsc, QuadratureReadsAreNinetyDegreesApartAndDoNotDraw)
{
    auto osc = makeOsc(48000.0, 1000.0);
    const uint64_t seed = osc.randomSeed;
    for (int i = 0; i < 48000; ++i)
    {
        osc.readQuadrature();
        // Sine and cosine reads lie on the unit circle to within 1e-6.
        ASSERT_NEAR(osc.quadSin * osc.quadSin + osc.quadCos * osc.quadCos, 1.0, 1e-6);
        if (std::fabs(osc.quadSin) > 0.01) // the square is +1 where the sine is positive
        {
            ASSERT_EQ(osc.quadSquare, osc.quadSin > 0.0 ? 1.0 : -1.0);
        }
        // The phase stays within [0, 4096).
        ASSERT_GE(osc.phase, 0.0f);
        ASSERT_LT(osc.phase, 4096.0f);
    }
    EXPECT_EQ(osc.randomSeed, seed);
}

TEST(QuadratureOsc, PrepareKeepsPhaseAndHeldValuesAndRescalesTheIncrement)
{
    auto osc = makeOsc(48000.0, 2.0);
    // 30000 steps at 2 Hz are 1.25 periods, so a wrap has happened and a held value has been
    // drawn.
    for (int i = 0; i < 30000; ++i)
        osc.advanceRandomHold();
    const float phase = osc.phase;
    const double held = osc.heldBipolar;
    // Re-preparing at 96 kHz keeps phase and held draw but gives increment 4096·2/96000 ≈ 0.0853,
    // smoothA exp(-2π/96000) and smoothB 1 − smoothA.
    osc.prepare(96000.0);
    EXPECT_EQ(osc.phase, phase);
    EXPECT_EQ(osc.heldBipolar, held);
    EXPECT_FLOAT_EQ(osc.increment, static_cast<float>(4096.0 * 2.0 / 96000.0));
    EXPECT_FLOAT_EQ(osc.smoothA, std::exp(-6.2831853f / 96000.0f));
    EXPECT_FLOAT_EQ(osc.smoothB, 1.0f - osc.smoothA);
}

TEST(QuadratureOsc, RandomFloatsAreUniformInUnitInterval)
{
    KX_QuadratureOsc osc;
    osc.setSeed(42);
    double sum = 0.0;
    int low = 0;
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i)
    {
        const float r = osc.nextRandomFloat();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        sum += static_cast<double>(r);
        low += r < 0.25f ? 1 : 0;
    }
    // Over 200000 draws the mean must be within 0.005 of 0.5 and the share below 0.25 within 0.005
    // of a quarter.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 0.25, 0.005);

    // Seed 0: the first state is 11, whose top 32 of 48 bits are zero.
    osc.setSeed(0);
    EXPECT_EQ(osc.nextRandomFloat(), 0.0f);
    // Seeds equal modulo 2^48 give the same sequence.
    KX_QuadratureOsc a, b;
    a.setSeed(7);
    b.setSeed(7 + (int64_t{1} << 48));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(a.nextRandomFloat(), b.nextRandomFloat());
}

TEST(ModSeed, ClockSeedsDifferAndFixedSeedsRepeat)
{
    // After clear, seeds come from the clock: 64 oscillators built in a row all get different
    // seeds.
    ModSeed::clear();
    std::set<uint64_t> seeds;
    for (int i = 0; i < 64; ++i)
        seeds.insert(KX_QuadratureOsc().randomSeed);
    EXPECT_EQ(seeds.size(), 64u);

    // The fixed seed is taken at construction, so a and b share it even though clear is called
    // before they run.
    ModSeed::setFixed(2024);
    KX_QuadratureOsc a, b;
    ModSeed::clear();
    EXPECT_EQ(a.randomSeed, b.randomSeed);
    a.prepare(48000.0);
    b.prepare(48000.0);
    a.setRate(300.0);
    b.setRate(300.0);
    for (int i = 0; i < 5000; ++i)
    {
        a.advanceRandomHold();
        b.advanceRandomHold();
        ASSERT_EQ(a.value, b.value);
    }
    // Once cleared, two fresh oscillators differ again.
    EXPECT_NE(KX_QuadratureOsc().randomSeed, KX_QuadratureOsc().randomSeed);
}
