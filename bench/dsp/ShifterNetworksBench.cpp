#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/ShimmerNetwork.h"

#include "NetworkBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

using bench::runNetwork;

void BM_Shimmer(benchmark::State& state)
{
    EngineValues v;
    v.p1Semitones = 12.0f;
    v.p2Semitones = -12.0f;
    runNetwork<ShimmerNetwork>(state, v);
}

/** Shimmer as the plug-in runs it: the default intervals (both 0) at Mod 0, 0.5 and 1, and the factory
    presets' kind of setting (two intervals, Mod 0.3, Diffuse 0.7) and the presets at Mod 0. */
void BM_ShimmerSetting(benchmark::State& state)
{
    EngineValues v;
    const int setting = static_cast<int>(state.range(0));
    const float mods[] = {0.0f, 0.5f, 1.0f, 0.3f, 0.0f};
    if (setting >= 3)
    {
        v.p1Semitones = 12.0f;
        v.p2Semitones = 24.0f;
        v.diffuse = 0.7f;
        v.toneHz = 9000.0f;
    }
    // Blocks of 256, as the plug-in hands them to the networks in the peer comparison.
    runNetwork<ShimmerNetwork>(state, v, mods[setting], 256);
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

// Formant's cost depends on Mod more than any other network's: at 0 its bands stand still.
void BM_FormantMod0(benchmark::State& state)
{
    runNetwork<FormantNetwork>(state, EngineValues{}, 0.0f);
}

void BM_FormantMod1(benchmark::State& state)
{
    runNetwork<FormantNetwork>(state, EngineValues{}, 1.0f);
}

// The Talking Walls preset's values (Mod 0.8), and the same with Diffuse 0 (argument 1), Param 1/2 at
// the defaults (argument 2): what the presets cost beyond the plain settings, and where.
void BM_FormantTalkingWalls(benchmark::State& state)
{
    EngineValues v;
    v.diffuse = state.range(0) == 1 ? 0.0f : 0.5f;
    v.time = 0.69195f;
    v.tone = 0.79286f;
    v.toneHz = 20.0f * std::pow(1000.0f, v.tone);
    v.param1 = state.range(0) == 2 ? 0.5f : 0.75f;
    v.param2 = state.range(0) == 2 ? 0.5f : 1.0f;
    v.p2Plain = 20.0f + 480.0f * v.param2;
    runNetwork<FormantNetwork>(state, v, 0.8f);
}

} // namespace

BENCHMARK(BM_Shimmer);
BENCHMARK(BM_ShimmerSetting)->DenseRange(0, 4);
BENCHMARK(BM_BodeNoShift);
BENCHMARK(BM_BodeShift);
BENCHMARK(BM_Formant);
BENCHMARK(BM_FormantMod0);
BENCHMARK(BM_FormantMod1);
BENCHMARK(BM_FormantTalkingWalls)->DenseRange(0, 2);
