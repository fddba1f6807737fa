/*
 * Checks the factory preset bank in the folder named by the KELVANE_FACTORY_PRESETS compile
 * definition. The bank must hold at least forty .aup files whose algorithms between them cover
 * every algorithm, and its INIT preset must load at start only from a sub-folder. Every preset
 * must also render a synthetic two-second demo with no non-finite samples, no clipping and an
 * audible tail. Each preset gets a freshly prepared processor, so no state carries over: makeDemo
 * builds the input once and renderThrough pushes it through processBlock in 512-sample blocks,
 * collecting the peak and the tail energy.
 */
#include "ProcessorFixture.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tessmark;
using namespace tessmark::test;

#ifndef KELVANE_FACTORY_PRESETS
#error "KELVANE_FACTORY_PRESETS must name the factory preset folder"
#endif

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

juce::File factoryBank()
{
    return juce::File(KELVANE_FACTORY_PRESETS);
}

juce::Array<juce::File> factoryPresets()
{
    // Searches sub-folders too, and sorts the files so their order does not depend on how the file
    // system lists them.
    auto files = factoryBank().findChildFiles(juce::File::findFiles, true, "*.aup");
    files.sort();
    return files;
}

/** Two seconds that excite a reverb the way music does: a kick-and-noise burst, then a sustained chord
    that stops dead, then silence in which only the reverb can sound. Peaks near -6 dBFS, like the
    renderer's demo, so a preset that clips here clips on ordinary material. */
constexpr double kInputEndSeconds = 1.5;
// The input stops at 1.5 s, so the last 0.5 s (24000 samples at 48 kHz) holds only what the reverb
// produces.
constexpr double kLengthSeconds = 2.0;

juce::AudioBuffer<float> makeDemo()
{
    juce::AudioBuffer<float> buffer(2, static_cast<int>(kLengthSeconds * kRate));
    buffer.clear();
    // A fixed seed makes the noise, and so every measured figure, the same on each run.
    juce::Random random(12345);
    // The burst occupies the first 0.3 s, 14400 samples.
    for (int i = 0; i < static_cast<int>(0.3 * kRate); ++i)
    {
        const double t = i / kRate;
        // The phase term adds up to 3 cycles within about 30 ms, so the frequency starts at 55 +
        // 3/0.03 = 155 Hz and falls towards 55 Hz, while the amplitude decays with a 0.1 s time
        // constant.
        const double kick = std::sin(kTwoPi * (55.0 * t + 3.0 * (1.0 - std::exp(-t / 0.03)))) * std::exp(-t / 0.1);
        const double noise = (random.nextDouble() * 2.0 - 1.0) * std::exp(-t / 0.04);
        buffer.setSample(0, i, static_cast<float>(0.3 * kick + 0.2 * noise));
        buffer.setSample(1, i, static_cast<float>(0.3 * kick + 0.15 * noise));
    }
    const double notes[] = {130.81, 196.0, 261.63, 329.63, 392.0};
    // The chord fills 0.5 s to 1.5 s, with t measured from its start.
    for (int i = static_cast<int>(0.5 * kRate); i < static_cast<int>(kInputEndSeconds * kRate); ++i)
    {
        const double t = i / kRate - 0.5;
        // A 20 ms linear fade-in but no fade-out, so the chord stops abruptly at the end of the
        // input.
        const double envelope = std::min(1.0, t / 0.02);
        double left = 0.0, right = 0.0;
        for (int n = 0; n < 5; ++n)
        {
            // Each note has a second harmonic at 0.3 of its level, offset in phase by n radians.
            // Even-indexed notes go left and odd ones right, so the left channel holds 130.81,
            // 261.63 and 392 Hz.
            const double tone = std::sin(kTwoPi * notes[n] * t) + 0.3 * std::sin(kTwoPi * 2.0 * notes[n] * t + n);
            (n % 2 == 0 ? left : right) += 0.09 * tone;
        }
        buffer.setSample(0, i, static_cast<float>(envelope * left));
        buffer.setSample(1, i, static_cast<float>(envelope * right));
    }
    return buffer;
}

struct RenderFigures
{
    bool finite = true;
    float peak = 0.0f;
    double tailRms = 0.0; // over the half second after the input has stopped
};

// The 96000-sample demo makes 187 full blocks and a final block of 256 samples.
RenderFigures renderThrough(KelvaneAudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    RenderFigures figures;
    const int inputEnd = static_cast<int>(kInputEndSeconds * kRate);
    double tailEnergy = 0.0;
    juce::AudioBuffer<float> block(2, kBlock);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += kBlock)
    {
        const int n = std::min(kBlock, input.getNumSamples() - start);
        // Resizes the reused buffer for the short final block without reallocating, and leaves its
        // contents uncleared because copyFrom overwrites them.
        block.setSize(2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, input, ch, start, n);
        processor.processBlock(block, midi);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* samples = block.getReadPointer(ch);
            for (int i = 0; i < n; ++i)
            {
                const float v = samples[i];
                // A non-finite sample fails the preset, and it is skipped so it cannot distort the
                // peak or the tail energy.
                if (!std::isfinite(v))
                {
                    figures.finite = false;
                    continue;
                }
                figures.peak = std::max(figures.peak, std::abs(v));
                // Only samples from index 72000 onward, after the input has stopped, count towards
                // the tail.
                if (start + i >= inputEnd)
                    tailEnergy += static_cast<double>(v) * static_cast<double>(v);
            }
        }
    }
    // Divides by both channels' tail samples, 2 * 24000, so this is one RMS over the two channels.
    figures.tailRms = std::sqrt(tailEnergy / (2.0 * (input.getNumSamples() - inputEnd)));
    return figures;
}
} // namespace

TEST(FactoryPresets, BankHoldsFortyPresetsCoveringEveryAlgorithm)
{
    const auto presets = factoryPresets();
    // At least forty are required, not exactly forty.
    ASSERT_GE(presets.size(), 40) << "in " << factoryBank().getFullPathName();

    std::set<int> algorithms;
    for (const auto& file : presets)
    {
        // A fresh processor each time: a preset that fails to load must not inherit its predecessor's type.
        auto processor = makePreparedProcessor(kRate, kBlock);
        ASSERT_TRUE(processor->loadPresetFile(file)) << file.getFullPathName();
        EXPECT_EQ(processor->presetName, file.getFileNameWithoutExtension()) << file.getFullPathName();
        EXPECT_EQ(processor->getParameter(kFreeze).getValue(), 0.0f)
            << file.getFileName() << ": a frozen preset mutes its input and sounds of nothing";
        // Collecting distinct algorithm numbers in a set means duplicates count once, so the final
        // size shows how many algorithms the bank covers.
        algorithms.insert(processor->getCurrentAlgorithm());
    }
    EXPECT_EQ(algorithms.size(), static_cast<size_t>(kNumAlgorithms));
}

TEST(FactoryPresets, InitPresetSitsInASubFolderAndLoadsAtStart)
{
    const auto bank = factoryBank();
    EXPECT_FALSE(bank.getChildFile("00 - INIT.aup").exists()) << "one at the top is never loaded at start";

    // The bank installed as a user's presets folder: a new instance starts from its INIT preset.
    ScopedSettingsRoot root;
    ASSERT_TRUE(root.presetsFolder().createDirectory());
    for (const auto& file : factoryPresets())
    {
        // Keeping each file's path relative to the bank preserves the sub-folders, so the INIT
        // preset stays inside one.
        const auto target = root.presetsFolder().getChildFile(file.getRelativePathFrom(bank));
        // The parent may be a nested sub-folder, so it is created before each copy.
        ASSERT_TRUE(target.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.copyFileTo(target));
    }
    auto processor = makePreparedProcessor(kRate, kBlock);
    EXPECT_EQ(processor->presetName, "00 - INIT");
    // The file found at start must lie inside the presets folder, in a sub-folder of it.
    EXPECT_TRUE(juce::File(processor->getSettings().initialPresetFile).getParentDirectory().isAChildOf(
        root.presetsFolder()));
}

TEST(FactoryPresets, EveryPresetRendersFiniteAudibleUnclippedOutput)
{
    const auto input = makeDemo();
    const auto presets = factoryPresets();
    ASSERT_FALSE(presets.isEmpty());
    for (const auto& file : presets)
    {
        SCOPED_TRACE(file.getRelativePathFrom(factoryBank()).toStdString());
        auto processor = makePreparedProcessor(kRate, kBlock);
        ASSERT_TRUE(processor->loadPresetFile(file));
        const auto figures = renderThrough(*processor, input);
        EXPECT_TRUE(figures.finite);
        // The peak must stay below 1.0, which is 0 dBFS.
        EXPECT_LT(figures.peak, 1.0f) << "clips: peak " << juce::Decibels::gainToDecibels(figures.peak) << " dBFS";
        // After the input has stopped only the reverb sounds; -80 dBFS is far below any real tail here.
        EXPECT_GT(figures.tailRms, std::pow(10.0, -80.0 / 20.0))
            << "silent tail: " << juce::Decibels::gainToDecibels(figures.tailRms) << " dBFS";
    }
}
