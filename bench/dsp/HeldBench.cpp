// Each network running and held, side by side: the same noise, the same block size as the peer
// comparison (256), Mod 0 and 0.5, on the AVX-512 path where the processor has it and on the baseline.
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so that the running and
// held figures of one network are taken in alternation and a shared machine's drift hits both alike.
#include "dsp/CpuFeatures.h"
#include "engine/networks/NetworkFactory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace tessmark;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kAlgorithms = 11;

/** Args: algorithm 0..10, Mod in percent, held (0 or 1), AVX-512 path allowed (0 or 1). */
void BM_RunningOrHeld(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const bool held = state.range(2) != 0;
    const bool avx512 = state.range(3) != 0;
    if (avx512 && !cpu::hasAvx512())
    {
        state.SkipWithError("no AVX-512 on this processor");
        return;
    }
    cpu::allowAvx512(avx512);
    auto net = createNetwork(algorithm);
    net->prepare(kRate);
    EngineValues values;
    values.mod = static_cast<float>(state.range(1)) * 0.01f;
    if (algorithm == 5)
        values.decayMs = 3535.6f; // Time 0.5 through the Glass range
    net->updateCoefficients(values);
    cpu::allowAvx512(true);

    std::vector<float> noise(static_cast<size_t>(kBlock));
    uint32_t seed = 1;
    for (auto& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    std::vector<float> left(noise.size()), right(noise.size());
    const auto block = [&]
    {
        left = noise;
        right = noise;
        net->process(left.data(), right.data(), kBlock);
    };
    // Half a second of tail, then (held) the freeze and its fade, so that the timed blocks hold.
    for (int b = 0; b < 96; ++b)
        block();
    if (held)
    {
        net->setFreeze(true);
        for (int b = 0; b < 96; ++b)
            block();
    }
    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    const auto frames = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void heldArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"algorithm", "mod", "held", "avx512"});
    for (const int avx512 : {1, 0})
        for (int algorithm = 0; algorithm < kAlgorithms; ++algorithm)
            for (const int mod : {0, 50})
                for (const int held : {0, 1})
                    b->Args({algorithm, mod, held, avx512});
}

} // namespace

BENCHMARK(BM_RunningOrHeld)->Apply(heldArguments);
