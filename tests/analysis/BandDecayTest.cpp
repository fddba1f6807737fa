// The decay display's measurement against the renderer's analysis of the same response.
#include "analysis/BandDecay.h"
#include "analysis/IrAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessmark::analysis;

namespace
{
/** A tone per band (low, mid, high), each decaying at its own rate, after a silent pre-delay; in
    quadrature between the channels, so that their energy falls smoothly. */
struct Response
{
    // Both channels are always built with the same length, and the tests pass that length for each
    // of them.
    std::vector<float> left, right;
};

// Returns seconds * rate samples per channel, with the first preDelaySeconds * rate left at zero;
// at 48 kHz, 3.0 s gives 144000 samples and 0.12 s gives 5760 silent ones.
Response decayingNoise(double rate, double seconds, double preDelaySeconds, const double (&t60)[3])
{
    const auto n = static_cast<std::size_t>(seconds * rate);
    const auto start = static_cast<std::size_t>(preDelaySeconds * rate);
    Response r{std::vector<float>(n), std::vector<float>(n)};
    const double centres[3] = {100.0, 1000.0, 8000.0};
    for (std::size_t i = start; i < n; ++i)
    {
        // Time is counted from the end of the pre-delay, so every band starts at full gain at the
        // onset.
        const double t = static_cast<double>(i - start) / rate;
        double l = 0.0, rr = 0.0;
        for (int b = 0; b < 3; ++b)
        {
            // Falls by 60 dB over t60[b] seconds: at t = t60[b] the gain is 10^-3, or 0.001.
            const double gain = std::pow(10.0, -3.0 * t / t60[b]);
            const double phase = 2.0 * 3.14159265358979 * centres[b] * t;
            l += gain * std::sin(phase);
            rr += gain * std::cos(phase);
        }
        // With three bands of at most unit gain, 0.3 keeps each channel within ±0.9, below full
        // scale.
        r.left[i] = static_cast<float>(0.3 * l);
        r.right[i] = static_cast<float>(0.3 * rr);
    }
    return r;
}
} // namespace

TEST(BandDecay, BroadbandFiguresAndOnsetAreTheRenderersOwn)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        const double t60[3] = {2.4, 1.6, 0.8};
        const auto r = decayingNoise(rate, 3.0, 0.12, t60);
        // The renderer's analysis of the whole response at once is the reference that the
        // block-fed accumulator must match.
        const auto whole = analyseImpulseResponse(r.left.data(), r.right.data(), r.left.size(), rate);

        DecayAccumulator accumulator;
        // The second argument is a capacity in seconds (0.5 s gives the 24000 samples of the next
        // test), so 15 s holds the entire 3 s response.
        accumulator.prepare(rate, 15.0);
        // Feeds 512 samples at a time, with a shorter final chunk: at 48 kHz that is 281 full
        // chunks and a last one of 128 samples.
        for (std::size_t i = 0; i < r.left.size(); i += 512)
            accumulator.add(r.left.data() + i, r.right.data() + i,
                            std::min<std::size_t>(512, r.left.size() - i));
        const auto summary = accumulator.summarise();

        ASSERT_FALSE(summary.silent);
        // 0.5 ms is 24 samples at 48 kHz, so the onsets must agree almost to the sample.
        EXPECT_NEAR(summary.onsetSeconds, whole.onsetSeconds, 0.0005);
        // T30 must be within 1% of the reference and EDT within 2%.
        EXPECT_NEAR(summary.broadband.t30, whole.broadband.t30, 0.01 * whole.broadband.t30);
        EXPECT_NEAR(summary.broadband.edt, whole.broadband.edt, 0.02 * whole.broadband.edt);
        // Each band decays at its own rate, in its own order.
        EXPECT_NEAR(summary.bands[kLowBand].t30, t60[0], 0.15 * t60[0]);
        EXPECT_NEAR(summary.bands[kMidBand].t30, t60[1], 0.15 * t60[1]);
        EXPECT_NEAR(summary.bands[kHighBand].t30, t60[2], 0.15 * t60[2]);
        for (const auto& curve : summary.curvesDb)
        {
            ASSERT_FALSE(curve.empty());
            // Each curve is expected in dB relative to its own first point, which is therefore 0.
            EXPECT_NEAR(curve.front(), 0.0f, 1e-4f);
        }
    }
}

TEST(BandDecay, StopsGatheringWhenFullAndMeasuresTheDrop)
{
    DecayAccumulator accumulator;
    accumulator.prepare(48000.0, 0.5);
    // Before any input the drop is exactly zero, not undefined.
    EXPECT_EQ(accumulator.getDropDb(), 0.0) << "nothing heard yet";
    std::vector<float> loud(4800, 0.5f), quiet(4800, 0.0005f);
    accumulator.add(loud.data(), loud.data(), loud.size());
    accumulator.add(quiet.data(), quiet.data(), quiet.size());
    // 0.5 down to 0.0005 is a factor of 1000, which is 20 * log10(1000) = 60 dB.
    EXPECT_NEAR(accumulator.getDropDb(), 60.0, 0.01);
    // At 0.5 s of capacity (24000 samples) the first 9600 samples plus three more blocks fill it
    // exactly; the remaining seven blocks must be ignored.
    for (int i = 0; i < 10; ++i)
        accumulator.add(quiet.data(), quiet.data(), quiet.size());
    EXPECT_TRUE(accumulator.isFull());
    EXPECT_EQ(accumulator.getNumSamples(), 24000u);

    const std::vector<float> silence(4800, 0.0f);
    // After a restart the accumulator takes input again, and all-zero input summarises as silent.
    accumulator.restart();
    accumulator.add(silence.data(), silence.data(), silence.size());
    EXPECT_TRUE(accumulator.summarise().silent);
}
