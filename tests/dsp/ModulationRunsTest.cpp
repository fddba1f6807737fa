#include "dsp/ModulationRuns.h"
#include "dsp/GlideDelay.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/QuadratureOsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessmark;

namespace
{

struct SineCase
{
    double hz;        // fast rates wrap the table within a run
    float startPhase; // near the table's end: the first taps wrap at once
    int count;        // short runs take the plain read only, long ones several pieces
};

} // namespace

// The runs must give the oscillator's own sine, read for read, and leave it where its own steps do.
TEST(ModulationRuns, SineRunIsTheOscillatorsSine)
{
    const SineCase cases[] = {{0.5, 0.0f, 64},  {1.7, 4095.9f, 150}, {2300.0, 4095.5f, 97},
                              {0.7, 17.25f, 1}, {0.7, 4095.999f, 5}, {11000.0, 3.0f, 64}};
    for (const auto& c : cases)
    {
        KX_QuadratureOsc run, plain;
        for (auto* osc : {&run, &plain})
        {
            osc->prepare(48000.0);
            osc->setRate(c.hz);
            osc->phase = c.startPhase;
        }
        std::vector<float> out(static_cast<size_t>(c.count));
        modruns::sineRun(run, out.data(), c.count);
        for (int s = 0; s < c.count; ++s)
        {
            plain.readQuadrature();
            ASSERT_EQ(out[static_cast<size_t>(s)], static_cast<float>(plain.quadSin))
                << c.hz << " Hz, sample " << s;
        }
        EXPECT_EQ(run.phase, plain.phase) << c.hz << " Hz";
        EXPECT_EQ(run.quadSin, plain.quadSin) << c.hz << " Hz";

        modruns::phaseRun(run, c.count);
        for (int s = 0; s < c.count; ++s)
            plain.readQuadrature();
        EXPECT_EQ(run.phase, plain.phase) << c.hz << " Hz, phases only";
    }
}

// A delay line read as runs (glide, then reads four at a time) and written as runs must play what the same
// line gives sample by sample, whatever its delay does: a vibrato of the signal in the line, across the
// memory's end, in runs of every length up to the longest that fits.
TEST(ModulationRuns, GlidedReadRunsPlayWhatTheLinePlays)
{
    for (const int runLength : {1, 3, 4, 37, 64, 100})
    {
        GlideDelay run, plain;
        for (auto* line : {&run, &plain})
        {
            line->prepareSamples(48000.0, 400, 0.001);
            line->glide.current = 200.0f;
            line->writeIndex = 371;
        }
        std::vector<float> outRun, outPlain, targets, x;
        for (int s = 0; s < 3000; ++s)
        {
            const auto t = static_cast<float>(s);
            x.push_back(0.5f * std::sin(0.05f * t) + 0.25f * std::sin(0.31f * t));
            // A vibrato of ±60 samples at a few hundred samples per period, and a jump the glide smooths.
            targets.push_back((s < 1500 ? 230.0f : 180.0f) + 60.0f * std::sin(0.013f * t));
        }
        for (int s = 0; s < 3000; ++s)
        {
            plain.setDelaySamples(targets[static_cast<size_t>(s)]);
            outPlain.push_back(plain.process(x[static_cast<size_t>(s)], 0.0f));
        }
        for (int start = 0; start < 3000; start += runLength)
        {
            const int count = std::min(runLength, 3000 - start);
            ASSERT_TRUE(glidesplit::runFits(run, count, 120.0f, 290.0f));
            std::vector<float> y(static_cast<size_t>(count));
            modruns::glideReadRun(run, targets.data() + start, y.data(), count, 0);
            glidesplit::writeRun(run, x.data() + start, y.data(), 1, count, 1.0f);
            outRun.insert(outRun.end(), y.begin(), y.end());
        }
        ASSERT_EQ(outRun, outPlain) << "runs of " << runLength;
        EXPECT_EQ(run.glide.current, plain.glide.current);
        EXPECT_EQ(run.glide.target, plain.glide.target);
        // The line really moved: the vibrato spreads the tone's energy across samples that differ.
        EXPECT_GT(*std::max_element(outRun.begin(), outRun.end()), 0.5f);
    }
}

// Reads that start writes ahead of the line's write position (a line written once more before it is read)
// must be the plain read at that position, from every start across the memory's end.
TEST(ModulationRuns, ReadsAheadOfTheWritePositionAreThePlainReads)
{
    for (const int startAt : {0, 330, 399, 400})
    {
        GlideDelay line;
        line.prepareSamples(48000.0, 400, 0.001);
        for (size_t k = 0; k < line.buffer.size(); ++k)
            line.buffer[k] = std::sin(0.37f * static_cast<float>(k));
        line.writeIndex = startAt;
        float delays[64], out[64];
        for (int s = 0; s < 64; ++s)
            delays[s] =
                120.0f + 50.0f * std::sin(0.3f * static_cast<float>(s)) + 0.001f * static_cast<float>(s);
        for (const int ahead : {0, 1, 5})
        {
            modruns::readRunAt(line, ahead, delays, out, 64);
            for (int s = 0; s < 64; ++s)
                ASSERT_EQ(out[s], glidesplit::readAt(line, glidesplit::aheadOf(line, ahead + s), delays[s]))
                    << "start " << startAt << ", ahead " << ahead << ", sample " << s;
        }
    }
}

// An oscillator stepped ahead and put back must go on as if it had never moved: random draws included.
TEST(ModulationRuns, OscillatorPutBackGoesOnAsBefore)
{
    for (const int shape :
         {static_cast<int>(KX_QuadratureOsc::randSmooth), static_cast<int>(KX_QuadratureOsc::rand),
          static_cast<int>(KX_QuadratureOsc::sine)})
    {
        KX_QuadratureOsc moved, still;
        for (auto* osc : {&moved, &still})
        {
            osc->setSeed(4242);
            osc->prepare(48000.0);
            osc->setRate(900.0); // a wrap, and so a draw, every 53 samples
            for (int s = 0; s < 100; ++s)
                osc->advanceShape(shape);
        }
        const auto before = modruns::OscSteps::of(moved);
        for (int s = 0; s < 500; ++s)
        {
            moved.advanceShape(shape);
            moved.readQuadrature();
        }
        before.into(moved);
        for (int s = 0; s < 500; ++s)
        {
            moved.advanceShape(shape);
            still.advanceShape(shape);
            ASSERT_EQ(moved.value, still.value) << "shape " << shape << ", step " << s;
        }
    }
}
