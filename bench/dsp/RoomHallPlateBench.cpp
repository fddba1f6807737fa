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

} // namespace

BENCHMARK(BM_Room);
BENCHMARK(BM_RoomB);
BENCHMARK(BM_Hall);
BENCHMARK(BM_Plate1);
BENCHMARK(BM_Plate2);
