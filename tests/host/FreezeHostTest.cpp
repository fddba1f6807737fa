// Freeze through the built plug-ins in JUCE's hosts, judged by what is heard: the reverb holds exactly
// when the Freeze the host shows is on, in whatever order preparation, restores, the host's echoes of
// parameter values and the first blocks come; and a state saved again after a restore is the same.
#include "HostedInstance.h"
#include "ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using tessmark::test::hostedParameter;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kAlgorithms = 11;
constexpr int kHall = 1, kPlate1 = 2, kGlass = 5, kBode = 8;

// Output levels (RMS, full scale 1) that tell the cases apart by ear: a running or held reverb of the
// burst is well above `heard`; a reverb frozen before anything reached it lets only the first
// millisecond of input in, far below `silent`.
constexpr double kHeard = 0.02;
constexpr double kSilent = 0.005;

enum class Format
{
    vst3,
    lv2
};

/** Both formats through JUCE's hosting, in a scratch home of their own. */
class Host
{
public:
    std::unique_ptr<juce::AudioPluginInstance> load(Format format)
    {
        return format == Format::vst3 ? tessmark::test::loadStereo(vst3, KELVANE_VST3_BUNDLE, kRate, kBlock)
                                      : tessmark::test::loadStereo(lv2, KELVANE_LV2_URI, kRate, kBlock);
    }
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format)
    {
        auto instance = load(format);
        if (instance != nullptr)
            instance->prepareToPlay(kRate, kBlock);
        return instance;
    }
    bool ready() const { return home.copied; }

    /** The factory "00 - INIT" where every new instance looks for it. */
    bool installInitialPreset() const
    {
        const auto folder = home.getFolder().getChildFile("Documents/Tessmark/Presets/Kelvane/00 Init");
        return folder.createDirectory() && juce::File(KELVANE_FACTORY_PRESETS)
                                               .getChildFile("00 Init/00 - INIT.aup")
                                               .copyFileTo(folder.getChildFile("00 - INIT.aup"));
    }

private:
    tessmark::test::ScratchHome home{KELVANE_LV2_BUNDLE}; // first: the LV2 host looks for bundles when it is built
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
};

float typeValue(int algorithm)
{
    return static_cast<float>(algorithm) / 100.0f; // Type is registered 0..100
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

double rms(const std::vector<float>& samples, double fromSeconds, double toSeconds)
{
    const auto from = static_cast<size_t>(2.0 * fromSeconds * kRate); // interleaved stereo
    const auto to = std::min(samples.size(), static_cast<size_t>(2.0 * toSeconds * kRate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

/** Plays `blocks` blocks, noise for the first `noiseSamples` samples and silence after, calling
    `beforeBlock(block)` ahead of each; returns the output interleaved. */
template <typename BeforeBlock>
std::vector<float> play(juce::AudioPluginInstance& instance, int blocks, int noiseSamples,
                        BeforeBlock&& beforeBlock)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(2 * blocks * kBlock));
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        beforeBlock(block);
        for (int n = 0; n < kBlock; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, n, block * kBlock + n < noiseSamples ? noise(rng) : 0.0f);
        instance.processBlock(buffer, midi);
        for (int n = 0; n < kBlock; ++n)
            for (int ch = 0; ch < 2; ++ch)
                out.push_back(buffer.getSample(ch, n));
    }
    return out;
}

/** The level of `blocks` blocks of noise. */
double noiseLevel(juce::AudioPluginInstance& instance, int blocks)
{
    const auto out = play(instance, blocks, blocks * kBlock, [](int) {});
    return rms(out, 0.0, static_cast<double>(blocks * kBlock) / kRate);
}

//==============================================================================
enum class FreezeSet
{
    off,
    beforePrepare,
    beforeFirstBlock, // after preparing, as a host applying a project's automation does
    whilePlaying      // at 0.3 s, after the burst
};

struct FreezeCase
{
    const char* name;
    Format format;
    FreezeSet when;
};

class HostedFreeze : public ::testing::TestWithParam<FreezeCase>
{
};

//==============================================================================
struct RoundTripCase
{
    const char* name;
    bool initialPreset;
    bool restoreBeforePrepare;
};

class HostedVst3FreezeRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

/** A VST3 project's state: `algorithm` chosen by the host, fully wet, Time 0.8, and frozen afterwards. */
juce::MemoryBlock frozenState(Host& host, int algorithm)
{
    juce::MemoryBlock state;
    auto source = host.loadPrepared(Format::vst3);
    if (source == nullptr)
        return state;
    hostedParameter(*source, "ALGO").setValue(typeValue(algorithm));
    hostedParameter(*source, "MIX").setValue(1.0f);
    hostedParameter(*source, "RTIME").setValue(0.8f);
    play(*source, 2, 0, [](int) {});
    hostedParameter(*source, "FREEZE").setValue(1.0f);
    play(*source, 2, 0, [](int) {});
    source->getStateInformation(state);
    return state;
}
} // namespace

// The 0.25 s noise burst through Room, fully wet: held when Freeze comes after it, never let in when
// Freeze came first, gone by 2.5 s without it. What the host shows must agree.
TEST_P(HostedFreeze, HoldsExactlyWhenTheHostShowsItOn)
{
    const auto& c = GetParam();
    Host host;
    ASSERT_TRUE(host.ready());
    auto instance = host.load(c.format);
    ASSERT_NE(instance, nullptr);
    auto& freeze = hostedParameter(*instance, "FREEZE");

    if (c.when == FreezeSet::beforePrepare)
        freeze.setValue(1.0f);
    instance->prepareToPlay(kRate, kBlock);
    hostedParameter(*instance, "MIX").setValue(1.0f);
    if (c.when == FreezeSet::beforeFirstBlock)
        freeze.setValue(1.0f);

    const int freezeBlock = static_cast<int>(0.3 * kRate) / kBlock;
    const int blocks = static_cast<int>(std::ceil(2.9 * kRate / kBlock));
    const auto out = play(*instance, blocks, static_cast<int>(0.25 * kRate),
                          [&](int block)
                          {
                              if (c.when == FreezeSet::whilePlaying && block == freezeBlock)
                                  freeze.setValue(1.0f);
                          });
    const double burst = rms(out, 0.05, 0.25), held = rms(out, 0.5, 0.9), late = rms(out, 2.5, 2.9);

    // The host's echoes of what the plug-in announced, and its own refresh, arrive on its message loop.
    pump(50);
    const auto after = play(*instance, 20, 0, [](int) {});
    const double afterwards = rms(after, 0.0, 20.0 * kBlock / kRate);

    EXPECT_EQ(freeze.getValue() > 0.5f, c.when != FreezeSet::off) << "what the host shows";
    switch (c.when)
    {
    case FreezeSet::off:
        EXPECT_GT(burst, kHeard);
        EXPECT_LT(late, 1.0e-3) << "decays";
        break;
    case FreezeSet::beforePrepare:
    case FreezeSet::beforeFirstBlock:
        EXPECT_LT(burst, kSilent) << "frozen before the burst came: it never gets in";
        EXPECT_LT(late, kSilent);
        EXPECT_LT(afterwards, kSilent);
        break;
    case FreezeSet::whilePlaying:
        EXPECT_GT(late, kHeard) << "held";
        EXPECT_NEAR(late / held, 1.0, 0.5) << "held at its level";
        EXPECT_NEAR(afterwards / late, 1.0, 0.5) << "still held after the host's echoes";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FreezeSetWhen, HostedFreeze,
    ::testing::Values(FreezeCase{"Vst3Off", Format::vst3, FreezeSet::off},
                      FreezeCase{"Vst3BeforePrepare", Format::vst3, FreezeSet::beforePrepare},
                      FreezeCase{"Vst3BeforeFirstBlock", Format::vst3, FreezeSet::beforeFirstBlock},
                      FreezeCase{"Vst3WhilePlaying", Format::vst3, FreezeSet::whilePlaying},
                      FreezeCase{"Lv2Off", Format::lv2, FreezeSet::off},
                      FreezeCase{"Lv2BeforePrepare", Format::lv2, FreezeSet::beforePrepare},
                      FreezeCase{"Lv2BeforeFirstBlock", Format::lv2, FreezeSet::beforeFirstBlock},
                      FreezeCase{"Lv2WhilePlaying", Format::lv2, FreezeSet::whilePlaying}),
    [](const ::testing::TestParamInfo<FreezeCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Every algorithm, frozen in one instance, reopened in another: frozen there too (nothing in it yet, so
// noise stays out), shown frozen, saved again byte for byte; and a Type change by the user afterwards
// starts the next algorithm unfrozen.
TEST_P(HostedVst3FreezeRoundTrip, EveryAlgorithmStaysFrozenAndSavesTheSameBytes)
{
    const auto& c = GetParam();
    Host host;
    ASSERT_TRUE(host.ready());
    if (c.initialPreset)
    {
        ASSERT_TRUE(host.installInitialPreset());
    }

    for (int algorithm = 0; algorithm < kAlgorithms; ++algorithm)
    {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm));
        const auto saved = frozenState(host, algorithm);
        ASSERT_GT(saved.getSize(), 0u);

        auto target = host.load(Format::vst3);
        ASSERT_NE(target, nullptr);
        if (c.restoreBeforePrepare)
            target->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        target->prepareToPlay(kRate, kBlock);
        if (!c.restoreBeforePrepare)
            target->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        play(*target, 4, 0, [](int) {});
        pump(50);

        EXPECT_EQ(hostedParameter(*target, "FREEZE").getValue(), 1.0f);
        EXPECT_NEAR(hostedParameter(*target, "ALGO").getValue(), typeValue(algorithm), 1e-6);
        juce::MemoryBlock again;
        target->getStateInformation(again);
        EXPECT_TRUE(again == saved) << "saved again after the restore, nothing changed";
        EXPECT_LT(noiseLevel(*target, 10), kSilent) << "frozen";

        hostedParameter(*target, "ALGO").setValue(typeValue((algorithm + 1) % kAlgorithms));
        // Some algorithms build up slowly (Hall, Plate 2, Formant reach a few thousandths in 0.1 s), but
        // a frozen one lets nothing at all through.
        EXPECT_GT(noiseLevel(*target, 10), 1.0e-3) << "the user's next algorithm starts unfrozen";
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, HostedVst3FreezeRoundTrip,
                         ::testing::Values(RoundTripCase{"RestoredAfterPrepare", false, false},
                                           RoundTripCase{"RestoredBeforePrepare", false, true},
                                           RoundTripCase{"InitialPresetRestoredAfterPrepare", true, false},
                                           RoundTripCase{"InitialPresetRestoredBeforePrepare", true, true}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& caseInfo)
                         { return std::string(caseInfo.param.name); });

// A host loading a project or one of its presets while its audio thread plays on: every restored frozen
// algorithm holds (it was never played, so the noise stays out), whenever the audio thread's blocks
// and the host's echoes fall.
TEST(HostedVst3Freeze, RestoredWhileAnotherThreadPlays)
{
    Host host;
    ASSERT_TRUE(host.ready());
    std::vector<std::pair<int, juce::MemoryBlock>> states;
    for (int algorithm : {kHall, kPlate1, kGlass, kBode})
        states.emplace_back(algorithm, frozenState(host, algorithm));

    auto target = host.loadPrepared(Format::vst3); // on Room, which the states never choose
    ASSERT_NE(target, nullptr);
    hostedParameter(*target, "MIX").setValue(1.0f);

    std::atomic<bool> running{true};
    std::atomic<bool> noiseIn{true}; // silence while a restore comes: a freeze fading in lets a little in
    std::atomic<int> blocks{0};
    std::atomic<float> loudest{0.0f}; // the loudest block since the main thread last cleared it
    std::thread audio(
        [&]
        {
            std::mt19937 rng(9);
            std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
            juce::AudioBuffer<float> buffer(2, kBlock);
            juce::MidiBuffer midi;
            while (running.load())
            {
                const float gain = noiseIn.load() ? 1.0f : 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < kBlock; ++n)
                        buffer.setSample(ch, n, gain * noise(rng));
                target->processBlock(buffer, midi);
                const float level = buffer.getRMSLevel(0, 0, kBlock);
                if (level > loudest.load())
                    loudest.store(level);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    const auto waitBlocks = [&](int count)
    {
        const int until = blocks.load() + count;
        while (blocks.load() < until)
            pump(5);
    };

    waitBlocks(10);
    EXPECT_GT(loudest.load(), kHeard) << "the Room running beforehand";
    for (const auto& [algorithm, state] : states)
    {
        SCOPED_TRACE("algorithm " + std::to_string(algorithm));
        noiseIn.store(false);
        waitBlocks(2);
        target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        waitBlocks(20); // the host's echoes of the blocks before and after the restore come meanwhile
        noiseIn.store(true);
        loudest.store(0.0f);
        waitBlocks(20);
        EXPECT_LT(loudest.load(), kSilent) << "frozen";
        EXPECT_EQ(hostedParameter(*target, "FREEZE").getValue(), 1.0f);
        EXPECT_NEAR(hostedParameter(*target, "ALGO").getValue(), typeValue(algorithm), 1e-6);
        juce::MemoryBlock again;
        target->getStateInformation(again);
        EXPECT_TRUE(again == state) << "saved again after the restore, nothing changed";
    }
    running.store(false);
    audio.join();
    target->releaseResources();
}
