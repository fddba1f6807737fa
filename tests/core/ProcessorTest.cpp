/*
 * Checks fixed properties of the processor through its public interface: name, MIDI flags,
 * infinite tail, editor, bus names, one program that ignores program changes, and which channel
 * layouts it accepts. It also checks that bypass fills the output-only channel from a mono input.
 * Each test builds its own processor, and only the bypass test prepares one, after setting a
 * mono-in, stereo-out layout.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessmark;

namespace
{
juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    // A disabled input set leaves the layout with no input bus at all, which the disabled row of
    // the table uses to check that a layout without input is refused.
    if (!in.isDisabled())
        l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}
} // namespace

TEST(Processor, Identity)
{
    KelvaneAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Kelvane");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(std::isinf(processor.getTailLengthSeconds()));
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
}

TEST(Processor, OneNamedProgramThatNeverChanges)
{
    KelvaneAudioProcessor processor;
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_FALSE(processor.getProgramName(0).isEmpty());
    // Program 5 does not exist, so the request must be ignored and the current program stays 0.
    processor.setCurrentProgram(5);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
}

TEST(Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Row
    {
        Set in, out;
        bool supported;
    };
    const Row rows[] = {
        {Set::stereo(), Set::stereo(), true},        {Set::mono(), Set::stereo(), true},
        {Set::mono(), Set::mono(), false},           {Set::stereo(), Set::mono(), false},
        {Set::disabled(), Set::stereo(), false},     {Set::createLCR(), Set::createLCR(), false},
        {Set::quadraphonic(), Set::stereo(), false},
    };
    KelvaneAudioProcessor processor;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.in.getDescription() + " -> " + row.out.getDescription());
        EXPECT_EQ(processor.checkBusesLayoutSupported(layout(row.in, row.out)), row.supported);
    }
}

TEST(Processor, BypassCopiesMonoInputToBothOutputs)
{
    KelvaneAudioProcessor processor;
    ASSERT_TRUE(
        processor.setBusesLayout(layout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    // Reports the same rate and block size that prepareToPlay gets, matching the 64-sample buffer
    // below.
    processor.setRateAndBufferSizeDetails(48000.0, 64);
    processor.prepareToPlay(48000.0, 64);

    juce::AudioBuffer<float> buffer(2, 64);
    for (int n = 0; n < 64; ++n)
    {
        buffer.setSample(0, n, std::sin(0.1f * static_cast<float>(n)));
        buffer.setSample(1, n, 7.0f); // stale data in the output-only channel
    }
    juce::MidiBuffer midi;
    processor.processBlockBypassed(buffer, midi);
    // Channel 1 started at 7.0, so equality with channel 0 at every sample shows the stale value
    // was overwritten and not left.
    for (int n = 0; n < 64; ++n)
        EXPECT_FLOAT_EQ(buffer.getSample(1, n), buffer.getSample(0, n));
}
