#include "HostedInstance.h"
#include "NewsOffHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
/** The plug-in reads and writes its settings file under the user's documents folder when it is built:
    the whole program runs with HOME pointing at a scratch folder, so no test reaches the real one. The
    folder's name carries the process id, as test programs run side by side. */
class ScratchHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        previousHome = home != nullptr ? home : "";
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile(
                         "kelvane-host-home-" + juce::String(static_cast<int>(::getpid())) + "-", "", false);
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        tessmark::test::switchNewsOffIn(folder);
    }
    void TearDown() override
    {
        setenv("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;

private:
    juce::String previousHome;
};

ScratchHome* const scratchHome = []
{
    auto* environment = new ScratchHome;
    ::testing::AddGlobalTestEnvironment(environment);
    return environment;
}();

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& instance, const char* id)
{
    return tessmark::test::findHostedParameter(instance, id);
}

struct Value
{
    const char* id;
    float value;
};

// Every parameter away from its default; Type 0.07 is Shimmer.
const Value kValues[] = {
    {"HQ", 1.0f},     {"ALGO", 0.07f},  {"PRED", 0.37f},   {"DIFF", 0.61f},   {"RTIME", 0.23f},
    {"RMOD", 0.44f},  {"TONE", 0.81f},  {"PARAM1", 0.12f}, {"PARAM2", 0.93f}, {"MIX", 0.27f},
    {"ACTIVE", 0.0f}, {"FREEZE", 1.0f}, {"LIMIT", 1.0f},
};
} // namespace

TEST(HostedVst3, StateCarriesEveryParameterToASecondInstance)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, KELVANE_VST3_BUNDLE);
    ASSERT_EQ(found.size(), 1);

    juce::String error;
    auto source = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(source, nullptr) << error;
    for (const auto& v : kValues)
    {
        auto* parameter = findParameter(*source, v.id);
        ASSERT_NE(parameter, nullptr) << v.id;
        parameter->setValue(v.value);
    }

    juce::MemoryBlock state;
    source->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    source.reset();

    auto target = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(target, nullptr) << error;
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    for (const auto& v : kValues)
    {
        auto* parameter = findParameter(*target, v.id);
        ASSERT_NE(parameter, nullptr) << v.id;
        EXPECT_NEAR(parameter->getValue(), v.value, 1e-6) << v.id;
    }
    EXPECT_EQ(findParameter(*target, "ALGO")->getCurrentValueAsText().trim(), "Shimmer");

    // The instances kept their settings inside the scratch home (or in a writable shared tree that an
    // administrator set up), never where a test run could not clean up after itself.
    const juce::File sharedTree("/opt/Tessmark");
    if (!(sharedTree.isDirectory() && sharedTree.hasWriteAccess()))
    {
        // The settings file was put there before; the MIDI-maps folder only the plug-in makes.
        EXPECT_TRUE(scratchHome->folder.getChildFile("Documents/Tessmark/MIDI/Kelvane").isDirectory());
    }
}

TEST(HostedVst3, ARestoredFrozenHallStaysFrozenUntilTheUserChangesType)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, KELVANE_VST3_BUNDLE);
    ASSERT_EQ(found.size(), 1);
    juce::String error;

    // A project saved with a frozen Hall, fully wet.
    auto source = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(source, nullptr) << error;
    findParameter(*source, "ALGO")->setValue(0.01f); // Hall
    findParameter(*source, "MIX")->setValue(1.0f);
    findParameter(*source, "FREEZE")->setValue(1.0f);
    juce::MemoryBlock state;
    source->getStateInformation(state);
    source.reset();

    // Reopened in an instance running a Room.
    auto target = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(target, nullptr) << error;
    target->setPlayConfigDetails(2, 2, 48000.0, 512);
    target->prepareToPlay(48000.0, 512);
    juce::MidiBuffer midi;
    juce::Random random(3);
    const auto noiseEnergy = [&](int blocks)
    {
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    buffer.setSample(ch, n, random.nextFloat() - 0.5f);
            target->processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    energy += static_cast<double>(buffer.getSample(ch, n)) *
                              static_cast<double>(buffer.getSample(ch, n));
        }
        return energy;
    };
    noiseEnergy(4);
    target->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // The freeze fades the input out over a millisecond or so: let it settle on silence.
    for (int b = 0; b < 10; ++b)
    {
        juce::AudioBuffer<float> silence(2, 512);
        silence.clear();
        target->processBlock(silence, midi);
    }

    // Frozen with nothing in it: loud input stays out.
    EXPECT_LT(noiseEnergy(20), 1e-6);
    EXPECT_EQ(findParameter(*target, "ALGO")->getCurrentValueAsText().trim(), "Hall");
    EXPECT_EQ(findParameter(*target, "FREEZE")->getValue(), 1.0f);

    // The user picks another algorithm: it starts unfrozen and is heard. (The plug-in turns Freeze off on
    // its audio thread; this bare host takes no notice of such a change, so the sound tells.)
    findParameter(*target, "ALGO")->setValue(0.02f); // Plate 1
    EXPECT_GT(noiseEnergy(20), 1.0);
    target->releaseResources();
}
