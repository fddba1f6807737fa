#include "engine/networks/FlowNetwork.h"
#include "engine/networks/GlassNetwork.h"
#include "engine/networks/SpringyNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** ns per stereo frame at 48 kHz, default values with Mod at 0.5, blocks of 512 on a running tail fed
    with noise. */
template <typename Network> void runNetwork(benchmark::State& state, EngineValues values)
{
    values.mod = 0.5f;
    Network net;
    net.prepare(kRate);
    net.updateCoefficients(values);

    std::vector<float> noise(kBlock);
    uint32_t seed = 1;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state)
    {
        left = noise;
        right = noise;
        net.process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_Springy(benchmark::State& state)
{
    runNetwork<SpringyNetwork>(state, EngineValues{});
}

void BM_Glass(benchmark::State& state)
{
    EngineValues v;
    v.decayMs = 3535.6f; // Time 0.5 through the Glass range
    runNetwork<GlassNetwork>(state, v);
}

void BM_Flow(benchmark::State& state)
{
    runNetwork<FlowNetwork>(state, EngineValues{});
}

} // namespace

BENCHMARK(BM_Springy);
BENCHMARK(BM_Glass);
BENCHMARK(BM_Flow);
