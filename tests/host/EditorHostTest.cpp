// The built plug-in's editor inside JUCE's plug-in hosts, on a display: the VST3's while a host thread
// runs audio and automation (it opens at its size, resizes within its limits, and closes and reopens
// cleanly), and the sizes a host's resizes end at, as the host itself then reports them, in the VST3
// and the LV2 alike.
#include "HostedInstance.h"
#include "ScratchHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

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

    tessmark::test::ScratchHome home;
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

        // At the size it was left at.
        const auto opened = settledBounds(*editor);
        EXPECT_EQ(opened.getWidth(), round == 0 ? 650 : 975);
        EXPECT_EQ(opened.getHeight(), round == 0 ? 448 : 672);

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

TEST(EditorInHost, HostResizesEndAtTheEditorsSizesInBothFormats)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    tessmark::test::ScratchHome home(KELVANE_LV2_BUNDLE);
    ASSERT_TRUE(home.copied);
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    struct Resize
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // JUCE's LV2 host probes from 16 x 16 up to 4096 x 4096.
    const Resize resizes[] = {{800, 600, 800, 552},   {5000, 5000, 975, 672}, {16, 16, 433, 298},
                              {4096, 4096, 975, 672}, {433, 298, 433, 298},   {650, 448, 650, 448}};

    for (const bool asVst3 : {true, false})
    {
        SCOPED_TRACE(asVst3 ? "VST3" : "LV2");
        auto instance = asVst3 ? tessmark::test::loadStereoPrepared(vst3, KELVANE_VST3_BUNDLE, kRate, kBlock)
                               : tessmark::test::loadStereoPrepared(lv2, KELVANE_LV2_URI, kRate, kBlock);
        ASSERT_NE(instance, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        EXPECT_EQ(settledBounds(*editor).getWidth(), 650);
        EXPECT_EQ(editor->getHeight(), 448) << "exactly: no strip of the host under the panel";

        for (const auto& resize : resizes)
        {
            SCOPED_TRACE(juce::String(resize.width) + " x " + juce::String(resize.height));
            editor->setSize(resize.width, resize.height);
            // The LV2 editor's answer comes from the plug-in's own message loop, which the host drives.
            pump(asVst3 ? 0 : 500);
            const auto bounds = settledBounds(*editor);
            EXPECT_EQ(bounds.getWidth(), resize.expectedWidth);
            EXPECT_EQ(bounds.getHeight(), resize.expectedHeight);
        }
        editor.reset();
        pump(100);
        instance->releaseResources();
    }
}
