#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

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
    type.setValueNotifyingHost(0.5f);
    EXPECT_FLOAT_EQ(type.getValue(), 0.1f);
    EXPECT_EQ(processor.getCurrentAlgorithm(), kRoomB);
    EXPECT_EQ(type.getText(0.5f, 0), "");
    EXPECT_EQ(type.getText(0.0f, 0), "Room");
    EXPECT_EQ(type.getText(0.03f, 0), "Plate 2");
    EXPECT_EQ(type.getValueForText("Hall"), 0.0f);
    EXPECT_EQ(type.getRange().end, 100.0f); // the host still sees 0..100
}

TEST(Parameters, TextRules)
{
    KelvaneAudioProcessor processor;
    auto& preDelay = processor.getParameter(kPreDelay);
    EXPECT_FLOAT_EQ(preDelay.getValueForText("20000"), 1.0f);
    EXPECT_EQ(preDelay.getText(preDelay.getRange().convertTo0to1(12.5f), 0), "12.50 ms");

    auto& mix = processor.getParameter(kMix);
    EXPECT_EQ(mix.getText(0.499f, 0), "49 %"); // truncation, not rounding
    EXPECT_FLOAT_EQ(mix.getValueForText("25 %"), 0.25f);
    EXPECT_FLOAT_EQ(mix.getValueForText("-3"), 0.0f);

    auto& tone = processor.getParameter(kTone);
    EXPECT_NEAR(tone.getRange().convertFrom0to1(tone.getValueForText("1000 Hz")), 1000.0f, 0.05f);

    for (int index : {kActive, kFreeze, kLimit})
    {
        auto& sw = processor.getParameter(index);
        EXPECT_EQ(sw.getText(1.0f, 0), "ON");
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
    EXPECT_NEAR(time.getValueForText("1250.09375"), 0.5f, 1e-5f);
    selectAlgorithm(*processor, kGlass);
    EXPECT_NEAR(time.getValueForText("3535.6"), 0.5f, 1e-4f);
    selectAlgorithm(*processor, kPlate1);
    EXPECT_NEAR(time.getValueForText("3310.5"), 0.5f, 1e-4f); // the loop gain itself
    selectAlgorithm(*processor, kShimmer);
    EXPECT_NEAR(time.getValueForText(juce::String(-3.0 * 280.0 / std::log10(0.75))), 0.5f, 1e-4f); // 2g - 1
    // A negative time would mean a loop gain above one.
    EXPECT_FLOAT_EQ(time.getValueForText("-50"), 1.0f);
}

TEST(Parameters, LastChangedParameterIsRecorded)
{
    KelvaneAudioProcessor processor;
    processor.getParameter(kTone).setValueNotifyingHost(0.3f);
    EXPECT_EQ(processor.getLastChangedParameterID(), "TONE");
    processor.getParameter(kTime).setValue(0.2f);
    EXPECT_EQ(processor.getLastChangedParameterID(), "RTIME");
}
