/*
 * Fixes the processor's parameter table as a host sees it, together with each parameter's
 * conversions between value and text. Tests reach a parameter by index through getParameter and
 * change it with setValueNotifyingHost or the fixture's helpers. Where a displayed text depends on
 * what the engine holds, they run a silent block first. They cover the Type cap, the texts of
 * Param 1, Param 2 and Time as they change with the algorithm, last-changed tracking, and Bode's
 * frequency shift, checked both in the engine's values and in the spectrum of the output.
 */
#include "ProcessorFixture.h"
#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace tessmark;
using tessmark::test::makePreparedProcessor;
using tessmark::test::runSilentBlock;
using tessmark::test::selectAlgorithm;
using tessmark::test::setPlain;

TEST(Parameters, TableAsTheHostSeesIt)
{
    struct Row
    {
        const char* id;
        const char* name;
        float defaultNormalised;
        const char* defaultText;
    };
    // Row i describes the parameter at index i, the order in which getParameters lists them.
    const Row rows[kNumParameters] = {
        {"HQ", "HQ", 0.0f, "0.00 "},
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

    KelvaneAudioProcessor processor;
    const auto& all = processor.getParameters();
    ASSERT_EQ(all.size(), kNumParameters);
    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE(rows[i].id);
        auto& p = processor.getParameter(i);
        // The host's list and the index constants must point to the same objects.
        EXPECT_EQ(all[i], &p);
        EXPECT_EQ(p.getParameterID(), rows[i].id);
        EXPECT_EQ(p.getName(3), rows[i].name); // whole name whatever the limit
        EXPECT_EQ(p.getLabel(), "");
        EXPECT_FLOAT_EQ(p.getDefaultValue(), rows[i].defaultNormalised);
        EXPECT_FLOAT_EQ(p.getValue(), rows[i].defaultNormalised);
        EXPECT_EQ(p.getText(p.getValue(), 0), rows[i].defaultText);
        EXPECT_TRUE(p.isAutomatable());
        EXPECT_FALSE(p.isMetaParameter());
    }
}

TEST(Parameters, TypeIsCappedAtTheLastAlgorithm)
{
    KelvaneAudioProcessor processor;
    auto& type = processor.getParameter(kType);
    // On the host's 0..100 range, 0.5 is 50, past the last algorithm, so it reads back as 0.1,
    // which is 10 on that range, the position of kRoomB.
    type.setValueNotifyingHost(0.5f);
    EXPECT_FLOAT_EQ(type.getValue(), 0.1f);
    EXPECT_EQ(processor.getCurrentAlgorithm(), kRoomB);
    // A value beyond the cap shows as empty text rather than being capped.
    EXPECT_EQ(type.getText(0.5f, 0), "");
    EXPECT_EQ(type.getText(0.0f, 0), "Room");
    EXPECT_EQ(type.getText(0.03f, 0), "Plate 2");
    // The text "Hall" converts to 0, Room's value, not to Hall's position.
    EXPECT_EQ(type.getValueForText("Hall"), 0.0f);
    EXPECT_EQ(type.getRange().end, 100.0f); // the host still sees 0..100
}

TEST(Parameters, TextRules)
{
    KelvaneAudioProcessor processor;
    auto& preDelay = processor.getParameter(kPreDelay);
    // "20000" lies beyond the pre-delay range and clamps to 1.
    EXPECT_FLOAT_EQ(preDelay.getValueForText("20000"), 1.0f);
    EXPECT_EQ(preDelay.getText(preDelay.getRange().convertTo0to1(12.5f), 0), "12.50 ms");

    auto& mix = processor.getParameter(kMix);
    EXPECT_EQ(mix.getText(0.499f, 0), "49 %"); // truncation, not rounding
    EXPECT_FLOAT_EQ(mix.getValueForText("25 %"), 0.25f);
    // A negative percentage clamps to 0.
    EXPECT_FLOAT_EQ(mix.getValueForText("-3"), 0.0f);

    auto& tone = processor.getParameter(kTone);
    EXPECT_NEAR(tone.getRange().convertFrom0to1(tone.getValueForText("1000 Hz")), 1000.0f, 0.05f);

    for (int index : {kActive, kFreeze, kLimit})
    {
        auto& sw = processor.getParameter(index);
        EXPECT_EQ(sw.getText(1.0f, 0), "ON");
        // At 0.5 a switch still reads OFF, so ON needs more than half.
        EXPECT_EQ(sw.getText(0.5f, 0), "OFF");
    }
}

TEST(Parameters, AlgorithmSwitchReRangesParam1AndParam2)
{
    struct Row
    {
        int algorithm;
        float param1Normalised;
        const char* param1Text;
        float param2Normalised;
        const char* param2Text;
    };
    // Each row switches the algorithm on one shared processor and reads texts at values passed
    // straight to getText, so the parameters themselves are not moved; Bode has three rows to
    // cover three Param 2 positions.
    const Row rows[] = {
        {kRoom, 0.5f, "50 %", 1.0f, "500 Hz"},         {kHall, 1.0f, "6 dB", 0.0f, "20 Hz"},
        {kPlate2, 0.25f, "-3 dB", 1.0f, "500 Hz"},     {kGlass, 0.0f, "-6 dB", 1.0f, "500 Hz"},
        {kShimmer, 0.25f, "-12 st", 0.75f, "12 st"},   {kBode, 1.0f, "5000 Hz", 0.25f, "100% | 50%"},
        {kBode, 1.0f, "5000 Hz", 0.75f, "50% | 100%"}, {kBode, 0.0f, "0 Hz", 0.5f, "RM"},
        {kFormant, 0.5f, "50 %", 0.5f, "50 %"},        {kRoomB, 0.0f, "0 %", 0.0f, "20 Hz"},
    };

    auto processor = makePreparedProcessor();
    auto& p1 = processor->getParameter(kParam1);
    auto& p2 = processor->getParameter(kParam2);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.algorithm);
        selectAlgorithm(*processor, row.algorithm);
        EXPECT_EQ(p1.getText(row.param1Normalised, 0), row.param1Text);
        EXPECT_EQ(p2.getText(row.param2Normalised, 0), row.param2Text);
        // Units are part of the text, so the label stays empty whatever the algorithm.
        EXPECT_EQ(p1.getLabel(), "");
    }
}

TEST(Parameters, TimeTextFollowsTheAlgorithmsDecayModel)
{
    struct Row
    {
        int algorithm;
        float time;
        const char* text;
    };
    // Room at 0.5 traced: 0.5^4 = 0.0625, 19999.9 * 0.0625 = 1249.99375, plus 0.1 gives 1250.09375
    // ms, shown as "1.3 s".
    const Row rows[] = {
        {kRoom, 0.5f, "1.3 s"},      // 0.1 + 19999.9 * 0.5^4
        {kGlass, 0.5f, "3.5 s"},     // 0.1 + 19999.9 * 0.5^2.5
        {kPlate1, 0.5f, "3.3 s"},    // -3 * 332.1875 / log10(0.5)
        {kPlate2, 0.1f, "508.5 ms"}, // -3 * 169.4958 / log10(0.1)
        {kFlow, 0.0f, "2.2 s"},      // g = 0.5: -3 * 218 / log10(0.5)
        {kRoomB, 0.0f, "0.1 ms"},
    };

    auto processor = makePreparedProcessor();
    auto& time = processor->getParameter(kTime);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.algorithm);
        selectAlgorithm(*processor, row.algorithm);
        // A silent block runs after the change and before the text is read.
        time.setValueNotifyingHost(row.time);
        runSilentBlock(*processor);
        for (float argument : {0.0f, 0.3f, 1.0f}) // the argument is not used
            EXPECT_EQ(time.getText(argument, 0), row.text);
    }
}

TEST(Parameters, TimeTextToValueInvertsTheDecayModel)
{
    auto processor = makePreparedProcessor();
    auto& time = processor->getParameter(kTime);

    selectAlgorithm(*processor, kRoom);
    // Room's model inverted: 1250.09375 ms gives back 0.5, the value traced in the previous test.
    EXPECT_NEAR(time.getValueForText("1250.09375"), 0.5f, 1e-5f);
    selectAlgorithm(*processor, kGlass);
    EXPECT_NEAR(time.getValueForText("3535.6"), 0.5f, 1e-4f);
    selectAlgorithm(*processor, kPlate1);
    EXPECT_NEAR(time.getValueForText("3310.5"), 0.5f, 1e-4f); // the loop gain itself
    selectAlgorithm(*processor, kShimmer);
    // Here the parameter value is 2g - 1 of the loop gain g, so 0.5 means g = 0.75, and the time
    // typed is -3 * 280 / log10(0.75) ms.
    EXPECT_NEAR(time.getValueForText(juce::String(-3.0 * 280.0 / std::log10(0.75))), 0.5f, 1e-4f); // 2g - 1
    // A negative time would mean a loop gain above one.
    EXPECT_FLOAT_EQ(time.getValueForText("-50"), 1.0f);
}

TEST(Parameters, LastChangedParameterIsRecorded)
{
    KelvaneAudioProcessor processor;
    processor.getParameter(kTone).setValueNotifyingHost(0.3f);
    // Both setValueNotifyingHost and a plain setValue record the parameter's ID.
    EXPECT_EQ(processor.getLastChangedParameterID(), "TONE");
    processor.getParameter(kTime).setValue(0.2f);
    EXPECT_EQ(processor.getLastChangedParameterID(), "RTIME");
}

TEST(Parameters, BodeShiftTextIsTheShiftTheEngineUses)
{
    struct Row
    {
        float normalised;
        const char* text;
    };
    // Linear 0 .. 5000 Hz, truncated to whole hertz.
    const Row rows[] = {{0.0f, "0 Hz"},     {0.0008f, "4 Hz"}, {0.03f, "150 Hz"}, {0.14f, "700 Hz"},
                        {0.25f, "1250 Hz"}, {0.5f, "2500 Hz"}, {0.9f, "4500 Hz"}, {1.0f, "5000 Hz"}};

    auto processor = makePreparedProcessor();
    selectAlgorithm(*processor, kBode);
    auto& p1 = processor->getParameter(kParam1);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Example: 0.0008 * 5000 = 4 Hz and 0.03 * 5000 = 150 Hz.
        EXPECT_EQ(p1.getText(row.normalised, 0), row.text);
        // What is typed comes back as the value it reads, and reaches the engine as that shift.
        const float typed = p1.getValueForText(row.text);
        EXPECT_NEAR(typed, row.normalised, 1e-4f);
        p1.setValueNotifyingHost(typed);
        runSilentBlock(*processor);
        // The engine's shift must equal the value times 5000 within 0.01 Hz, and the number at the
        // start of the text within 0.5 Hz.
        EXPECT_NEAR(processor->getEngine().getValues().p1ShiftHz, typed * 5000.0f, 0.01f);
        EXPECT_NEAR(processor->getEngine().getValues().p1ShiftHz, std::atof(row.text), 0.5f);
    }
}

TEST(Parameters, TypedBodeShiftIsTheSidebandHeard)
{
    // A 1 kHz sine through Bode, fully wet, upper sideband only, short decay: after the first pass the
    // tone comes back shifted once, at 1 kHz plus the typed shift.
    constexpr double fs = 48000.0;
    for (const char* typed : {"300 Hz", "1200 Hz"})
    {
        SCOPED_TRACE(typed);
        auto processor = makePreparedProcessor(fs, 512);
        selectAlgorithm(*processor, kBode);
        auto& p1 = processor->getParameter(kParam1);
        p1.setValueNotifyingHost(p1.getValueForText(typed));
        // Param 2 at 1.0 selects the upper sideband only, and Mix at 1.0 makes the output fully
        // wet.
        processor->getParameter(kParam2).setValueNotifyingHost(1.0f);
        processor->getParameter(kMix).setValueNotifyingHost(1.0f);
        processor->getParameter(kTime).setValueNotifyingHost(0.3f);
        runSilentBlock(*processor);

        // 1.5 s at 48 kHz is 72000 samples, giving 140 whole blocks.
        const int blocks = static_cast<int>(1.5 * fs) / 512;
        std::vector<float> out;
        double phase = 0.0;
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            for (int i = 0; i < 512; ++i)
            {
                const auto x = static_cast<float>(0.25 * std::sin(phase));
                // The phase carries across blocks, so the input sine has no jumps at block edges.
                phase += 2.0 * test::kTestPi * 1000.0 / fs;
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            processor->processBlock(buffer, midi);
            // Only blocks that start at or after 0.5 s, from block 47 on, are collected, which
            // leaves out the onset.
            if (b * 512 >= static_cast<int>(0.5 * fs))
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }

        // The strongest component between the tone and twice the shift above it.
        const double shift = std::atof(typed);
        std::vector<double> x(out.begin(), out.end());
        double bestHz = 0.0, best = 0.0;
        // For a 300 Hz shift the search covers 1150 to 1450 Hz in 2 Hz steps, which excludes both
        // the 1000 Hz input and the second shift at 1600 Hz.
        for (double f = 1000.0 + 0.5 * shift; f <= 1000.0 + 1.5 * shift; f += 2.0)
            if (const double a = test::amplitudeAt(x, fs, f); a > best)
            {
                best = a;
                bestHz = f;
            }
        // 4 Hz is two search steps.
        EXPECT_NEAR(bestHz, 1000.0 + shift, 4.0);
        EXPECT_GT(best, 1e-3);
    }
}
