#pragma once

#include "dsp/Biquad.h"
#include "engine/networks/NetworkTestSupport.h"
#include "engine/networks/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessmark::test
{

/** Tone's plain value (Hz) for a normalised Tone: 100..16000 with skew 0.4. */
inline float toneHzFor(float tone)
{
    return 100.0f + 15900.0f * std::pow(tone, 2.5f);
}

/** Engine values for normalised Time and Tone, everything else at its default. */
inline EngineValues valuesFor(float time, float tone)
{
    EngineValues v;
    v.time = time;
    v.decayMs = decayMsFor(time);
    v.tone = tone;
    v.toneHz = toneHzFor(tone);
    return v;
}

/** Uniform white noise in [-amplitude, amplitude), reproducible. */
inline std::vector<float> whiteNoise(size_t n, float amplitude = 1.0f, uint32_t seed = 12345u)
{
    std::vector<float> x(n);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

inline std::vector<float> sine(size_t n, double fs, double hz, float amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude *
               static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * hz * static_cast<double>(i) / fs));
    return x;
}

/** Noise through a second-order high-pass at lo and low-pass at hi (Hz): programme-like material
    whose energy sits where a reverb tail lives. */
inline std::vector<float> bandNoise(size_t n, double fs, double lo, double hi, float amplitude = 1.0f)
{
    auto x = whiteNoise(n, amplitude);
    Biquad hp, lp;
    hp.setup(Biquad::highpass, lo / fs, 0.7071, 0.0);
    lp.setup(Biquad::lowpass, hi / fs, 0.7071, 0.0);
    for (auto& v : x)
        v = static_cast<float>(lp.process(hp.process(static_cast<double>(v))));
    return x;
}

/** Normalised Time, Tone, Param 1, Param 2 at 0 and 1 each: the sixteen corners. */
struct Corner
{
    float time, tone, param1, param2;
};

inline std::vector<Corner> corners()
{
    std::vector<Corner> c;
    for (int mask = 0; mask < 16; ++mask)
        c.push_back({static_cast<float>(mask & 1), static_cast<float>((mask >> 1) & 1),
                     static_cast<float>((mask >> 2) & 1), static_cast<float>((mask >> 3) & 1)});
    return c;
}

inline std::vector<float> slice(const std::vector<float>& x, size_t from, size_t to)
{
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to)};
}

/** Sum of both channels' energy over [from, to). */
inline double stereoEnergy(const StereoSignal& s, size_t from, size_t to)
{
    return energy(s.left, from, to) + energy(s.right, from, to);
}

/** Peak of both channels over [from, to). */
inline float peakIn(const StereoSignal& s, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t n = from; n < std::min(to, s.left.size()); ++n)
        p = std::max({p, std::abs(s.left[n]), std::abs(s.right[n])});
    return p;
}

/** Energy of the sample-wise difference of two renders of equal length. */
inline double differenceEnergy(const StereoSignal& a, const StereoSignal& b)
{
    double e = 0.0;
    for (size_t n = 0; n < a.left.size(); ++n)
    {
        const double dl = static_cast<double>(a.left[n]) - static_cast<double>(b.left[n]);
        const double dr = static_cast<double>(a.right[n]) - static_cast<double>(b.right[n]);
        e += dl * dl + dr * dr;
    }
    return e;
}

/** What freezing a running tail does: two twins are fed the same noise before the freeze, then one keeps
    getting noise while frozen and the other silence. */
struct FreezeResult
{
    double holdDb; // energy late in the freeze against early in it
    double leakDb; // what the input added while frozen, against the silent twin's energy
};

inline FreezeResult measureFreeze(ReverbNetwork& withInput, ReverbNetwork& silent,
                                  const std::vector<float>& noise, double fs)
{
    const size_t before = static_cast<size_t>(0.5 * fs);
    const size_t frozen = noise.size() - before;
    const auto noiseBefore = slice(noise, 0, before);
    render(withInput, noiseBefore, before);
    render(silent, noiseBefore, before);
    withInput.setFreeze(true);
    silent.setFreeze(true);
    const auto a = render(withInput, slice(noise, before, noise.size()), frozen);
    const auto b = render(silent, {}, frozen);

    const size_t w = static_cast<size_t>(0.5 * fs);
    const double early = stereoEnergy(a, w, 2 * w);
    const double late = stereoEnergy(a, frozen - w, frozen);
    EXPECT_GT(early, 0.0) << "nothing to hold: the tail was silent when the freeze began";
    return {10.0 * std::log10(late / early),
            10.0 * std::log10(differenceEnergy(a, b) / stereoEnergy(b, 0, frozen))};
}

/** A second of full-scale noise, then a second of silence: the output stays finite, below `limit`, and a loop
    at full Time may ring on at the level the noise left but never climbs past it. */
inline void expectFiniteAndBounded(ReverbNetwork& network, double fs, float limit)
{
    const size_t n = static_cast<size_t>(fs);
    const auto out = render(network, whiteNoise(n), 2 * n);
    ASSERT_TRUE(allFinite(out));
    EXPECT_LT(peak(out), limit);
    EXPECT_LE(peakIn(out, 2 * n - n / 4, 2 * n), 2.0f * peakIn(out, 0, n));
}

} // namespace tessmark::test
