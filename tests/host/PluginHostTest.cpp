#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* defaultText;
};

const ExpectedParameter kExpected[] = {
    {"HQ", "HQ", 0.0f, "0.00"},
    {"ALGO", "Type", 0.0f, "Room"},
    {"PRED", "Pre Delay", 0.0f, "0.00 ms"},
    {"DIFF", "Diffuse", 0.0f, "0 %"},
    {"RTIME", "Time", 0.5f, "1.3 s"},
    {"RMOD", "Mod", 0.0f, "0 %"},
    {"TONE", "Tone", 1.0f, "16000 Hz"},
    {"PARAM1", "Param 1", 0.5f, "50 %"},
    {"PARAM2", "Param 2", 0.5f, "50 %"},
    {"MIX", "Mix", 0.5f, "50 %"},
    {"ACTIVE", "Active", 1.0f, "ON"},
    {"FREEZE", "Freeze", 0.0f, "OFF"},
    {"LIMIT", "Limit", 0.0f, "OFF"},
};

juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

/** What every format must show a host; `idOf` maps our parameter ID to the ID the format exposes. */
void checkHostedPlugin(juce::AudioPluginInstance& instance, const std::function<juce::String(const char*)>& idOf)
{
    EXPECT_EQ(instance.getName(), "Kelvane");

    const auto& params = instance.getParameters();
    ASSERT_GE(params.size(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto& expected = kExpected[i];
        SCOPED_TRACE(expected.id);
        auto* p = params[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getParameterID(), idOf(expected.id));
        EXPECT_EQ(p->getName(100), expected.name);
        EXPECT_NEAR(p->getDefaultValue(), expected.defaultValue, 1e-6);
        EXPECT_NEAR(p->getValue(), expected.defaultValue, 1e-6);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 100).trim(), expected.defaultText);
    }
    // Anything after our thirteen is the host's own bypass switch.
    for (int i = 13; i < params.size(); ++i)
        EXPECT_TRUE(params[i]->isBypass() || params[i]->getName(100).containsIgnoreCase("bypass"));

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));

    ASSERT_TRUE(instance.setBusesLayout(layout(Set::stereo(), Set::stereo())));
    instance.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    float energy = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        for (int n = 0; n < 512; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, n, 0.5f * std::sin(0.05f * static_cast<float>(block * 512 + n)));
        instance.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
            {
                const float s = buffer.getSample(ch, n);
                ASSERT_TRUE(std::isfinite(s));
                energy += s * s;
            }
    }
    EXPECT_GT(energy, 1.0f);
    instance.releaseResources();
}
} // namespace

TEST(HostedVst3, WhatAHostSees)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, KELVANE_VST3_BUNDLE);
    ASSERT_EQ(found.size(), 1);
    const auto& desc = *found[0];
    EXPECT_EQ(desc.name, "Kelvane");
    EXPECT_EQ(desc.manufacturerName, "Tessmark");
    EXPECT_EQ(desc.version, "1.5.1");
    EXPECT_EQ(desc.category, "Fx|Reverb");
    EXPECT_FALSE(desc.isInstrument);
    EXPECT_EQ(desc.numInputChannels, 2);
    EXPECT_EQ(desc.numOutputChannels, 2);

    juce::String error;
    auto instance = format.createInstanceFromDescription(desc, 48000.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;

    EXPECT_TRUE(std::isinf(instance->getTailLengthSeconds()));
    EXPECT_EQ(instance->getNumPrograms(), 1);
    EXPECT_FALSE(instance->getProgramName(0).isEmpty());

    checkHostedPlugin(*instance, [](const char* id) {
        // JUCE's VST3 wrapper derives each parameter's VST3 ID from a hash of its string ID.
        return juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
    });
}

TEST(HostedLv2, ManifestCarriesTheHttpUri)
{
    const juce::File bundle(KELVANE_LV2_BUNDLE);
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    EXPECT_TRUE(manifest.contains("<" KELVANE_LV2_URI ">")) << manifest;
    EXPECT_TRUE(juce::String(KELVANE_LV2_URI).startsWith("http"));
}

TEST(HostedLv2, WhatAHostSees)
{
    // JUCE's LV2 host scans ~/.lv2 and the system folders: point HOME at a scratch folder holding only
    // our bundle, so the user's own plug-ins are neither needed nor touched.
    juce::TemporaryFile home;
    const auto homeDir = home.getFile();
    ASSERT_TRUE(homeDir.getChildFile(".lv2").createDirectory());
    ASSERT_TRUE(juce::File(KELVANE_LV2_BUNDLE).copyDirectoryTo(homeDir.getChildFile(".lv2/Kelvane.lv2")));
    const juce::String previousHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", homeDir.getFullPathName().toRawUTF8(), 1);

    {
        juce::LV2PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, KELVANE_LV2_URI);
        ASSERT_EQ(found.size(), 1);
        const auto& desc = *found[0];
        EXPECT_EQ(desc.name, "Kelvane");
        EXPECT_EQ(desc.manufacturerName, "Tessmark");
        EXPECT_FALSE(desc.isInstrument);

        juce::String error;
        auto instance = format.createInstanceFromDescription(desc, 48000.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        checkHostedPlugin(*instance, [](const char* id) { return juce::String(id); });
    }

    setenv("HOME", previousHome.toRawUTF8(), 1);
    homeDir.deleteRecursively();
}
