#include "engine/networks/GlassNetwork.h"

#include "dsp/Primes.h"
#include "engine/networks/SpringyGlassFlowTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace tessmark;
using namespace tessmark::test;

TEST(GlassNetwork, PrimeLengthsAt48k)
{
    GlassNetwork net;
    net.prepare(48000.0);
    EXPECT_EQ(net.getLineLength(0), 2689);   // 0.056 s -> 2688 -> 2689
    EXPECT_EQ(net.getAllpassLength(0), 983); // 0.020346 s -> 977 (prime) -> 983
    for (int i = 0; i < GlassNetwork::kLines; ++i)
    {
        const auto idx = static_cast<size_t>(i);
        const int line = net.getLineLength(i);
        const int ap = net.getAllpassLength(i);
        const auto lineRounded = static_cast<int>(std::floor(kGlassLines[idx].lineSeconds * 48000.0 + 0.5));
        const auto apRounded = static_cast<int>(std::floor(kGlassLines[idx].allpassSeconds * 48000.0 + 0.5));
        EXPECT_TRUE(isPrime(line)) << i;
        EXPECT_TRUE(isPrime(ap)) << i;
        EXPECT_GT(line, lineRounded);
        EXPECT_GT(ap, apRounded);
        for (int m = lineRounded + 1; m < line; ++m)
            EXPECT_FALSE(isPrime(m)) << "line " << i << " skipped the prime " << m;
        for (int m = apRounded + 1; m < ap; ++m)
            EXPECT_FALSE(isPrime(m)) << "allpass " << i << " skipped the prime " << m;
    }
    const std::array<int, 8> lines = {2689, 3037, 3511, 3889, 4273, 4513, 2357, 2113};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(net.getLineLength(i), lines[static_cast<size_t>(i)]) << i;
}

TEST(GlassNetwork, PrimeLengthRoundsHalfUpAndHandlesTinyValues)
{
    EXPECT_EQ(GlassNetwork::primeLength(0.5, 1.0), 2); // rounds to 1 -> 2
    EXPECT_EQ(GlassNetwork::primeLength(2.0, 1.0), 3);
    EXPECT_EQ(GlassNetwork::primeLength(0.0, 1.0), 1);
    EXPECT_EQ(GlassNetwork::primeLength(10.5, 1.0), 13); // 11 is the rounded value, not above it
    EXPECT_EQ(GlassNetwork::primeLength(10.49, 1.0), 11);
}

TEST(GlassNetwork, DecayGainsFollowDecayMs)
{
    GlassNetwork net;
    net.prepare(48000.0);
    const EngineValues v = springsValues(kGlassType, 0.5f, 1.0f, 0.5f, 0.5f);
    EXPECT_NEAR(v.decayMs, 3535.6f, 0.1f);
    net.updateCoefficients(v);
    for (int i = 0; i < GlassNetwork::kLines; ++i)
        EXPECT_NEAR(net.getDecayGain(i),
                    std::pow(10.0, -3.0 * kGlassLines[static_cast<size_t>(i)].lineSeconds / 3.5356), 1e-5);
}

// Below 44.1 kHz the default Tone (16 kHz) is at or above Nyquist: the line low-passes must be clamped to
// 0.43 fs or the network blows up (NaN at 22050 Hz, an infinite coefficient at 32000 Hz).
TEST(GlassNetwork, ToneIsClampedBelow44k)
{
    for (const double rate : {22050.0, 32000.0})
    {
        GlassNetwork net;
        net.setSeed(5);
        net.prepare(rate);
        const EngineValues v = springsValues(kGlassType, 0.5f, 1.0f, 0.5f, 0.5f, 0.3f);
        ASSERT_EQ(v.toneHz, 16000.0f);
        net.updateCoefficients(v);
        for (int i = 0; i < GlassNetwork::kLines; ++i)
        {
            EXPECT_TRUE(std::isfinite(net.getLowPassG(i))) << rate;
            EXPECT_FLOAT_EQ(net.getLowPassG(i), static_cast<float>(std::tan(kPi * 0.43)));
        }
        const auto n = static_cast<size_t>(rate * 2);
        const StereoSignal out = renderStereo(net, noise(n), noise(n, 1.0f, 9));
        EXPECT_TRUE(allFinite(out)) << rate;
        EXPECT_LT(peak(out), 8.0f) << rate;
        EXPECT_GT(stereoEnergy(out, n / 2, n), 0.0) << rate;
    }
}

TEST(GlassNetwork, ToneIsUnchangedAt44kAndAbove)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        GlassNetwork net;
        net.prepare(rate);
        net.updateCoefficients(springsValues(kGlassType, 0.5f, 1.0f, 0.5f, 0.5f));
        EXPECT_EQ(net.getLowPassG(0), static_cast<float>(std::tan(kPi * 16000.0 / rate))) << rate;
    }
}

TEST(GlassNetwork, ModZeroKeepsEveryLineAtItsPrimeLength)
{
    GlassNetwork net;
    net.prepare(48000.0);
    net.updateCoefficients(springsValues(kGlassType, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f));
    render(net, noise(48000, 0.5f), 96000);
    for (int i = 0; i < GlassNetwork::kLines; ++i)
    {
        EXPECT_EQ(net.getLine(i).glide.target, static_cast<float>(net.getLineLength(i)));
        EXPECT_NEAR(net.getLine(i).glide.current, static_cast<float>(net.getLineLength(i)),
                    0.005); // settles within a few ulp
    }
}

// Measured T60 (Schroeder integration, -5 to -35 dB) of the impulse response against decayMs (Glass skew
// 0.4). The decay gain g_i is computed from the nominal line time d_i, but each pass through line i also
// passes its allpass (mean group delay A_i samples), so a pass takes (L_i + 1 + A_i) samples while it loses
// only the dB meant for d_i. Averaged over the eight lines the tail is therefore longer than decayMs by
// mean(L_i + 1 + A_i) / mean(d_i * rate) = 1.34 at 48 kHz. The test checks the measured T60 against that
// prediction (10 %) and that it scales with decayMs; against decayMs itself it measures 1.31 to 1.35 times.
TEST(GlassNetwork, DecayFollowsDecayMs)
{
    const double rate = 48000.0;
    GlassNetwork probe;
    probe.prepare(rate);
    double pass = 0.0, nominal = 0.0;
    for (int i = 0; i < GlassNetwork::kLines; ++i)
    {
        pass += probe.getLineLength(i) + 1 + probe.getAllpassLength(i);
        nominal += kGlassLines[static_cast<size_t>(i)].lineSeconds * rate;
    }
    const double structural = pass / nominal;
    EXPECT_NEAR(structural, 1.34, 0.01);

    std::vector<double> measured, decay;
    for (const float time : {0.35f, 0.5f, 0.6f})
    {
        GlassNetwork net;
        net.setSeed(1);
        net.prepare(rate);
        const EngineValues v = springsValues(kGlassType, time, 1.0f, 0.5f, 0.5f, 0.0f);
        net.updateCoefficients(v);
        const auto length = static_cast<size_t>(rate * static_cast<double>(v.decayMs) / 1000.0 * 2.0);
        const StereoSignal out = render(net, impulse(), length);
        std::vector<float> mono(length);
        for (size_t n = 0; n < length; ++n)
            mono[n] = out.left[n] + out.right[n];
        const double t60 = schroederT60(mono, rate, 30.0);
        const double expected = static_cast<double>(v.decayMs) / 1000.0;
        std::printf("[ measure  ] Glass Time %.2f: decayMs %.1f ms, measured T60 %.1f ms (%.3f x decayMs, "
                    "%.3f x the prediction)\n",
                    static_cast<double>(time), static_cast<double>(v.decayMs), t60 * 1000.0, t60 / expected,
                    t60 / (expected * structural));
        EXPECT_NEAR(t60, expected * structural, 0.1 * expected * structural) << "Time " << time;
        measured.push_back(t60);
        decay.push_back(expected);
    }
    // Proportional to decayMs.
    for (size_t k = 1; k < measured.size(); ++k)
        EXPECT_NEAR(measured[k] / measured[0], decay[k] / decay[0], 0.1 * decay[k] / decay[0]);
}
