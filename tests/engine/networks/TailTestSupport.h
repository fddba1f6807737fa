#pragma once

#include "NetworkTestSupport.h"
#include "dsp/Biquad.h"
#include "dsp/ModSeed.h"
#include "engine/networks/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KELVANE_TEST_HAS_SSE 1
#endif
#include <memory>
#include <vector>

namespace tessmark::test
{

constexpr double kTailRate = 48000.0;

/** The wet chain runs with flush-to-zero and denormals-are-zero; the networks' freeze smoothers rely on
    it to reach exactly 0 after a release (without it they stop at the smallest denormal). */
class WetChainFloatMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef KELVANE_TEST_HAS_SSE
        savedMode = _mm_getcsr();
        _mm_setcsr(savedMode | 0x8040u); // FTZ | DAZ
#endif
    }
    void TearDown() override
    {
#ifdef KELVANE_TEST_HAS_SSE
        _mm_setcsr(savedMode);
#endif
    }

private:
    unsigned savedMode = 0;
};

inline size_t samplesFor(double seconds)
{
    return static_cast<size_t>(seconds * kTailRate);
}

/** A network built with fixed oscillator seeds, prepared at 48 kHz, given `values` and run through a
    quarter second of silence so every delay glide has settled before a test feeds it. */
template <typename Network>
std::unique_ptr<Network> makeSettled(const EngineValues& values, int64_t seed = 1234)
{
    ModSeed::setFixed(seed);
    auto network = std::make_unique<Network>();
    ModSeed::clear();
    network->prepare(kTailRate);
    network->updateCoefficients(values);
    render(*network, {}, samplesFor(0.25));
    return network;
}

/** Deterministic white noise in [-amplitude, amplitude). */
inline std::vector<float> noise(size_t length, float amplitude, uint32_t seed = 12345u)
{
    std::vector<float> x(length);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

/** Both channels' squares summed, as one signal whose square is the stereo energy (for Schroeder). */
inline std::vector<float> stereoMagnitude(const StereoSignal& s)
{
    std::vector<float> m(s.left.size());
    for (size_t n = 0; n < m.size(); ++n)
        m[n] = std::sqrt(s.left[n] * s.left[n] + s.right[n] * s.right[n]);
    return m;
}

inline double stereoEnergy(const StereoSignal& s, size_t from, size_t to)
{
    return energy(s.left, from, to) + energy(s.right, from, to);
}

/** T60 (s) of a network's impulse response over `seconds`, both channels together. */
inline double impulseT60(ReverbNetwork& network, double seconds, double rangeDb = 20.0)
{
    const auto ir = render(network, impulse(0.5f), samplesFor(seconds));
    return schroederT60(stereoMagnitude(ir), kTailRate, rangeDb);
}

/** What a freeze run shows: the frozen tail's energy per half-second window (dB relative to the first),
    how much of a loud input leaks into the frozen tail (dB relative to the tail), and how far the tail
    has fallen 3 s after Freeze was released (dB relative to the last frozen window). */
struct FreezeReport
{
    std::vector<double> windowDb;
    double leakDb = 0.0;
    double releaseDropDb = 0.0;
};

/** Noise band-limited to [loHz, hiHz] by two second-order high-passes and two low-passes, `seconds`
    long and followed by 0.1 s of silence. */
inline std::vector<float> bandNoise(double loHz, double hiHz, double seconds, float amplitude)
{
    auto x = noise(samplesFor(seconds), amplitude);
    Biquad stages[4];
    stages[0].setup(Biquad::highpass, loHz / kTailRate, 0.7071, 0.0);
    stages[1].setup(Biquad::highpass, loHz / kTailRate, 0.7071, 0.0);
    stages[2].setup(Biquad::lowpass, hiHz / kTailRate, 0.7071, 0.0);
    stages[3].setup(Biquad::lowpass, hiHz / kTailRate, 0.7071, 0.0);
    for (auto& v : x)
    {
        double y = static_cast<double>(v);
        for (auto& stage : stages)
            y = stage.process(y);
        v = static_cast<float>(y);
    }
    x.resize(x.size() + samplesFor(0.1), 0.0f);
    return x;
}

/** A Hann-shaped sine burst of `seconds`, followed by as much silence. */
inline std::vector<float> toneBurst(double hz, double seconds, float amplitude)
{
    const size_t length = samplesFor(seconds);
    std::vector<float> x(2 * length, 0.0f);
    for (size_t n = 0; n < length; ++n)
    {
        const double t = static_cast<double>(n);
        const double window = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * t / static_cast<double>(length));
        x[n] = amplitude * static_cast<float>(window * std::sin(2.0 * 3.14159265358979 * hz * t / kTailRate));
    }
    return x;
}

/** Excites two identical networks with `excitation`, freezes both, feeds one silence and the other a loud
    noise for five seconds once the freeze has faded the input out, then releases the first. */
template <typename Network>
FreezeReport runFreeze(const EngineValues& values, const std::vector<float>& excitation)
{
    auto quiet = makeSettled<Network>(values);
    auto loud = makeSettled<Network>(values);

    render(*quiet, excitation, excitation.size());
    render(*loud, excitation, excitation.size());

    quiet->setFreeze(true);
    loud->setFreeze(true);
    const auto settleLength = samplesFor(0.1);
    const auto frozenLength = samplesFor(5.0);
    render(*quiet, {}, settleLength);
    render(*loud, {}, settleLength);
    const auto frozen = render(*quiet, {}, frozenLength);
    const auto fed = render(*loud, noise(frozenLength, 0.5f, 77u), frozenLength);

    FreezeReport report;
    const size_t window = samplesFor(0.5);
    const double first = stereoEnergy(frozen, 0, window);
    for (size_t start = 0; start + window <= frozenLength; start += window)
        report.windowDb.push_back(10.0 * std::log10(stereoEnergy(frozen, start, start + window) / first));

    double leak = 0.0;
    for (size_t n = 0; n < frozenLength; ++n)
    {
        const double dl = static_cast<double>(fed.left[n]) - static_cast<double>(frozen.left[n]);
        const double dr = static_cast<double>(fed.right[n]) - static_cast<double>(frozen.right[n]);
        leak += dl * dl + dr * dr;
    }
    report.leakDb = 10.0 * std::log10(std::max(leak, 1e-30) / stereoEnergy(frozen, 0, frozenLength));

    quiet->setFreeze(false);
    const auto released = render(*quiet, {}, samplesFor(3.0));
    const double lastFrozen = stereoEnergy(frozen, frozenLength - window, frozenLength);
    const auto releasedLength = released.left.size();
    report.releaseDropDb =
        10.0 * std::log10(lastFrozen /
                          std::max(stereoEnergy(released, releasedLength - window, releasedLength), 1e-30));
    return report;
}

/** The impulse response after the network has been reset and its oscillators have run on for a while:
    with no modulation it must not depend on where the oscillators are. */
inline StereoSignal impulseAfterIdle(ReverbNetwork& network, double idleSeconds, double seconds)
{
    network.reset();
    render(network, {}, samplesFor(idleSeconds));
    network.reset();
    return render(network, impulse(0.5f), samplesFor(seconds));
}

inline double maxDifference(const StereoSignal& a, const StereoSignal& b)
{
    double d = 0.0;
    for (size_t n = 0; n < a.left.size(); ++n)
        d = std::max({d, std::abs(static_cast<double>(a.left[n]) - static_cast<double>(b.left[n])),
                      std::abs(static_cast<double>(a.right[n]) - static_cast<double>(b.right[n]))});
    return d;
}

} // namespace tessmark::test
