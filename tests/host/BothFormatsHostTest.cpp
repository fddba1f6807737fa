#include "HostedInstance.h"
#include "ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

std::unique_ptr<juce::AudioPluginInstance> prepared(juce::AudioPluginFormat& format, const juce::String& file)
{
    return tessmark::test::loadStereoPrepared(format, file, kRate, kBlock);
}

/** A few blocks of a sine: the output must be finite and carry the signal (Mix defaults to 50 %). */
void expectFiniteAudio(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < kBlock; ++n)
                buffer.setSample(ch, n, 0.5f * std::sin(0.05f * static_cast<float>(block * kBlock + n)));
        instance.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < kBlock; ++n)
            {
                const float s = buffer.getSample(ch, n);
                ASSERT_TRUE(std::isfinite(s)) << "block " << block << ", channel " << ch << ", sample " << n;
                energy += static_cast<double>(s) * static_cast<double>(s);
            }
    }
    EXPECT_GT(energy, 1.0);
}

/** A host that offers both formats loads the VST3 and the LV2 binaries into one process, and unloads
    and reloads them as instances come and go. Each binary must keep to its own statics: neither may
    run on, keep pointers into, or tear down the other's, whichever comes first and whichever goes. */
void runBothFormats(bool vst3First)
{
    tessmark::test::ScratchHome home(KELVANE_LV2_BUNDLE);
    ASSERT_TRUE(home.copied);
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    const auto load = [&](bool asVst3)
    { return asVst3 ? prepared(vst3, KELVANE_VST3_BUNDLE) : prepared(lv2, KELVANE_LV2_URI); };
    // Each load of a binary runs its static initialisation anew, and each unload its teardown; what one
    // binary kept of the other's previous load would be left pointing at freed memory.
    constexpr int rounds = 6;

    auto first = load(vst3First);
    ASSERT_NE(first, nullptr);
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        expectFiniteAudio(*first);
        auto second = load(!vst3First);
        ASSERT_NE(second, nullptr);
        expectFiniteAudio(*second);
        expectFiniteAudio(*first);
        second.reset();
        first.reset();
        first = load(vst3First);
        ASSERT_NE(first, nullptr);
    }
}
} // namespace

TEST(HostedBothFormats, Vst3ThenLv2InOneProcess)
{
    runBothFormats(true);
}

TEST(HostedBothFormats, Lv2ThenVst3InOneProcess)
{
    runBothFormats(false);
}
