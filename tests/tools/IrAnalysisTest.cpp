// The analysis measured on responses whose decay is known by construction.
#include "analysis/IrAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace tessmark::analysis;

constexpr double kRate = 48000.0;

/** White noise under an exponential envelope that falls 60 dB in t60 seconds. */
std::vector<float> decayingNoise(double t60, double seconds, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = noise(generator) *
                 static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(i) / kRate / t60));
    return out;
}

TEST(IrAnalysis, DecayTimesOfExponentialNoiseMatchTheirConstruction)
{
    for (const double t60 : {0.3, 1.2, 4.0})
    {
        SCOPED_TRACE(t60);
        const auto left = decayingNoise(t60, 1.6 * t60, 1);
        const auto right = decayingNoise(t60, 1.6 * t60, 2);
        const auto result = analyseImpulseResponse(left.data(), right.data(), left.size(), kRate);
        EXPECT_NEAR(result.broadband.t30, t60, 0.03 * t60);
        EXPECT_NEAR(result.broadband.t20, t60, 0.03 * t60);
        EXPECT_NEAR(result.broadband.edt, t60, 0.06 * t60);
        for (size_t b = 0; b < kNumOctaveBands; ++b)
        {
            SCOPED_TRACE(kOctaveCentresHz[b]);
            EXPECT_TRUE(result.bandMeasured[b]);
            // Narrow low bands hold few independent samples of the noise, and their filters ring for a
            // few periods, which lengthens very short decays.
            const bool low = kOctaveCentresHz[b] < 300.0;
            EXPECT_NEAR(result.bands[b].t30, t60, (low ? (t60 < 0.5 ? 0.15 : 0.08) : 0.05) * t60);
        }
        // Independent channels: hardly correlated.
        EXPECT_LT(result.iacc, 0.1);
    }
}

TEST(IrAnalysis, BandsSeparateDifferentDecays)
{
    // Slow lows and fast highs, as a damped reverb has them.
    const auto low = decayingNoise(3.0, 5.0, 3);
    const auto high = decayingNoise(0.6, 5.0, 4);
    const auto lowBand = octaveBand(low.data(), low.size(), kRate, 125.0);
    const auto highBand = octaveBand(high.data(), high.size(), kRate, 4000.0);
    std::vector<float> mix(low.size());
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = lowBand[i] + highBand[i];

    const auto result = analyseImpulseResponse(mix.data(), mix.data(), mix.size(), kRate);
    EXPECT_NEAR(result.bands[0].t30, 3.0, 0.3);
    EXPECT_NEAR(result.bands[5].t30, 0.6, 0.06);
    EXPECT_NEAR(result.iacc, 1.0, 1e-6); // identical channels
}

TEST(IrAnalysis, OnsetAndPeakIgnoreAPreDelay)
{
    const double preDelay = 0.25;
    auto left = decayingNoise(1.0, 2.0, 5);
    left.insert(left.begin(), static_cast<size_t>(preDelay * kRate), 0.0f);
    const auto result = analyseImpulseResponse(left.data(), left.data(), left.size(), kRate);
    EXPECT_NEAR(result.onsetSeconds, preDelay, 0.002);
    EXPECT_NEAR(result.broadband.edt, 1.0, 0.08); // the silent pre-delay is not decay
    EXPECT_LT(result.peakDb, 0.0);
    EXPECT_GT(result.peakDb, -12.0);
}

TEST(IrAnalysis, CrossCorrelationFindsASmallInterauralDelay)
{
    const auto left = decayingNoise(1.0, 1.5, 6);
    std::vector<float> right(left.size(), 0.0f);
    const size_t lag = 24; // 0.5 ms
    std::copy(left.begin(), left.end() - static_cast<std::ptrdiff_t>(lag),
              right.begin() + static_cast<std::ptrdiff_t>(lag));
    EXPECT_GT(interauralCrossCorrelation(left.data(), right.data(), left.size(), kRate), 0.95);
    // Beyond the 1 ms window the same delay no longer counts.
    std::vector<float> far(left.size(), 0.0f);
    std::copy(left.begin(), left.end() - 240, far.begin() + 240);
    EXPECT_LT(interauralCrossCorrelation(left.data(), far.data(), left.size(), kRate), 0.1);
}

TEST(IrAnalysis, WhatCannotBeMeasuredIsNotGuessed)
{
    // Cut off 30 dB down: its Schroeder curve still plunges past -35 dB at the cut, but that plunge is
    // the cut, not the decay. Enough range for EDT, not for T20 or T30.
    const auto shortDecay = decayingNoise(6.0, 3.0, 7);
    const auto result =
        analyseImpulseResponse(shortDecay.data(), shortDecay.data(), shortDecay.size(), kRate);
    EXPECT_NEAR(result.broadband.rangeDb, 30.0, 2.0);
    EXPECT_TRUE(std::isnan(result.broadband.t20));
    EXPECT_TRUE(std::isnan(result.broadband.t30));
    EXPECT_NEAR(result.broadband.edt, 6.0, 0.6);

    const std::vector<float> silence(4800, 0.0f);
    const auto silent = analyseImpulseResponse(silence.data(), silence.data(), silence.size(), kRate);
    EXPECT_TRUE(std::isnan(silent.broadband.t20));
    EXPECT_TRUE(std::isinf(silent.peakDb));

    // At 16 kHz the 8 kHz octave reaches past Nyquist.
    const auto lowRate =
        analyseImpulseResponse(shortDecay.data(), shortDecay.data(), shortDecay.size(), 16000.0);
    EXPECT_FALSE(lowRate.bandMeasured[6]);
    EXPECT_TRUE(std::isnan(lowRate.bands[6].t30));
}
} // namespace
