#include "HostedInstance.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** The ways a host moves a parameter: a plain set, a set that notifies, and a set inside a gesture. */
enum class HostCall
{
    setValue,
    setValueNotifyingHost,
    gesture
};

struct Case
{
    const char* name;
    HostCall call;
    int blocksBeforeSetting; // 0: set right after preparing, as an offline render or a benchmark does
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

/** The VST3 prepared for stereo at 48 kHz and blocks of 256, or null. */
std::unique_ptr<juce::AudioPluginInstance> load(juce::VST3PluginFormat& format)
{
    return tessmark::test::loadStereoPrepared(format, KELVANE_VST3_BUNDLE, kRate, kBlock);
}

void set(juce::AudioProcessorParameter& parameter, HostCall call, float value)
{
    if (call == HostCall::gesture)
        parameter.beginChangeGesture();
    if (call == HostCall::setValue)
        parameter.setValue(value);
    else
        parameter.setValueNotifyingHost(value);
    if (call == HostCall::gesture)
        parameter.endChangeGesture();
}

struct Render
{
    float worstDifferenceFromDry = 0.0f; // over the kept blocks
    juce::AudioBuffer<float> output;     // the kept blocks
};

/** Processes `blocks` blocks of noise, the same noise for every instance, and keeps the last `kept`. */
Render render(juce::AudioPluginInstance& instance, int blocks, int kept)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    Render result;
    result.output.setSize(2, kept * kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock), dry(2, kBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < kBlock; ++n)
                buffer.setSample(ch, n, noise(rng));
        dry.makeCopyOf(buffer);
        instance.processBlock(buffer, midi);
        const int index = block - (blocks - kept);
        if (index < 0)
            continue;
        for (int ch = 0; ch < 2; ++ch)
        {
            result.output.copyFrom(ch, index * kBlock, buffer, ch, 0, kBlock);
            for (int n = 0; n < kBlock; ++n)
                result.worstDifferenceFromDry = std::max(
                    result.worstDifferenceFromDry, std::abs(buffer.getSample(ch, n) - dry.getSample(ch, n)));
        }
    }
    return result;
}

/** Energy of a - b relative to the energy of a. */
double relativeDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double difference = 0.0, energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < a.getNumSamples(); ++n)
        {
            const auto x = static_cast<double>(a.getSample(ch, n));
            const auto y = static_cast<double>(b.getSample(ch, n));
            difference += (x - y) * (x - y);
            energy += x * x;
        }
    return difference / std::max(energy, 1e-30);
}

class HostedVst3Parameters : public ::testing::TestWithParam<Case>
{
};
} // namespace

// A parameter a host moves must reach the processor in the blocks that follow, whichever call the host
// makes and whether or not audio ran before: Mix 0 gives the dry input back, and fully wet another Type
// gives another sound. The LV2 is left to HostedLv2.
TEST_P(HostedVst3Parameters, ReachTheAudio)
{
    const auto& c = GetParam();
    constexpr int settle = 20; // blocks, long past the Mix smoother's 10 ms
    constexpr int kept = 20;

    juce::VST3PluginFormat format;
    auto instance = load(format);
    ASSERT_NE(instance, nullptr);
    render(*instance, c.blocksBeforeSetting, 0);
    set(tessmark::test::hostedParameter(*instance, "MIX"), c.call, 0.0f);
    EXPECT_LT(render(*instance, settle + kept, kept).worstDifferenceFromDry, 1e-5f)
        << "Mix 0 did not give the dry input";

    // Fully wet, fed the same noise: one instance stays on Room, the default, the other goes to Hall.
    auto room = load(format);
    auto hall = load(format);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(hall, nullptr);
    render(*room, c.blocksBeforeSetting, 0);
    render(*hall, c.blocksBeforeSetting, 0);
    set(tessmark::test::hostedParameter(*room, "MIX"), c.call, 1.0f);
    set(tessmark::test::hostedParameter(*hall, "MIX"), c.call, 1.0f);
    set(tessmark::test::hostedParameter(*hall, "ALGO"), c.call,
        0.01f); // Type is registered 0..100: 1 is Hall
    const auto roomOut = render(*room, settle + kept, kept);
    const auto hallOut = render(*hall, settle + kept, kept);
    EXPECT_GT(roomOut.worstDifferenceFromDry, 0.1f) << "Mix 1 left the dry input";
    EXPECT_GT(relativeDifference(roomOut.output, hallOut.output), 0.5) << "Type Hall sounded like Room";
}

INSTANTIATE_TEST_SUITE_P(HostCalls, HostedVst3Parameters,
                         ::testing::Values(Case{"SetValueRightAfterPreparing", HostCall::setValue, 0},
                                           Case{"NotifyingRightAfterPreparing",
                                                HostCall::setValueNotifyingHost, 0},
                                           Case{"GestureRightAfterPreparing", HostCall::gesture, 0},
                                           Case{"SetValueWhilePlaying", HostCall::setValue, 8},
                                           Case{"NotifyingWhilePlaying", HostCall::setValueNotifyingHost, 8},
                                           Case{"GestureWhilePlaying", HostCall::gesture, 8}),
                         [](const ::testing::TestParamInfo<Case>& caseInfo)
                         { return std::string(caseInfo.param.name); });
