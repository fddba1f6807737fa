#pragma once

// Shared by the Springy, Glass and Flow tests.

#include "engine/networks/NetworkTestSupport.h"
#include "engine/networks/ReverbNetwork.h"

#include <cmath>
#include <random>
#include <vector>

namespace tessmark::test
{

constexpr int kSpringyType = 4;
constexpr int kGlassType = 5;
constexpr int kFlowType = 6;

/** Engine values as the engine's parameter mapping gives them for the normalised controls. */
inline EngineValues springsValues(int type, float time, float tone, float p1, float p2, float mod = 0.0f)
{
    EngineValues v;
    v.time = time;
    v.tone = tone;
    v.param1 = p1;
    v.param2 = p2;
    v.mod = mod;
    v.decayMs = decayMsFor(time, type == kGlassType ? 0.4f : 0.25f);
    v.toneHz = 100.0f + 15900.0f * std::pow(tone, 1.0f / 0.4f);
    if (type == kGlassType)
        v.p1Plain = -6.0f + 12.0f * p1;
    v.p2Plain = 20.0f + 480.0f * std::pow(p2, 1.0f / 0.4f);
    return v;
}

/** Uniform noise in [-amplitude, amplitude). */
inline std::vector<float> noise(size_t n, float amplitude = 1.0f, unsigned seed = 7)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(n);
    for (auto& v : x)
        v = dist(gen);
    return x;
}

/** Runs separate left and right inputs through a network in blocks; returns the output. */
inline StereoSignal renderStereo(ReverbNetwork& network, const std::vector<float>& left,
                                 const std::vector<float>& right, int block = 512)
{
    StereoSignal out{left, right};
    for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), left.size() - start));
        network.process(out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

inline double stereoEnergy(const StereoSignal& s, size_t from, size_t to)
{
    return energy(s.left, from, to) + energy(s.right, from, to);
}

} // namespace tessmark::test
