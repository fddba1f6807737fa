#include "engine/networks/HallNetwork.h"
#include "engine/networks/PlateNetworks.h"
#include "engine/networks/RoomNetwork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** ns per stereo frame at 48 kHz: default engine values with Mod at 0.5, blocks of 512 on a running tail
    fed with noise. */
template <typename Network> void runRoomHallPlate(benchmark::State& state)
{
    EngineValues values;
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

void BM_Room(benchmark::State& state)
{
    runRoomHallPlate<RoomNetwork>(state);
}
void BM_RoomB(benchmark::State& state)
{
    runRoomHallPlate<RoomBNetwork>(state);
}
void BM_Hall(benchmark::State& state)
{
    runRoomHallPlate<HallNetwork>(state);
}
void BM_Plate1(benchmark::State& state)
{
    runRoomHallPlate<Plate1Network>(state);
}
void BM_Plate2(benchmark::State& state)
{
    runRoomHallPlate<Plate2Network>(state);
}

} // namespace

BENCHMARK(BM_Room);
BENCHMARK(BM_RoomB);
BENCHMARK(BM_Hall);
BENCHMARK(BM_Plate1);
BENCHMARK(BM_Plate2);
