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
/** The Hall as the plug-in runs it (blocks of 256) at a given Mod, or at a factory preset's values. */
void runHall(benchmark::State& state, EngineValues values)
{
    runNetwork<HallNetwork>(state, values, values.mod, 256);
}
/** Mod in percent as the argument. */
void BM_HallMod(benchmark::State& state)
{
    EngineValues values;
    values.mod = static_cast<float>(state.range(0)) * 0.01f;
    runHall(state, values);
}
/** "Dark Hall": the deepest Mod, a low tone, an EQ cut and a raised input filter. */
void BM_HallPresetDark(benchmark::State& state)
{
    EngineValues values;
    values.time = 0.7307945f;
    values.mod = 0.35f;
    values.toneHz = 4500.0f;
    values.p1Plain = -3.0f;
    values.p2Plain = 50.0f;
    runHall(state, values);
}
/** "Bright Hall": an EQ boost and the highest input filter. */
void BM_HallPresetBright(benchmark::State& state)
{
    EngineValues values;
    values.time = 0.6337006f;
    values.mod = 0.25f;
    values.toneHz = 14000.0f;
    values.p1Plain = 4.0f;
    values.p2Plain = 120.0f;
    runHall(state, values);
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
BENCHMARK(BM_HallMod)->Arg(0)->Arg(50)->Arg(100);
BENCHMARK(BM_HallPresetDark);
BENCHMARK(BM_HallPresetBright);
BENCHMARK(BM_Plate1);
BENCHMARK(BM_Plate2);
BENCHMARK(BM_Plate1Mod)->Arg(0)->Arg(100);
BENCHMARK(BM_Plate2Mod)->Arg(0)->Arg(100);
