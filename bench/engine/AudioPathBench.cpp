// Whole audio path (processBlock of the processor) per algorithm: ns per stereo frame at 48 kHz, while
// the reverb works and while it idles.
#include "core/KelvaneAudioProcessor.h"
#include "core/PluginSettings.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <ctime>
#include <iterator>
#include <random>
#include <vector>

using namespace tessmark;

namespace
{
void setPlain(KelvaneAudioProcessor& p, int index, float plain)
{
    auto& parameter = p.getParameter(index);
    parameter.setValueNotifyingHost(parameter.getRange().convertTo0to1(plain));
}

/** A processor prepared at 48 kHz for blocks of `block`, set to the algorithm with Mod at 50 % and the
    other parameters at their defaults. */
void setUp(KelvaneAudioProcessor& processor, int algorithm, int block, bool hq)
{
    processor.setPlayConfigDetails(2, 2, 48000.0, block);
    processor.prepareToPlay(48000.0, block);
    setPlain(processor, kType, static_cast<float>(algorithm));
    setPlain(processor, kMod, 50.0f);
    processor.getParameter(kHQ).setValueNotifyingHost(hq ? 1.0f : 0.0f);
}

/** The same noise block (-6 dBFS peak) for every benchmark. */
juce::AudioBuffer<float> noiseBlock(int block)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    juce::AudioBuffer<float> input(2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < block; ++n)
            input.setSample(ch, n, noise(rng));
    return input;
}

/** args: algorithm, HQ (0/1), block size. Noise in, default parameters, Mod at 50 %. */
void BM_AudioPath(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const bool hq = state.range(1) != 0;
    const int block = static_cast<int>(state.range(2));

    KelvaneAudioProcessor processor;
    setUp(processor, algorithm, block, hq);
    const auto input = noiseBlock(block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;

    // Past the first preparation, the HQ switch and the parameter mapping.
    for (int i = 0; i < 8; ++i)
    {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(juce::StringArray::fromTokens(kAlgorithmNames, "|", "")[algorithm].toStdString() +
                   (hq ? " HQ" : ""));
}

/** Representative factory presets: a Room, a Plate of each kind, a Hall and a Shimmer. */
constexpr const char* kPresetFiles[] = {
    "Rooms/Live Room.aup",     "Rooms/Small Drum Room.aup", "Plates/Vocal Plate.aup",
    "Plates/Bright Plate.aup", "Halls/Concert Hall.aup",    "Shimmer/Angel Choir.aup",
};

/** args: preset (index into kPresetFiles), variant (0: as the preset has it; 1: pre-delay and diffusion
    off, the network and the mix as the preset has them; 2: the preset's algorithm and Mod, everything
    else at its default), cold (1: turns of 100 blocks, each after 64 MB of other memory went through the
    caches). Noise in, HQ off, blocks of 256 as the peer comparison. What a preset costs
    beyond its algorithm at the defaults, and how much of that is the path in front of the network
    (0 against 1) and how much the network's own settings (1 against 2). */
void BM_AudioPathPreset(benchmark::State& state)
{
    const auto index = static_cast<size_t>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const bool cold = state.range(2) != 0;
    constexpr int block = 256;

    KelvaneAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, block);
    processor.prepareToPlay(48000.0, block);
    const auto file = juce::File(KELVANE_PRESET_DIR).getChildFile(kPresetFiles[index]);
    if (!processor.loadPresetFile(file))
    {
        state.SkipWithError("the preset did not load");
        return;
    }
    if (variant == 1)
    {
        processor.getParameter(kPreDelay).setValueNotifyingHost(0.0f);
        processor.getParameter(kDiffuse).setValueNotifyingHost(0.0f);
    }
    if (variant == 2)
        for (int i = 0; i < kNumParameters; ++i)
            if (i != kType && i != kMod)
            {
                auto& parameter = processor.getParameter(i);
                parameter.setValueNotifyingHost(parameter.getDefaultValue());
            }
    const auto input = noiseBlock(block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;

    // Past the parameter mapping and the pre-delay's glide, which comes to rest within a few tenths of a
    // second.
    for (int i = 0; i < 48000 / block; ++i)
    {
        buffer.makeCopyOf(input, true);
        processor.processBlock(buffer, midi);
    }

    // Cold: as in the peer comparison, where many instances take turns of 100 blocks, each turn starts
    // with caches that other instances' memories filled.
    const int blocksPerTurn = cold ? 100 : 1;
    std::vector<float> other(cold ? 64u << 18 : 0u); // 64 MB
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            for (size_t i = 0; i < other.size(); i += 16)
                other[i] += 1.0f;
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        for (int b = 0; b < blocksPerTurn; ++b)
        {
            buffer.makeCopyOf(input, true);
            processor.processBlock(buffer, midi);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    }
    const auto frames = static_cast<double>(state.iterations()) * block * blocksPerTurn;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const char* const variants[] = {"", ", path off", ", defaults"};
    state.SetLabel((cold ? "cold, " : "") + file.getFileNameWithoutExtension().toStdString() +
                   variants[variant]);
}

void presets(benchmark::internal::Benchmark* b)
{
    for (int preset = 0; preset < static_cast<int>(std::size(kPresetFiles)); ++preset)
        for (int variant : {0, 1, 2})
            for (int cold : {0, 1})
                b->Args({preset, variant, cold});
}

void algorithms(benchmark::internal::Benchmark* b)
{
    for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
        for (int hq : {0, 1})
            for (int block : {64, 512})
                b->Args({algorithm, hq, block});
}

/** args: algorithm, block size. Silent input after the tail has died away, Freeze off: what an idle
    instance costs (compare with BM_AudioPath at HQ off). */
void BM_Idle(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    KelvaneAudioProcessor processor;
    setUp(processor, algorithm, block, false);

    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    auto silence = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear(buffer.getWritePointer(ch), block);
    };
    for (int i = 0; i < 48000 / block; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < block; ++n)
                buffer.setSample(ch, n, noise(rng));
        processor.processBlock(buffer, midi);
    }
    for (int i = 0; i < 60 * 48000 / block && !processor.getAudioPath().isIdle(); ++i)
    {
        silence();
        processor.processBlock(buffer, midi);
    }
    if (!processor.getAudioPath().isIdle())
    {
        state.SkipWithError("the tail did not die away within a minute");
        return;
    }

    for (auto _ : state)
    {
        silence();
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_frame"] =
        benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(juce::StringArray::fromTokens(kAlgorithmNames, "|", "")[algorithm].toStdString() +
                   " idle");
}

/** CPU time of the calling thread in nanoseconds. */
double threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

/** args: algorithm, block size. HQ off and HQ on side by side: two instances take turns block by block,
    so that the machine's drift hits both alike and their ratio stays steady where the absolute figures of
    BM_AudioPath wander. Reports both costs and the ratio. */
void BM_HqRatio(benchmark::State& state)
{
    const int algorithm = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    KelvaneAudioProcessor off, on;
    setUp(off, algorithm, block, false);
    setUp(on, algorithm, block, true);
    const auto input = noiseBlock(block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const auto run = [&](KelvaneAudioProcessor& p)
    {
        buffer.makeCopyOf(input, true);
        const double t0 = threadCpuNs();
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        return threadCpuNs() - t0;
    };
    for (int i = 0; i < 8; ++i)
    {
        run(off);
        run(on);
    }

    double offNs = 0.0, onNs = 0.0;
    for (auto _ : state)
    {
        offNs += run(off);
        onNs += run(on);
    }
    const auto frames = static_cast<double>(state.iterations()) * block;
    state.counters["off_ns_per_frame"] = offNs / frames;
    state.counters["on_ns_per_frame"] = onNs / frames;
    state.counters["hq_ratio"] = onNs / offNs;
    state.SetLabel(juce::StringArray::fromTokens(kAlgorithmNames, "|", "")[algorithm].toStdString());
}

void idleCases(benchmark::internal::Benchmark* b)
{
    for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
        for (int block : {64, 512})
            b->Args({algorithm, block});
}
} // namespace

BENCHMARK(BM_AudioPath)->Apply(algorithms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AudioPathPreset)->Apply(presets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Idle)->Apply(idleCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HqRatio)->Apply(idleCases)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Every processor reads and writes its settings file: keep that away from the user's folders.
    const auto scratch = juce::File::createTempFile("kelvane-bench");
    scratch.createDirectory();
    tessmark::PluginSettings::setRootOverrideForTesting(scratch);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tessmark::PluginSettings::setRootOverrideForTesting({});
    scratch.deleteRecursively();
    return 0;
}
