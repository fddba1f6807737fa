/*
 * Checks what JUCE's VST3 and LV2 hosts see of the built plug-in: its description, the thirteen
 * parameters with their names and defaults (and, for VST3, their default texts), the bus layouts
 * it accepts, that a sine plays through finite and with energy, and that Mix moved to 0 by a host
 * returns the dry input. checkHostedPlugin runs the shared checks on any instance, given a
 * function that maps each of our parameter IDs to the ID the format exposes. Each TEST builds its
 * own format's instance and supplies that mapping. The LV2 test builds its scratch home with the
 * bundle before the format is built.
 */
#include "ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// One expected parameter: defaultValue is normalised 0..1, and defaultText is the trimmed text a
// VST3 host gets for that value.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* defaultText;
};

// Thirteen entries, matching the count checked in checkHostedPlugin, so adding one here means
// changing that count too.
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

// One input and one output bus, for checkBusesLayoutSupported and setBusesLayout.
juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

/** What every format must show a host; `idOf` maps our parameter ID to the ID the format exposes. */
void checkHostedPlugin(juce::AudioPluginInstance& instance,
                       const std::function<juce::String(const char*)>& idOf, bool isVst3)
{
    EXPECT_EQ(instance.getName(), "Kelvane");

    // Formats may order parameters their own way (LV2 lists them by URI) and add the host's bypass
    // switch, so each of our thirteen is looked up by the ID the format exposes.
    const auto& params = instance.getParameters();
    int ours = 0;
    for (const auto& expected : kExpected)
    {
        SCOPED_TRACE(expected.id);
        const auto id = idOf(expected.id);
        juce::AudioProcessorParameter* p = nullptr;
        // Parameters that are not HostedAudioProcessorParameter are skipped, so only IDs the
        // format exposes can match.
        for (auto* candidate : params)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(candidate))
                if (hosted->getParameterID() == id)
                    p = candidate;
        ASSERT_NE(p, nullptr) << "no parameter with ID " << id;
        ++ours;
        EXPECT_EQ(p->getName(100), expected.name);
        EXPECT_NEAR(p->getDefaultValue(), expected.defaultValue, 1e-6);
        // A fresh instance must already sit on its default, not only report it.
        EXPECT_NEAR(p->getValue(), expected.defaultValue, 1e-6);
        if (isVst3)
        {
            EXPECT_EQ(p->getText(p->getDefaultValue(), 100).trim(), expected.defaultText);
        }
    }
    // Reached only when every entry was found, since each ASSERT above returns on failure, so this
    // guards the length of kExpected.
    EXPECT_EQ(ours, 13);
    for (auto* extra : params)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(extra))
        {
            bool isOurs = false;
            for (const auto& expected : kExpected)
                isOurs = isOurs || hosted->getParameterID() == idOf(expected.id);
            // Anything hosted that is not ours must be the host's bypass, either the instance's
            // bypass parameter or one named with "bypass".
            if (!isOurs)
            {
                EXPECT_TRUE(extra == instance.getBypassParameter() ||
                            extra->getName(100).containsIgnoreCase("bypass"))
                    << extra->getName(100);
            }
        }

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    if (isVst3) // LV2 fixes its ports in the manifest: stereo only, nothing to negotiate
    {
        EXPECT_TRUE(instance.checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    }
    // Mono out is refused whatever the input.
    EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(instance.checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));

    ASSERT_TRUE(instance.setBusesLayout(layout(Set::stereo(), Set::stereo())));
    // Prepared only after the stereo layout is set, so processing runs on it.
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
    // Untouched, this sine would sum to about 1024 over 8192 samples (mean square 0.125), so 1
    // only rules out near silence.
    EXPECT_GT(energy, 1.0f);

    // A host's parameter change must reach the audio: at Mix 0 the output is the dry input.
    juce::AudioProcessorParameter* mix = nullptr;
    for (auto* candidate : params)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(candidate))
            if (hosted->getParameterID() == idOf("MIX"))
                mix = candidate;
    ASSERT_NE(mix, nullptr);
    // A gesture around a notifying set, as a host writing automation does.
    mix->beginChangeGesture();
    mix->setValueNotifyingHost(0.0f);
    mix->endChangeGesture();
    float worst = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> dry(2, 512);
        for (int n = 0; n < 512; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, n, 0.5f * std::sin(0.05f * static_cast<float>(block * 512 + n)));
        dry.makeCopyOf(buffer);
        instance.processBlock(buffer, midi);
        // Only blocks 30 to 39 are compared, giving the change 30 blocks, 0.32 s, to settle.
        if (block >= 30)
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    worst = std::max(worst, std::abs(buffer.getSample(ch, n) - dry.getSample(ch, n)));
    }
    EXPECT_LT(worst, 1e-4f);
    instance.releaseResources();
}
} // namespace

TEST(HostedVst3, WhatAHostSees)
{
    tessmark::test::ScratchHome home;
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
    // JUCE's VST3 host lists programs only behind a program-change parameter, which the wrapper adds for
    // more than one program; our single program (named, for validators) stays behind the unit's list.
    EXPECT_LE(instance->getNumPrograms(), 1);
    if (instance->getNumPrograms() == 1)
    {
        EXPECT_FALSE(instance->getProgramName(0).isEmpty());
    }

    checkHostedPlugin(
        *instance,
        [](const char* id)
        {
            // JUCE's VST3 wrapper derives each parameter's VST3 ID from a hash of its string ID.
            return juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
        },
        true);
}

TEST(HostedLv2, ManifestCarriesTheHttpUri)
{
    const juce::File bundle(KELVANE_LV2_BUNDLE);
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    // The URI must appear in angle brackets, as a Turtle IRI in the manifest.
    EXPECT_TRUE(manifest.contains("<" KELVANE_LV2_URI ">")) << manifest;
    EXPECT_TRUE(juce::String(KELVANE_LV2_URI).startsWith("http"));
}

TEST(HostedLv2, WhatAHostSees)
{
    // Built with the bundle, and before the LV2 format, which looks for bundles when it is built.
    tessmark::test::ScratchHome home(KELVANE_LV2_BUNDLE);
    ASSERT_TRUE(home.copied);

    {
        // The inner block destroys the instance and then the format before the home they rely on
        // goes away.
        juce::LV2PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        // LV2 plug-ins are found by URI, not by bundle path.
        format.findAllTypesForFile(found, KELVANE_LV2_URI);
        ASSERT_EQ(found.size(), 1);
        const auto& desc = *found[0];
        EXPECT_EQ(desc.name, "Kelvane");
        EXPECT_EQ(desc.manufacturerName, "Tessmark");
        EXPECT_FALSE(desc.isInstrument);

        juce::String error;
        auto instance = format.createInstanceFromDescription(desc, 48000.0, 512, error);
        ASSERT_NE(instance, nullptr) << error;
        checkHostedPlugin(
            *instance, [](const char* id) { return juce::String("des:" KELVANE_LV2_URI ":") + id; },
            false); // LV2 hosts get values, not the plug-in's texts
    }
}
