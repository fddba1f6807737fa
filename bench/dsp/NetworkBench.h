#pragma once

#include "engine/networks/ReverbNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace tessmark::bench
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** ns per stereo frame at 48 kHz: the given values with Mod at `mod` (0.5 unless given), blocks of `block`
   (512 unless given) on a running tail fed with noise. Reports items_per_second and ns_per_frame (CPU time).
 */
template <typename Network>
void runNetwork(benchmark::State& state, EngineValues values = {}, float mod = 0.5f, int block = kBlock)
{
    values.mod = mod;
    Network net;
    net.prepare(kRate);
    net.updateCoefficients(values);

    std::vector<float> noise(static_cast<size_t>(block));
    uint32_t seed = 1;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    std::vector<float> left(noise.size()), right(noise.size());
    for (auto _ : state)
    {
        left = noise;
        right = noise;
        net.process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(state.iterations() * block);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace tessmark::bench
