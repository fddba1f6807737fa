// The built VST3's editor inside JUCE's plug-in host, on a display, while a host thread runs audio and
// automation: it opens at its size, resizes within its limits, and closes and reopens cleanly.
#include "HostedInstance.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** Settings and presets of the hosted plug-in go to a scratch home, not the user's. */
class ScratchHome
{
public:
    ScratchHome() : previous(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "")
    {
        folder.createDirectory();
        setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome()
    {
        setenv("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    juce::String previous;
    juce::File folder = juce::File::createTempFile("kelvane-editor-home");
};

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** The hosted editor's size as the plug-in answers it, waiting for the plug-in's resize to arrive. */
juce::Rectangle<int> settledBounds(juce::AudioProcessorEditor& editor)
{
    pump(200);
    return editor.getLocalBounds();
}
} // namespace

TEST(EditorInHost, OpensResizesAndClosesWhileAudioAndAutomationRun)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    ScratchHome home;
    juce::VST3PluginFormat format;
    auto instance = tessmark::test::loadStereoPrepared(format, KELVANE_VST3_BUNDLE, kRate, kBlock);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());

    // The host's audio thread: blocks of noise, with every parameter but HQ automated.
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, kBlock);
            juce::MidiBuffer midi;
            juce::Random random(3);
            const auto parameters = instance->getParameters();
            for (int i = 0; running.load(); ++i)
            {
                auto* parameter = parameters[1 + i % (parameters.size() - 1)];
                parameter->setValue(random.nextFloat());
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < kBlock; ++s)
                        buffer.setSample(c, s, random.nextFloat() * 0.2f - 0.1f);
                instance->processBlock(buffer, midi);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first open" : "reopened");
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);

        // At the size it was left at (JUCE's host may round the first height by a pixel).
        const auto opened = settledBounds(*editor);
        EXPECT_EQ(opened.getWidth(), round == 0 ? 650 : 975);
        EXPECT_NEAR(opened.getHeight(), round == 0 ? 448 : 672, 1);

        // The host resizes: within the limits the plug-in takes the size; beyond them it holds its
        // limits and ratio.
        editor->setSize(975, 672);
        auto bounds = settledBounds(*editor);
        EXPECT_EQ(bounds.getWidth(), 975);
        EXPECT_EQ(bounds.getHeight(), 672);

        if (auto* constrainer = editor->getConstrainer())
        {
            constrainer->setBoundsForComponent(editor.get(), {0, 0, 3000, 3000}, false, false, true, true);
            bounds = settledBounds(*editor);
            EXPECT_LE(bounds.getWidth(), 975);
            EXPECT_LE(bounds.getHeight(), 672);
        }

        pump(300); // the editor's ticks run beside the audio
        editor.reset();
        pump(100);
    }

    running.store(false);
    audio.join();
    EXPECT_GT(blocks.load(), 50);
    instance->releaseResources();
}
