#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/ShimmerNetwork.h"

#include "NetworkBench.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_Shimmer);
BENCHMARK(BM_BodeNoShift);
BENCHMARK(BM_BodeShift);
BENCHMARK(BM_Formant);
BENCHMARK(BM_FormantMod0);
BENCHMARK(BM_FormantMod1);
