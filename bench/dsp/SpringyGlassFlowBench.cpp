/*
 * Times the Springy, Glass and Flow networks with runNetwork, each fed the same noise in blocks of
 * 512 at Mod 0.5, and reports ns per stereo frame.
 */
#include "engine/networks/FlowNetwork.h"
#include "engine/networks/GlassNetwork.h"
#include "engine/networks/SpringyNetwork.h"

#include "NetworkBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

using bench::runNetwork;

void BM_Springy(benchmark::State& state)
{
    runNetwork<SpringyNetwork>(state, EngineValues{});
}

void BM_Glass(benchmark::State& state)
{
    EngineValues v;
    v.decayMs = 3535.6f; // Time 0.5 through the Glass range
    // Only decayMs differs from the defaults here; runNetwork still overwrites Mod with 0.5 before
    // preparing the network.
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
