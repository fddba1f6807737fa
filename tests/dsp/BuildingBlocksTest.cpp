/*
 * Unit tests for the DSP building blocks: the scalar helpers (quantisers, guard, cutoff clamp,
 * ms-to-samples, decay gain, smoother), the prime search used for delay lengths, the gliding delay
 * line, the fixed and modulated allpasses and their four-stage chain, the one-pole filters, the
 * biquad and the input diffuser. Many tests run a batched path (four lines at once, runs, spans,
 * in-place blocks) next to the plain per-sample call on a twin object built the same way, and
 * demand identical bits in outputs and leftover state. The anonymous-namespace helpers give
 * reproducible noise, a delay already sitting on its target, and a steady-state gain probe.
 */
#include "dsp/AllpassChain4.h"
#include "dsp/Biquad.h"
#include "dsp/DspMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/InputDiffuser.h"
#include "dsp/ModAllpass.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/Primes.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"

#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace tessmark;
using tessmark::test::amplitudeAt;
using tessmark::test::kTestPi;

namespace
{

// Returns n floats drawn uniformly from [-1, 1) by an mt19937 with the given seed, so two calls
// with the same seed give the same vector. Tests lean on this to feed identical input to a batched
// object and its per-sample twin, or use different seeds (5 and 6, say) for left and right.
std::vector<float> noise(size_t n, unsigned seed = 1)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> out(n);
    for (auto& v : out)
        v = dist(gen);
    return out;
}

// Prepared at 48 kHz with the delay parked on the target.
GlideDelay settledDelay(float target)
{
    // Built at 48 kHz with 100 ms of memory. Tests use it to get exact sample positions without
    // waiting for the glide to settle.
    GlideDelay d;
    d.prepare(48000.0, 100.0, 0.001);
    d.glide.setPole(0.0f); // the delay sits exactly on the target
    // The target is written after prepare, which starts the glide at 0.1 samples (see
    // PreparedSizesAndStartingGlide).
    d.glide.target = target;
    return d;
}

} // namespace

// ---- helpers ---------------------------------------------------------------------------------------

TEST(DspMath, QuantisersFlushTinyValuesButKeepAudio)
{
    volatile float tiny = 1.0e-12f; // volatile: the arithmetic must happen at run time
    // 1e-12 and its negative must both come back as zero from either quantiser.
    EXPECT_EQ(quantise(tiny), 0.0f);
    EXPECT_EQ(quantiseInput(tiny), 0.0f);
    EXPECT_EQ(quantise(-tiny), 0.0f);
    // A normal audio value passes almost unchanged. quantiseInput is allowed ten times the error
    // of quantise (1e-7 against 1e-8).
    EXPECT_NEAR(quantise(0.3f), 0.3f, 1e-8f);
    EXPECT_NEAR(quantiseInput(0.3f), 0.3f, 1e-7f);
}

TEST(DspMath, GuardRemovesRunawayNegativeValuesOnly)
{
    // -9.94626945e17 is zeroed while -1e17 survives, so the cut-off lies between them. Positive
    // values are never touched however large, and the double overload zeroes -1e30 as the float
    // one does.
    EXPECT_EQ(guard(-9.94626945e17f), 0.0f);
    EXPECT_EQ(guard(-1.0e30f), 0.0f);
    EXPECT_EQ(guard(-1.0e17f), -1.0e17f);
    EXPECT_EQ(guard(1.0e30f), 1.0e30f);
    EXPECT_EQ(guard(-1.0e30), 0.0);
}

TEST(DspMath, CutoffClamp)
{
    struct Case
    {
        double fc, fs, expected;
    };
    // Each row is cutoff, rate, expected. 0.2 Hz is raised to 1 Hz, 25 kHz at 48 kHz is capped at
    // 19 kHz, and at 32 kHz a 20 kHz request drops to 13760 Hz, below the 19 kHz cap. 30 Hz at 96
    // kHz stays as asked.
    const Case cases[] = {
        {0.2, 48000.0, 1.0},         {1000.0, 48000.0, 1000.0},   {25000.0, 48000.0, 19000.0},
        {19000.0, 44100.0, 19000.0}, {20000.0, 32000.0, 13760.0}, {30.0, 96000.0, 30.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(clampCutoff(c.fc, c.fs), c.expected) << c.fc << " Hz at " << c.fs;
}

TEST(DspMath, MsToSamplesTruncates)
{
    // Fractions are dropped, not rounded. For example, 2.86 ms at 48 kHz is 137.28 samples and
    // comes back as 137.
    EXPECT_EQ(msToSamples(10.0, 48000.0), 480);
    EXPECT_EQ(msToSamples(2.86, 48000.0), 137);
    EXPECT_EQ(msToSamples(20.0, 44100.0), 882);
}

TEST(DspMath, DecayGainReachesMinus60DbAfterT60)
{
    // The loop runs three delay lengths from about 2 ms to half a second. For d = 24000 at 48 kHz
    // with t60 = 2.5 s there are 5 passes, so g must be about 10^(-60/100) ≈ 0.251 for g^5 to
    // reach -60 dB.
    for (const double d : {101.0, 2689.0, 24000.0})
    {
        const double fs = 48000.0, t60 = 2.5;
        const double g = static_cast<double>(decayGain(d, fs, t60));
        const double passes = t60 * fs / d;
        EXPECT_NEAR(20.0 * std::log10(std::pow(g, passes)), -60.0, 1e-3) << d;
    }
}

TEST(DspMath, SmootherSettlesWithinItsTime)
{
    OnePoleSmoother s;
    s.setTime(0.01, 48000.0);
    s.target = 1.0f;
    // 480 steps at 48 kHz is the 10 ms set above. The settled fraction 1 - e^(-2π) ≈ 0.9981 shows
    // the time is treated as 2π time constants, not one.
    for (int i = 0; i < 480; ++i)
        s.step();
    EXPECT_NEAR(s.current, 1.0 - std::exp(-2.0 * kTestPi), 1e-4); // one time constant of 2 pi
    for (int i = 0; i < 48000; ++i)
        s.step();
    EXPECT_NEAR(s.current, 1.0f, 1e-5f); // single precision settles a few ulps short
}

// ---- primes ----------------------------------------------------------------------------------------

TEST(Primes, SmallestPrimeAbove)
{
    // The answer is strictly above n, so a prime maps to the next prime (7 → 11). n of 0 or below
    // gives 1, so the result is not always prime.
    const std::pair<int, int> cases[] = {{-3, 1}, {0, 1},   {1, 2},   {2, 3},   {3, 5},   {4, 5},    {7, 11},
                                         {8, 11}, {13, 17}, {15, 17}, {31, 37}, {63, 67}, {480, 487}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(smallestPrimeAbove(n), expected) << n;
}

TEST(Primes, AgreesWithASieveAndNeverReturnsAPowerOfTwo)
{
    constexpr int kMax = 20000;
    // 200 spare slots leave room for the prime above the last n tested (19999 → 20011). Slots 0
    // and 1 are never marked, but no p or k below 4 is looked up.
    std::vector<bool> composite(kMax + 200, false);
    for (int i = 2; i < static_cast<int>(composite.size()); ++i)
        if (!composite[static_cast<size_t>(i)])
            for (int j = 2 * i; j < static_cast<int>(composite.size()); j += i)
                composite[static_cast<size_t>(j)] = true;
    for (int n = 3; n < kMax; ++n)
    {
        const int p = smallestPrimeAbove(n);
        ASSERT_GT(p, n);
        ASSERT_FALSE(composite[static_cast<size_t>(p)]) << n << " -> " << p;
        // Every number strictly between n and p must be composite; otherwise a smaller prime above
        // n was skipped.
        for (int k = n + 1; k < p; ++k)
            ASSERT_TRUE(composite[static_cast<size_t>(k)]) << n << " skipped prime " << k;
        // p & (p - 1) is zero only for a power of two. This checks outright that no returned
        // length is one.
        ASSERT_NE(p & (p - 1), 0) << "power of two " << p;
    }
}

TEST(Primes, DescendingPrimeTableFromAStartTime)
{
    // The smear tables: the prime above P, P, then the primes below P.
    const int pA = smallestPrimeAbove(msToSamples(5.0, 48000.0));
    // 5 ms is 240 samples and 6 ms is 288, so the start primes are 241 and 293. The table steps up
    // one prime and down two from each. Below 2 there is no prime and largestPrimeBelow returns 0.
    const int pB = smallestPrimeAbove(msToSamples(6.0, 48000.0));
    EXPECT_EQ(smallestPrimeAbove(pA), 251);
    EXPECT_EQ(pA, 241);
    EXPECT_EQ(largestPrimeBelow(pA), 239);
    EXPECT_EQ(largestPrimeBelow(239), 233);
    EXPECT_EQ(smallestPrimeAbove(pB), 307);
    EXPECT_EQ(pB, 293);
    EXPECT_EQ(largestPrimeBelow(pB), 283);
    EXPECT_EQ(largestPrimeBelow(283), 281);
    EXPECT_EQ(largestPrimeBelow(3), 2);
    EXPECT_EQ(largestPrimeBelow(2), 0);
}

// ---- GlideDelay ------------------------------------------------------------------------------------

// Four lines read side by side must match each line's own read and advance bit for bit: moving targets,
// write positions that wrap (one starting at the capacity itself), and lines of unequal memory, which take
// the line-by-line path.
TEST(GlideDelay, FourLinesReadSideBySideMatchTheirOwnReads)
{
    // With equal memories all four lines have 500 slots. Otherwise they have 500, 537, 574 and
    // 611, which sends readFour down its line-by-line path.
    for (const bool equalMemories : {true, false})
    {
        std::array<GlideDelay, 4> wide, plain;
        for (size_t j = 0; j < 4; ++j)
            for (auto* line : {&wide[j], &plain[j]})
            {
                line->prepareSamples(48000.0, equalMemories ? 500 : 500 + 37 * static_cast<int>(j), 0.002);
                line->glide.current = 150.0f + 40.0f * static_cast<float>(j);
                for (size_t k = 0; k < line->buffer.size(); ++k)
                    line->buffer[k] = std::sin(0.37f * static_cast<float>(k) + static_cast<float>(j));
                line->writeIndex = j == 0 ? line->capacity : 97 * static_cast<int>(j);
            }
        constexpr int kCount = 64;
        // Both tables are kCount rows of four, one row per sample and one column per line. The
        // targets follow a slow sine around a different centre for each line.
        float targets[kCount][4], out[kCount][4];
        for (int s = 0; s < kCount; ++s)
            for (int j = 0; j < 4; ++j)
                targets[s][j] =
                    120.0f + 60.0f * static_cast<float>(j) + 30.0f * std::sin(0.2f * static_cast<float>(s));

        GlideDelay* const lines[4] = {&wide[0], &wide[1], &wide[2], &wide[3]};
        // The wide lines read all 64 samples in one call. Each plain line then walks its own copy
        // of the write index, because read does not move it and advance returns the next position.
        glidesplit::readFour(lines, targets[0], out[0], 4, kCount);
        for (size_t j = 0; j < 4; ++j)
        {
            int wi = plain[j].writeIndex;
            for (int s = 0; s < kCount; ++s)
            {
                // The plain line's target is set before every read, so it glides along the same
                // per-sample targets the wide call was given.
                plain[j].glide.target = targets[s][j];
                const float expected = glidesplit::read(plain[j], wi);
                wi = glidesplit::advance(plain[j], wi);
                ASSERT_EQ(out[s][j], expected) << "line " << j << " sample " << s;
            }
            EXPECT_EQ(wide[j].glide.current, plain[j].glide.current);
            EXPECT_EQ(wide[j].glide.target, plain[j].glide.target);
            EXPECT_EQ(wide[j].writeIndex, plain[j].writeIndex); // reads leave the writes to the caller
        }
    }
}

// Writes of a run must leave the memory and state of one write per sample: across the wrap point, from a
// write position at the memory's end, with a scale and interleaved (strided) sources.
TEST(GlideDelay, RunOfWritesMatchesOneWriteAtATime)
{
    // The memory holds 45 slots. Twenty writes from 37 or 41 cross the wrap, and 45 starts right
    // at the memory's end.
    for (const int startAt : {0, 37, 41, 45})
    {
        GlideDelay run, plain;
        for (auto* line : {&run, &plain})
        {
            line->prepareSamples(48000.0, 45, 0.002);
            line->writeIndex = startAt;
        }
        // Sources are interleaved three to a frame. Passing x + 1 and y + 1 with stride 3 picks
        // elements 1, 4, 7 and so on, which is what the plain loop indexes as 1 + 3 * s.
        float x[3 * 20], y[3 * 20];
        for (int k = 0; k < 3 * 20; ++k)
        {
            x[k] = 0.3f * std::sin(0.7f * static_cast<float>(k)) + 1e-9f;
            y[k] = std::cos(0.3f * static_cast<float>(k));
        }
        // The run applies the 0.35 scale to x itself. The plain loop matches by scaling each
        // sample before write, while y goes in unscaled.
        glidesplit::writeRun(run, x + 1, y + 1, 3, 20, 0.35f);
        for (int s = 0; s < 20; ++s)
            glidesplit::write(plain, x[1 + 3 * s] * 0.35f, y[1 + 3 * s]);
        // Beyond the memory, the write positions (integer and float), lastInput and lastOutput
        // must all match the one-at-a-time line.
        EXPECT_EQ(run.buffer, plain.buffer) << "from " << startAt;
        EXPECT_EQ(run.writeIndex, plain.writeIndex) << "from " << startAt;
        EXPECT_EQ(run.writeIndexF, plain.writeIndexF);
        EXPECT_EQ(run.lastInput, plain.lastInput);
        EXPECT_EQ(run.lastOutput, plain.lastOutput);
    }
}

TEST(GlideDelay, PreparedSizesAndStartingGlide)
{
    GlideDelay d;
    d.prepare(48000.0, 500.0, 0.001);
    // 500 ms at 48 kHz gives 24000 slots and 48 samples per ms. The glide starts at 0 and heads
    // for 0.1 samples.
    EXPECT_EQ(d.capacity, 24000);
    EXPECT_EQ(d.buffer.size(), 24000u);
    EXPECT_EQ(d.samplesPerMs, 48);
    EXPECT_FLOAT_EQ(d.glide.target, 0.1f);
    EXPECT_EQ(d.glide.current, 0.0f);
}

TEST(GlideDelay, TargetZeroPassesInputUnchanged)
{
    GlideDelay d;
    d.prepare(48000.0, 100.0, 0.001);
    d.glide.target = 0.0f;
    const auto x = noise(2000);
    for (float v : x)
        ASSERT_EQ(d.process(v * 1.0e-3f, 0.9f), v * 1.0e-3f); // raw input, not the quantised one
}

TEST(GlideDelay, ReturnsInputOneSampleLaterThanTheTarget)
{
    for (const float target : {1.0f, 10.0f, 333.0f})
    {
        GlideDelay d;
        d.prepare(48000.0, 100.0, 0.001);
        d.glide.target = target;
        // 4800 silent samples (100 ms) let the glide reach the target before the impulse goes in.
        for (int i = 0; i < 4800; ++i) // let the glide settle
            d.process(0.0f, 0.0f);
        // The impulse comes out one sample after the target: target 10 gives it at sample 11. The
        // 1e-4 tolerance allows for a glide still a hair short of the target.
        const int late = static_cast<int>(target) + 1;
        for (int i = 0; i <= late + 3; ++i)
        {
            const float y = d.process(i == 0 ? 1.0f : 0.0f, 0.0f);
            EXPECT_NEAR(y, i == late ? 1.0f : 0.0f, 1e-4f) << "target " << target << " sample " << i;
        }
    }
}

TEST(GlideDelay, FeedbackEchoesEvery101SamplesHalving)
{
    auto d = settledDelay(100.0f);
    std::vector<float> out(1000);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = d.process(i == 0 ? 1.0f : 0.0f, 0.5f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        // With target 100, echoes land every 101 samples. The first, at 101, is the impulse
        // unscaled, and each later one is halved by the 0.5 feedback: 0.5 at 202, 0.25 at 303,
        // zero everywhere else.
        const float expected =
            (i > 0 && i % 101 == 0) ? std::pow(0.5f, static_cast<float>(i / 101 - 1)) : 0.0f;
        ASSERT_NEAR(out[i], expected, 1e-6f) << i;
    }
}

TEST(GlideDelay, FractionalTargetInterpolatesBetweenNeighbours)
{
    auto d = settledDelay(4.25f);
    std::vector<float> out(10);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = d.process(i == 0 ? 1.0f : 0.0f, 0.0f);
    // A target of 4.25 puts the impulse at 5.25 samples. Linear interpolation splits it 0.75 into
    // sample 5 and 0.25 into sample 6.
    EXPECT_NEAR(out[5], 0.75f, 1e-6f);
    EXPECT_NEAR(out[6], 0.25f, 1e-6f);
}

TEST(GlideDelay, TargetsOutsideTheMemoryWrapAndStayFinite)
{
    // The memory is 4800 slots, so 4801 is just past it, 1e7 far past it, and both negatives fall
    // below it. Only finite output is required, not any particular delay.
    for (const float target : {4801.0f, 1.0e7f, -50.0f, -1.0e30f})
    {
        auto d = settledDelay(target);
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE(std::isfinite(d.process(std::sin(0.01f * static_cast<float>(i)), 0.5f))) << target;
    }
}

TEST(GlideDelay, ClearSilencesTheMemory)
{
    auto d = settledDelay(50.0f);
    for (int i = 0; i < 100; ++i)
        d.process(1.0f, 0.5f);
    d.clear();
    // 200 samples cover the 51-sample path several times over, so any value left in the memory or
    // the feedback path would show.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(d.process(0.0f, 0.5f), 0.0f);
}

// ---- allpasses -------------------------------------------------------------------------------------

// A line stepped as a span (the pre-delay) must give what sample-by-sample process(x, 0) gives, bit for
// bit, and leave the same state behind: at every rate's memory, for delays under a sample, of a few
// samples, of a block and nearly the whole memory, settled and gliding (a new target in the middle),
// whatever the spans' lengths, across many wraps of the memory.
TEST(GlideDelay, SpansWithoutFeedbackMatchSampleBySampleSteps)
{
    struct Case
    {
        double rate;
        float first, second; // delay targets in samples; second is set halfway
        int span;
    };
    // Each row is rate, first target, second target, span length. 1501 ms is 33097 slots at 22050
    // Hz and 288192 at 192 kHz, so 33074.9 and 288000 read from nearly the whole memory. 0.00005
    // tests a delay far under one sample.
    const Case cases[] = {
        {22050.0, 0.5f, 0.5f, 64},         {48000.0, 3.7f, 3.7f, 1},
        {48000.0, 377.93f, 377.93f, 256},  {48000.0, 377.93f, 12.25f, 100},
        {44100.0, 0.00005f, 2.0f, 512},    {96000.0, 1.0f, 4410.6f, 4096},
        {192000.0, 96.0f, 288000.0f, 333}, {22050.0, 33074.9f, 33074.9f, 8192},
    };
    for (const auto& c : cases)
    {
        GlideDelay span, plain;
        for (auto* line : {&span, &plain})
        {
            line->prepare(c.rate, 1501.0, 0.002); // the pre-delay's memory; a short glide settles soon
            line->glide.current = c.first;
            line->glide.target = c.first;
        }
        // At least four times the memory, and never under 20000 samples, so the write index wraps
        // several times.
        const int total = std::max(4 * span.capacity, 20000);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> x(static_cast<size_t>(total)), expected(x.size());
        for (auto& v : x)
            v = noise(rng);
        for (int i = 0; i < total; ++i)
        {
            if (i == total / 2)
                plain.glide.target = c.second;
            expected[static_cast<size_t>(i)] = plain.process(x[static_cast<size_t>(i)], 0.0f);
        }
        for (int start = 0; start < total; start += c.span)
        {
            // The span holding the midpoint is cut there, so the new target takes effect on the
            // same sample as in the plain loop. Otherwise the glides would drift apart by up to a
            // span.
            if (total / 2 >= start && total / 2 < start + c.span)
            {
                // The new target at the same sample as the plain line's.
                const int head = total / 2 - start;
                // processSpan works in place: x ends up holding the output, which is why x is
                // compared with expected below.
                span.processSpan(x.data() + start, head);
                span.glide.target = c.second;
                span.processSpan(x.data() + start + head, std::min(c.span, total - start) - head);
                continue;
            }
            span.processSpan(x.data() + start, std::min(c.span, total - start));
        }
        bool same = true;
        for (size_t i = 0; i < x.size() && same; ++i)
            same = x[i] == expected[i];
        EXPECT_TRUE(same) << c.rate << " Hz, " << c.first << " -> " << c.second << " samples, spans of "
                          << c.span;
        EXPECT_EQ(span.writeIndex, plain.writeIndex);
        EXPECT_EQ(span.glide.current, plain.glide.current);
        EXPECT_EQ(span.lastOutput, plain.lastOutput);
        EXPECT_EQ(span.lastInput, plain.lastInput);
        EXPECT_TRUE(std::equal(span.buffer.begin(), span.buffer.end(), plain.buffer.begin()));
    }
}

TEST(FixedAllpass, ImpulseAnswerWithUnitDelay)
{
    // With gain 0.5 and one sample of delay, the first output is 0.5 × input and the second is 1 -
    // 0.5² = 0.75. From then on each output is -0.5 times the previous one. Memories of 1 and 7
    // slots must give the same numbers.
    const float expected[] = {0.5f, 0.75f, -0.375f, 0.1875f, -0.09375f, 0.046875f};
    for (const int capacity : {1, 7})
    {
        FixedAllpass ap;
        ap.prepare(capacity);
        ap.delay = 1;
        for (size_t i = 0; i < std::size(expected); ++i)
            EXPECT_NEAR(ap.process(i == 0 ? 1.0f : 0.0f, 0.5f), expected[i], 2e-8f)
                << "capacity " << capacity << " sample " << i;
    }
}

TEST(FixedAllpass, PreservesEnergyAndKeepsMemoryOnTheQuantiserGrid)
{
    // An allpass keeps energy, so the squared impulse response over 20000 samples must sum to 1.
    // Every stored value must be 0 or at least 7.45e-9, so nothing smaller, denormals included,
    // may sit in the memory.
    FixedAllpass ap;
    ap.prepare(37);
    double energy = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double y = static_cast<double>(ap.process(i == 0 ? 1.0f : 0.0f, 0.7f));
        energy += y * y;
        for (float v : ap.buffer)
            ASSERT_TRUE(v == 0.0f || std::fabs(v) >= 7.45e-9f) << "sample " << i; // no denormals
    }
    EXPECT_NEAR(energy, 1.0, 1e-5);
    for (float v : ap.buffer) // what is left of the tail is at most one grid step of the 0.1 offset
        EXPECT_LE(std::fabs(v), 7.46e-9f);
}

// A run across samples must be the per-sample steps bit for bit: at a delay shorter than the memory, at
// the whole memory (each step reads the slot it overwrites), across wrap points, for runs up to the delay.
TEST(FixedAllpass, RunsMatchSampleBySampleSteps)
{
    struct Case
    {
        int capacity, delay;
    };
    // Each row is capacity and delay. Delay equal to capacity (37/37, 64/64) makes each step read
    // the slot it is about to overwrite, while 37/20 and 101/64 use part of the memory.
    for (const Case c : {Case{37, 37}, Case{37, 20}, Case{64, 64}, Case{101, 64}})
    {
        FixedAllpass plain, runs;
        plain.prepare(c.capacity);
        runs.prepare(c.capacity);
        uint32_t seed = 3u;
        int done = 0;
        for (int call = 0; call < 400; ++call)
        {
            // Run lengths cycle through 1 to delay, e.g. 1, 14, 27, 3, … for delay 37, so runs
            // start at many different positions relative to the wrap.
            const int len = 1 + (call * 13) % c.delay;
            std::vector<float> x(static_cast<size_t>(len)), y(static_cast<size_t>(len));
            for (auto& v : x)
            {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
            for (size_t i = 0; i < x.size(); ++i)
                y[i] = plain.process(x[i], 0.62f, c.delay);
            // The run overwrites x in place, so x now holds what the per-sample calls put in y.
            runs.processRun(x.data(), len, 0.62f, c.delay);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(x[i], y[i]) << "capacity " << c.capacity << " delay " << c.delay << " sample "
                                      << done + static_cast<int>(i);
            done += len;
        }
        EXPECT_EQ(runs.writeIndex, plain.writeIndex);
        EXPECT_EQ(runs.buffer, plain.buffer);
    }
}

TEST(ModAllpass, MatchesFixedAllpassAtSettledIntegerDelays)
{
    const auto x = noise(3000);
    for (const int d : {1, 5, 64})
    {
        ModAllpass mod;
        mod.prepare(100);
        // With pole 0 the delay sits on the integer target at once. Outputs must agree within a
        // few ulps (ASSERT_FLOAT_EQ), not to the bit.
        mod.glide.setPole(0.0f); // no glide: exactly the target
        FixedAllpass fixed;
        fixed.prepare(100);
        fixed.delay = d;
        for (float v : x)
            ASSERT_FLOAT_EQ(mod.process(d, v, 0.6f), fixed.process(v, 0.6f)) << d;
    }
}

TEST(ModAllpass, ZeroGlideReadsTheWholeMemory)
{
    const auto x = noise(3000, 7);
    ModAllpass mod;
    mod.prepare(720);
    mod.glide.setPole(0.0f);
    // Setting b to zero after setPole(0) pins the delay at 0. The result must equal a FixedAllpass
    // of the same 720 slots with no delay set, where the target 123 plays no part.
    mod.glide.b = 0.0f; // both coefficients zero: the delay stays 0 whatever the target
    FixedAllpass fixed;
    fixed.prepare(720);
    for (float v : x)
        ASSERT_FLOAT_EQ(mod.process(123, v, 0.5f), fixed.process(v, 0.5f));
}

TEST(AllpassChain4, PrimeAndPlainDelays)
{
    AllpassChain4 chain;
    chain.prepare(48000.0, 47.0);
    // In prime mode 10 ms is 480 samples, which becomes the prime 487. Each of the four delays
    // must be prime, fit in its allpass's memory and be the same on both sides.
    chain.setDelays(true, 10.0, 23.0, 41.0, 47.0);
    EXPECT_EQ(chain.leftDelay[0], 487.0f);
    for (size_t j = 0; j < 4; ++j)
    {
        const int d = static_cast<int>(chain.leftDelay[j]);
        EXPECT_TRUE(isPrime(d)) << d;
        EXPECT_LE(d, chain.left[j].capacity);
        EXPECT_EQ(chain.leftDelay[j], chain.rightDelay[j]);
    }
    // Without primes the lengths are the plain sample counts: 15 ms is 720 at 48 kHz and 41 ms is
    // 1968.
    chain.setDelays(false, 15.0, 24.0, 33.0, 41.0);
    EXPECT_FLOAT_EQ(chain.leftDelay[0], 720.0f);
    EXPECT_FLOAT_EQ(chain.rightDelay[3], 1968.0f);
}

TEST(AllpassChain4, SidesAreIndependentAllpasses)
{
    AllpassChain4 chain;
    chain.prepare(48000.0, 17.0);
    chain.setDelays(true, 2.0, 5.0, 11.0, 17.0);
    chain.setGains(0.8f, 0.75f, 0.72f, 0.65f);
    double energy = 0.0;
    // The left side gets an impulse and the right side only silence, which must stay exactly zero.
    // 200000 samples let the four allpasses in series hand back nearly all of the unit energy.
    for (int i = 0; i < 200000; ++i)
    {
        const double y = static_cast<double>(chain.processLeft(i == 0 ? 1.0f : 0.0f));
        energy += y * y;
        ASSERT_EQ(chain.processRight(0.0f), 0.0f);
    }
    EXPECT_NEAR(energy, 1.0, 1e-3);
}

// ---- one-pole filters ------------------------------------------------------------------------------

namespace
{

// Drives the filter with a 0.01-amplitude sine for 96000 samples and keeps only the second half,
// so the start-up transient is dropped. Returns the measured amplitude at f divided by 0.01. The
// phase is worked out in double before the cast to float.
template <typename Filter> double steadyGain(Filter&& step, double f, double fs)
{
    std::vector<double> out;
    for (int i = 0; i < 96000; ++i)
    {
        const double y = step(0.01f * std::sin(static_cast<float>(2.0 * kTestPi * f * i / fs)));
        if (i >= 48000)
            out.push_back(y);
    }
    return amplitudeAt(out, fs, f) / 0.01;
}

} // namespace

TEST(TptOnePole, HalfPowerAtCutoffAndComplementaryHighPass)
{
    TptOnePole lp;
    lp.prepare(48000.0);
    lp.setCutoff(1000.0);
    // A TPT lowpass at its cutoff passes √0.5 ≈ 0.707 (-3 dB), and near unity an octave-and-more
    // below it, as at 50 Hz.
    EXPECT_NEAR(steadyGain([&](float x) { return static_cast<double>(lp.lowpass(x)); }, 1000.0, 48000.0),
                std::sqrt(0.5), 0.01);
    EXPECT_NEAR(steadyGain([&](float x) { return static_cast<double>(lp.lowpass(x)); }, 50.0, 48000.0), 1.0,
                0.01);

    TptOnePole a, b;
    a.prepare(48000.0);
    b.prepare(48000.0);
    a.setCutoff(300.0);
    b.setCutoff(300.0);
    // Two filters with the same cutoff and fed the same input: highpass plus lowpass must give
    // back the input within 1e-6, so the two outputs split the signal without loss.
    for (float v : noise(1000))
        ASSERT_NEAR(a.highpass(v) + b.lowpass(v), v, 1e-6f);
}

TEST(TptOnePole, CutoffIsClampedUnlessAskedNotTo)
{
    TptOnePole f;
    f.prepare(48000.0);
    // 30 kHz is clamped to 19 kHz at 48 kHz, so g = tan(π × 19000 / 48000). setCutoffUnclamped
    // keeps 22 kHz, and G is always 1 / (1 + g).
    f.setCutoff(30000.0);
    EXPECT_FLOAT_EQ(f.g, static_cast<float>(std::tan(kTestPi * 19000.0 / 48000.0)));
    f.setCutoffUnclamped(22000.0);
    EXPECT_FLOAT_EQ(f.g, static_cast<float>(std::tan(kTestPi * 22000.0 / 48000.0)));
    EXPECT_FLOAT_EQ(f.G, 1.0f / (1.0f + f.g));
}

TEST(SatOnePole, LinearForSmallInputs)
{
    SatOnePole sat;
    TptOnePole lin;
    sat.prepare(48000.0);
    lin.prepare(48000.0);
    sat.setCutoff(2000.0);
    lin.setCutoff(2000.0);
    for (float v : noise(5000))
    {
        // At 1e-3 the saturating state stays in its near-linear range, so it must track the linear
        // one-pole within 1e-8.
        const float x = 1.0e-3f * v;
        ASSERT_NEAR(sat.process(x), lin.lowpass(x), 1e-8f);
    }
}

TEST(SatOnePole, DcSettlesAtTheInverseTanh)
{
    // The saturating state makes the DC gain grow with level: u settles near atanh(u), so roughly x
    // comes back when the caller feeds tanh(x).
    for (const float u : {0.1f, 0.5f, 0.9f})
    {
        SatOnePole sat;
        sat.prepare(48000.0);
        sat.setCutoff(20.0); // a low cut-off: the pole term barely shifts the balance
        float y = 0.0f;
        for (int i = 0; i < 96000; ++i)
            y = sat.process(u);
        // The tolerance is 1% of the expected value. For u = 0.5 that is about 0.549 ± 0.0055.
        EXPECT_NEAR(y, std::atanh(u), 0.01f * std::atanh(u)) << u;
    }
}

TEST(SatOnePole, BoundedByTheCallersTanh)
{
    std::mt19937 gen(11);
    std::normal_distribution<float> dist(0.0f, 1.0e6f);
    for (const double fc : {20.0, 4700.0, 19000.0})
    {
        SatOnePole sat;
        sat.prepare(48000.0);
        sat.setCutoff(fc);
        float peak = 0.0f;
        for (int i = 0; i < 10 * 48000; ++i)
        {
            // noise, then a held full-scale level, then a slow overdriven sine
            const float x = i < 48000       ? dist(gen)
                            : i < 4 * 48000 ? 1.0e6f
                                            : 1.0e6f * std::sin(0.001f * static_cast<float>(i));
            // The input is a tanh, so it lies in [-1, 1]. tanh of the held 1e6 rounds to exactly
            // 1.0f, whose atanh is unbounded, yet the peak must stay under 4 and still exceed 0.5.
            const float y = sat.process(std::tanh(x));
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_LT(peak, 4.0f) << fc;
        EXPECT_GT(peak, 0.5f) << fc;
    }
}

// ---- Biquad ----------------------------------------------------------------------------------------

TEST(Biquad, PeakAtZeroDbIsTransparent)
{
    // Four cutoffs from 20 Hz at 48 kHz up to 0.45 of the rate, each at three Q values. A 0 dB
    // peak must pass noise within 1e-12.
    for (const double fc : {20.0 / 48000.0, 0.01, 0.2, 0.45})
        for (const double q : {0.3, 0.7071, 8.0})
        {
            Biquad b;
            b.setup(Biquad::peak, fc, q, 0.0);
            for (float v : noise(500))
                ASSERT_NEAR(b.process(static_cast<double>(v)), static_cast<double>(v), 1e-12)
                    << fc << " " << q;
        }
}

// The networks skip an EQ that says it passes through: it must then be exactly the identity, and must not
// say so while a boosted past still rings in its state.
TEST(Biquad, PassesThroughOnlyWhenExactlyTransparent)
{
    for (const double fs : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        Biquad b;
        b.setup(Biquad::peak, 1500.0 / fs, 0.618, 0.0);
        // At 0 dB the coefficients must flag pass-through, and the output cast back to float must
        // equal the input exactly.
        ASSERT_TRUE(b.passesThrough()) << fs;
        for (float v : noise(500))
            ASSERT_EQ(static_cast<float>(b.process(static_cast<double>(v))), v) << fs;
        EXPECT_TRUE(b.passesThrough()) << fs;

        b.setup(Biquad::peak, 1500.0 / fs, 0.618, 6.0);
        EXPECT_FALSE(b.passesThrough());
        for (float v : noise(50))
            b.process(static_cast<double>(v));
        // After 50 boosted samples the state holds non-zero values. Returning to 0 dB resets the
        // coefficients but must still not report pass-through while that state remains.
        b.setup(Biquad::peak, 1500.0 / fs, 0.618, 0.0);
        EXPECT_FALSE(b.passesThrough()) << "state still ringing";
    }
}

TEST(Biquad, ResponsesAtTheirCharacteristicFrequencies)
{
    const double fs = 48000.0;
    struct Case
    {
        int type;
        double fc, q, gainDb, probeHz, expectedGain, tolerance;
    };
    // Each row is type, cutoff Hz, Q, gain dB, probe Hz, expected linear gain, tolerance. 0.016 at
    // 8 kHz is about -36 dB, three octaves above a 1 kHz lowpass. The bandpass peaks at unity and
    // the notch at zero. ±6 dB is 10^(±0.3) ≈ 1.995 or 0.501, and ±12 dB is 10^(±0.6) ≈ 3.98 or
    // 0.251.
    const Case cases[] = {
        {Biquad::lowpass, 1000.0, 0.7071, 0.0, 1000.0, std::sqrt(0.5), 0.01},
        {Biquad::lowpass, 1000.0, 0.7071, 0.0, 100.0, 1.0, 0.01},
        {Biquad::lowpass, 1000.0, 0.7071, 0.0, 8000.0, 0.016, 0.01},
        {Biquad::highpass, 70.2, 0.7071, 0.0, 70.2, std::sqrt(0.5), 0.01},
        {Biquad::highpass, 70.2, 0.7071, 0.0, 5000.0, 1.0, 0.01},
        {Biquad::bandpass, 730.0, 2.0, 0.0, 730.0, 1.0, 0.01},
        {Biquad::bandpass, 730.0, 2.0, 0.0, 7300.0, 0.06, 0.03},
        {Biquad::notch, 3000.0, 1.0, 0.0, 3000.0, 0.0, 0.01},
        {Biquad::peak, 2000.0, 1.0, 6.0, 2000.0, std::pow(10.0, 0.3), 0.02},
        {Biquad::peak, 2000.0, 1.0, -6.0, 2000.0, std::pow(10.0, -0.3), 0.02},
        {Biquad::lowShelf, 500.0, 0.7071, 12.0, 20.0, std::pow(10.0, 0.6), 0.05},
        {Biquad::lowShelf, 500.0, 0.7071, -12.0, 20.0, std::pow(10.0, -0.6), 0.01},
        {Biquad::highShelf, 2000.0, 0.7071, 6.0, 20000.0, std::pow(10.0, 0.3), 0.05},
        {Biquad::highShelf, 2000.0, 0.7071, -6.0, 20000.0, std::pow(10.0, -0.3), 0.02},
        {Biquad::highShelf, 2000.0, 0.7071, -6.0, 50.0, 1.0, 0.01},
    };
    for (const auto& c : cases)
    {
        Biquad b;
        b.setup(c.type, c.fc / fs, c.q, c.gainDb);
        const double gain =
            steadyGain([&](float x) { return b.process(static_cast<double>(x)); }, c.probeHz, fs);
        EXPECT_NEAR(gain, c.expectedGain, c.tolerance) << "type " << c.type << " probe " << c.probeHz;
    }
}

TEST(Biquad, UnknownTypeKeepsCoefficients)
{
    Biquad b;
    b.setup(Biquad::lowpass, 0.1, 0.7071, 0.0);
    const Biquad before = b;
    // Type 7 matches none of the known types. Every coefficient must stay as the lowpass set it.
    b.setup(7, 0.3, 2.0, 6.0);
    EXPECT_EQ(b.a0, before.a0);
    EXPECT_EQ(b.a1, before.a1);
    EXPECT_EQ(b.a2, before.a2);
    EXPECT_EQ(b.b1, before.b1);
    EXPECT_EQ(b.b2, before.b2);
}

// ---- InputDiffuser ---------------------------------------------------------------------------------

TEST(InputDiffuser, CapacityBeforeAndAfterPreparation)
{
    InputDiffuser d;
    // An unprepared diffuser already has 882-slot stages, which is 20 ms at 44.1 kHz. After
    // prepare(48000) the stages hold 960 slots (20 ms at 48 kHz), and the first left delay is 137
    // samples, 2.86 ms truncated.
    EXPECT_EQ(d.leftStages[0].capacity, 882);
    d.prepare(48000.0);
    EXPECT_EQ(d.leftStages[3].capacity, 960);
    EXPECT_EQ(d.leftStages[0].delay, 137);
    EXPECT_EQ(d.rightStages[3].delay, 440);
}

TEST(InputDiffuser, KeepsChannelsSeparate)
{
    InputDiffuser d;
    d.prepare(48000.0);
    std::vector<float> left(48000, 0.0f), right(48000, 0.0f);
    left[0] = 1.0f;
    // A unit impulse goes in on the left only, with amount 1. The right must stay exactly zero,
    // and the left must spread the impulse while keeping its energy.
    d.process(left.data(), right.data(), 48000, 1.0f);
    double energy = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(right[i], 0.0f) << i;
        energy += static_cast<double>(left[i]) * static_cast<double>(left[i]);
    }
    EXPECT_LT(std::fabs(left[0]), 0.5f); // the impulse has been smeared
    EXPECT_NEAR(energy, 1.0, 1e-3);
}

// The diffuser runs its allpasses stage by stage over runs; sample by sample, every stage in turn, is the
// plain form: the same numbers at low and high rates, in blocks shorter and longer than a run, with the
// amount moving (the smoother steps per sample).
TEST(InputDiffuser, RunsAreTheSampleBySampleSteps)
{
    // Two rates, and block lengths from single samples to more than the whole first half of the
    // signal.
    for (const double fs : {22050.0, 96000.0})
        for (const int block : {1, 37, 300, 5000})
        {
            SCOPED_TRACE(::testing::Message() << fs << " Hz, blocks of " << block);
            InputDiffuser runs, plain;
            runs.prepare(fs);
            plain.prepare(fs);
            auto left = noise(12000, 5), right = noise(12000, 6);
            auto wantL = left, wantR = right;
            for (size_t i = 0; i < wantL.size(); ++i)
            {
                const float amount = i < 6000 ? 0.7f : 0.2f;
                float l = wantL[i], r = wantR[i];
                for (size_t j = 0; j < 4; ++j)
                {
                    // The reference runs all four stages per sample on each channel, then mixes
                    // dry and diffused by e, with the smoother stepped once per sample.
                    l = plain.leftStages[j].process(l, InputDiffuser::kGain);
                    r = plain.rightStages[j].process(r, InputDiffuser::kGain);
                }
                const float e = std::clamp(amount + plain.amountSmoother.step(), 0.0f, 1.0f);
                wantL[i] = wantL[i] * (1.0f - e) + l * e;
                wantR[i] = wantR[i] * (1.0f - e) + r * e;
            }
            for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block))
            {
                const int n = static_cast<int>(std::min(static_cast<size_t>(block), left.size() - start));
                // Amount changes only on a block boundary in the engine; here the block holding sample 6000
                // is cut there.
                const int first = start < 6000 ? static_cast<int>(std::min<size_t>(6000 - start, n)) : 0;
                // first is the part of this block before sample 6000, where the amount switches.
                // The block holding sample 6000 is split so both versions change amount on the
                // same sample.
                if (first > 0)
                    runs.process(left.data() + start, right.data() + start, first, 0.7f);
                if (n > first)
                    runs.process(left.data() + start + first, right.data() + start + first, n - first, 0.2f);
            }
            EXPECT_EQ(left, wantL);
            EXPECT_EQ(right, wantR);
        }
}

TEST(InputDiffuser, AmountZeroLeavesTheSignalUntouched)
{
    InputDiffuser d;
    d.prepare(48000.0);
    auto left = noise(2048, 3);
    auto right = noise(2048, 4);
    const auto l0 = left, r0 = right;
    // With amount 0 both channels must come back bit for bit equal to the input.
    d.process(left.data(), right.data(), 2048, 0.0f);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
}
