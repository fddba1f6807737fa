#include "engine/networks/HallNetwork.h"
#include "engine/networks/PlateNetworks.h"
#include "engine/networks/RoomNetwork.h"

#include "NetworkBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

using bench::runNetwork;

void BM_Room(benchmark::State& state)
{
    runNetwork<RoomNetwork>(state);
}
void BM_RoomB(benchmark::State& state)
{
    runNetwork<RoomBNetwork>(state);
}
void BM_Hall(benchmark::State& state)
{
    runNetwork<HallNetwork>(state);
}
void BM_Plate1(benchmark::State& state)
{
    runNetwork<Plate1Network>(state);
}
void BM_Plate2(benchmark::State& state)
{
    runNetwork<Plate2Network>(state);
}
// Modulation costs the plates the most: Mod 0 and full Mod as well.
void BM_Plate1Mod(benchmark::State& state)
{
    runNetwork<Plate1Network>(state, {}, static_cast<float>(state.range(0)) / 100.0f);
}
void BM_Plate2Mod(benchmark::State& state)
{
    runNetwork<Plate2Network>(state, {}, static_cast<float>(state.range(0)) / 100.0f);
}

} // namespace

BENCHMARK(BM_Room);
BENCHMARK(BM_RoomB);
BENCHMARK(BM_Hall);
BENCHMARK(BM_Plate1);
BENCHMARK(BM_Plate2);
BENCHMARK(BM_Plate1Mod)->Arg(0)->Arg(100);
BENCHMARK(BM_Plate2Mod)->Arg(0)->Arg(100);
