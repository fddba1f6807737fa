/*
 * Checks how normalized parameters turn into the engine's values for several algorithms, and the
 * rules for switching algorithms: freeze, the meaning of the algorithm-dependent parameters, and a
 * tail that survives switching away and back. Every test works on a prepared processor from the
 * shared fixture and reads the engine's live values or the parameters afterwards.
 */
#include "core/ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace tessmark;
using tessmark::test::makePreparedProcessor;
using tessmark::test::runSilentBlock;
using tessmark::test::selectAlgorithm;
using tessmark::test::setPlain;

TEST(Engine, MappingFigures)
{
    auto processor = makePreparedProcessor();
    // A reference into the engine's values, so every check below reads the current state.
    const auto& values = processor->getEngine().getValues();

    processor->getParameter(kTime).setValueNotifyingHost(0.5f);
    // The same normalized time maps to a different decay for each algorithm, so the decay is read
    // after each selection.
    selectAlgorithm(*processor, kRoom);
    EXPECT_NEAR(values.decayMs, 1250.1f, 0.05f); // 0.1 + 19999.9 * 0.5^4
    selectAlgorithm(*processor, kGlass);
    EXPECT_NEAR(values.decayMs, 3535.6f, 0.1f); // 0.1 + 19999.9 * 0.5^2.5

    selectAlgorithm(*processor, kBode);
    processor->getParameter(kParam1).setValueNotifyingHost(0.5f);
    // The parameter figures are read after a block has run; the decay figures above needed none.
    runSilentBlock(*processor);
    EXPECT_FLOAT_EQ(values.p1ShiftHz, 2500.0f); // linear, as the text shows it

    selectAlgorithm(*processor, kShimmer);
    processor->getParameter(kParam1).setValueNotifyingHost(0.25f);
    processor->getParameter(kParam2).setValueNotifyingHost(0.76f);
    runSilentBlock(*processor);
    // Both figures fit -24 + 48 * value: 0.25 gives -12 and 0.76 gives 12.48, which is shown as
    // 12.
    EXPECT_EQ(values.p1Semitones, -12.0f);
    EXPECT_EQ(values.p2Semitones, 12.0f); // 12.48 truncated

    selectAlgorithm(*processor, kHall);
    setPlain(*processor, kTone, 5000.0f);
    processor->getParameter(kParam1).setValueNotifyingHost(1.0f);
    processor->getParameter(kParam2).setValueNotifyingHost(1.0f);
    runSilentBlock(*processor);
    EXPECT_NEAR(values.toneHz, 5000.0f, 0.5f);
    // At normalized 1 the two Hall parameters read 6 and 500, the tops of their ranges.
    EXPECT_FLOAT_EQ(values.p1Plain, 6.0f);
    EXPECT_FLOAT_EQ(values.p2Plain, 500.0f);
}

TEST(Engine, SwitchingAlgorithmTurnsFreezeOffReselectingKeepsIt)
{
    auto processor = makePreparedProcessor();
    auto& freeze = processor->getParameter(kFreeze);
    selectAlgorithm(*processor, kHall);

    freeze.setValueNotifyingHost(1.0f);
    runSilentBlock(*processor);
    selectAlgorithm(*processor, kHall); // the same algorithm again changes nothing
    // Reselecting the current algorithm leaves freeze on.
    EXPECT_EQ(freeze.getValue(), 1.0f);

    selectAlgorithm(*processor, kPlate1);
    // A real switch turns freeze off at once, without a block being run.
    EXPECT_EQ(freeze.getValue(), 0.0f);
    EXPECT_EQ(processor->getEngine().getAlgorithmIndex(), kPlate1);
    // The parameter's display follows the newly selected algorithm.
    EXPECT_EQ(processor->getParameter(kParam1).getText(1.0f, 0), "6 dB");
}

TEST(Engine, SwitchingAwayAndBackResumesTheTail)
{
    auto processor = makePreparedProcessor(48000.0, 512);
    setPlain(*processor, kMix, 100.0f);
    processor->getParameter(kTime).setValueNotifyingHost(0.7f); // several seconds of Room tail
    selectAlgorithm(*processor, kRoom);

    juce::MidiBuffer midi;
    // Processes one block of silence, with a unit impulse at sample 0 on both channels when asked,
    // and returns the summed squares of both channels.
    auto blockEnergy = [&](bool impulse)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        if (impulse)
            buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
        processor->processBlock(buffer, midi);
        float e = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                e += buffer.getSample(ch, n) * buffer.getSample(ch, n);
        return e;
    };

    blockEnergy(true);
    float roomTail = 0.0f;
    for (int b = 0; b < 20; ++b)
        roomTail = blockEnergy(false);
    ASSERT_GT(roomTail, 1e-6f);

    setPlain(*processor, kType, static_cast<float>(kHall));
    // 40 blocks are 20480 samples, about 427 ms.
    for (int b = 0; b < 40; ++b) // under half a second of Hall, fed silence
        blockEnergy(false);
    setPlain(*processor, kType, static_cast<float>(kRoom));
    const float resumed = blockEnergy(false);
    // The Room network kept its memories while it was not selected.
    EXPECT_GT(resumed, 0.1f * roomTail);
}
