#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/ShimmerNetwork.h"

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

void BM_Shimmer(benchmark::State& state)
{
    EngineValues v;
    v.p1Semitones = 12.0f;
    v.p2Semitones = -12.0f;
    runNetwork<ShimmerNetwork>(state, v);
}

void BM_BodeNoShift(benchmark::State& state)
{
    runNetwork<BodeNetwork>(state, EngineValues{});
}

void BM_BodeShift(benchmark::State& state)
{
    EngineValues v;
    v.param1 = 0.02f;
    v.p1ShiftHz = 100.0f;
    runNetwork<BodeNetwork>(state, v);
}

void BM_Formant(benchmark::State& state)
{
    runNetwork<FormantNetwork>(state, EngineValues{});
}

} // namespace

BENCHMARK(BM_Shimmer);
BENCHMARK(BM_BodeNoShift);
BENCHMARK(BM_BodeShift);
BENCHMARK(BM_Formant);
