/*
 * Drives the whole processor through processBlock and checks what a listener would hear: exact dry
 * output at zero mix, the equal-power mix law, saturation and limiter figures, when reverb tails
 * are cleared, HQ latency reporting, survival of non-finite input and of any rate or block size,
 * and output that does not change with how the stream is sliced. A Rig builds a prepared processor
 * whose Room slot holds a pass-through or a test network, then feeds one mono signal to both
 * channels block by block and collects the left output. HoldingNetwork plays a tail that never
 * decays on its own, so a test can tell when the engine reset it.
 */
#include "core/ProcessorFixture.h"
#include "dsp/ModSeed.h"
#include "engine/networks/PassThroughNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tessmark;
using tessmark::test::setPlain;

namespace
{
/** Keeps whatever it was given until reset: stands in for a reverb tail. */
class HoldingNetwork final : public ReverbNetwork
{
public:
    // Preparing clears the held level but does not count as a reset, so `resets` counts only
    // explicit reset calls.
    void prepare(double) override { held = 0.0f; }
    void reset() override
    {
        held = 0.0f;
        // Tests compare this count before and after an event to see whether that event cleared the
        // tail.
        ++resets;
    }
    void updateCoefficients(const EngineValues&) override {}
    void setFreeze(bool) override {}
    // Writes the running peak of the left input to both channels; since `held` only grows, the
    // output stays up until reset, which is what makes a reset visible.
    void process(float* left, float* right, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            held = std::max(held, std::abs(left[i]));
            left[i] = right[i] = held;
        }
    }
    float held = 0.0f;
    int resets = 0;
};

struct Rig
{
    // The network goes into the kRoom slot before prepareToPlay runs, so it is already in place
    // when the processor prepares; with no network given, Room gets a PassThroughNetwork.
    explicit Rig(double rate = 48000.0, int block = 512, std::unique_ptr<ReverbNetwork> network = nullptr)
    {
        processor = std::make_unique<KelvaneAudioProcessor>();
        processor->getEngine().setNetwork(kRoom, network ? std::move(network)
                                                         : std::make_unique<PassThroughNetwork>());
        processor->setPlayConfigDetails(2, 2, rate, block);
        processor->prepareToPlay(rate, block);
        blockSize = block;
    }

    /** Processes `input` (the same on both channels) and returns the left output. */
    std::vector<float> run(const std::vector<float>& input, int block = 0)
    {
        // A block of zero or less means the size the rig was prepared with.
        block = block > 0 ? block : blockSize;
        std::vector<float> out(input.size());
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += static_cast<size_t>(block))
        {
            // The last block may be short: 48000 samples in blocks of 512 give 93 full blocks and
            // a final one of 48000 - 93 * 512 = 384.
            const int n = static_cast<int>(std::min(input.size() - start, static_cast<size_t>(block)));
            // A fresh buffer of exactly n samples per block, so the processor is told the true
            // length of each slice.
            juce::AudioBuffer<float> buffer(2, n);
            for (int i = 0; i < n; ++i)
                buffer.setSample(0, i, input[start + static_cast<size_t>(i)]),
                    buffer.setSample(1, i, input[start + static_cast<size_t>(i)]);
            processor->processBlock(buffer, midi);
            for (int i = 0; i < n; ++i)
                out[start + static_cast<size_t>(i)] = buffer.getSample(0, i);
        }
        return out;
    }

    std::unique_ptr<KelvaneAudioProcessor> processor;
    // The prepared block size, used by run when it is not given one.
    int blockSize;
};

std::vector<float> sine(size_t length, double hz, float amplitude, double rate = 48000.0)
{
    std::vector<float> x(length);
    for (size_t n = 0; n < length; ++n)
        x[n] = amplitude * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * hz *
                                                       static_cast<double>(n) / rate));
    return x;
}

// Peak magnitude from index `from` to the end; tests pass a late start so that smoothers and fades
// have settled by then.
float peakOf(const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t n = from; n < x.size(); ++n)
        p = std::max(p, std::abs(x[n]));
    return p;
}
} // namespace

TEST(AudioPath, MixZeroGivesTheDrySignalExactly)
{
    Rig rig;
    setPlain(*rig.processor, kMix, 0.0f);
    const auto input = sine(48000, 440.0, 0.5f);
    const auto out = rig.run(input);
    // The mix smoother (10 ms) has long settled after half a second.
    for (size_t n = 24000; n < input.size(); ++n)
        ASSERT_EQ(out[n], input[n]) << n;
}

TEST(AudioPath, EqualPowerLawAndSaturation)
{
    const auto input = sine(48000, 1000.0, 1.0f);
    auto runAt = [&](float mix)
    {
        // A fresh rig per mix, so the two runs share no state.
        Rig rig;
        setPlain(*rig.processor, kMix, mix);
        return rig.run(input);
    };
    const auto wet = runAt(100.0f);
    const auto half = runAt(50.0f);

    // With Limit off the wet signal is tanh-saturated: a full-scale sine peaks at tanh(1).
    EXPECT_NEAR(peakOf(wet, 24000), std::tanh(1.0f), 0.01f);
    // c = cos(pi/4), about 0.7071; at 50 % mix both dry and wet carry this gain, so the output
    // must equal c * (wet + dry). Every seventh sample of the settled second half is checked.
    const float c = std::cos(juce::MathConstants<float>::pi / 4.0f);
    for (size_t n = 24000; n < input.size(); n += 7)
        ASSERT_NEAR(half[n], c * (wet[n] + input[n]), 1e-4f) << n;
}

TEST(AudioPath, LimiterFigures)
{
    Rig rig;
    setPlain(*rig.processor, kMix, 100.0f);
    setPlain(*rig.processor, kLimit, 1.0f);

    // Small signals pass with gain 4/pi.
    const auto quiet = rig.run(sine(24000, 1000.0, 0.001f));
    // 4/pi is about 1.2732, so the 0.001 sine should peak near 0.001273, within 2e-5.
    EXPECT_NEAR(peakOf(quiet, 12000), 0.001f * 4.0f / juce::MathConstants<float>::pi, 2e-5f);

    // An envelope 3 dB above full scale (|L + R| = 10^(3/20)) is pulled down by 6 dB.
    const float level = 0.5f * std::pow(10.0f, 3.0f / 20.0f);
    std::vector<float> square(48000);
    for (size_t n = 0; n < square.size(); ++n)
        square[n] = (n / 24) % 2 == 0 ? level : -level;
    const auto loud = rig.run(square);
    // Traced: 10^(-6/20) is about 0.501, times 1.2732, times atan(0.706) of about 0.615, gives
    // about 0.392; the peak over the last quarter second must be within 3 % of it.
    const float expected =
        std::pow(10.0f, -6.0f / 20.0f) * 4.0f / juce::MathConstants<float>::pi * std::atan(level);
    EXPECT_NEAR(peakOf(loud, 36000), expected, 0.03f * expected);
}

TEST(AudioPath, ActiveOffFadesToDryAndClearsTheTailOnceTheInputIsGated)
{
    auto network = std::make_unique<HoldingNetwork>();
    // The raw pointer is taken before ownership moves into the engine; it stays valid only as long
    // as the rig owns the network.
    auto* holding = network.get();
    Rig rig(48000.0, 512, std::move(network));
    // 100 ms of a 0.5 sine drive the held level to about 0.5, a tail that only a reset can clear.
    rig.run(sine(4800, 440.0, 0.5f));
    ASSERT_GT(holding->held, 0.1f);
    const int resetsBefore = holding->resets;

    setPlain(*rig.processor, kActive, 0.0f);
    const auto input = sine(9600, 440.0, 0.5f);
    const auto out = rig.run(input);
    // The mix glides to dry with its 10 ms smoother...
    for (size_t n = 4800; n < input.size(); ++n)
        ASSERT_NEAR(out[n], input[n], 1e-3f);
    // ...and once the 30 ms input fade has closed the gate, the gated wet copy is silent: tails go.
    EXPECT_GT(holding->resets, resetsBefore);
    EXPECT_LT(holding->held, 1e-6f);
}

TEST(AudioPath, TransportStartClearsTailsStopDoesNot)
{
    // A play head that reports only whether the transport is playing; flipping `playing` between
    // runs simulates the host starting and stopping.
    struct Head final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying(playing);
            return info;
        }
        bool playing = false;
    } head;

    auto network = std::make_unique<HoldingNetwork>();
    auto* holding = network.get();
    Rig rig(48000.0, 512, std::move(network));
    rig.processor->setPlayHead(&head);
    rig.run(sine(2048, 440.0, 0.5f));
    const int resetsBefore = holding->resets;

    head.playing = true;
    // The move from stopped to playing must reset the tail exactly once within this block.
    rig.run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(holding->resets, resetsBefore + 1);
    head.playing = false;
    // Stopping must not add a reset: the count stays one above where it started.
    rig.run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(holding->resets, resetsBefore + 1);
    rig.processor->setPlayHead(nullptr);
}

TEST(AudioPath, LatencyIsReportedOnlyWithHq)
{
    Rig rig;
    // With HQ off, and after a block has run, the reported latency must be zero.
    rig.run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(rig.processor->getLatencySamples(), 0);

    // The switch is checked only after a block has run, so the change takes effect at block time.
    rig.processor->getParameter(kHQ).setValueNotifyingHost(1.0f);
    rig.run(std::vector<float>(512, 0.0f));
    EXPECT_TRUE(rig.processor->getAudioPath().isHqActive());
    EXPECT_EQ(rig.processor->getLatencySamples(), rig.processor->getAudioPath().getOversamplerLatency());
    EXPECT_GT(rig.processor->getLatencySamples(), 0);
    // HQ doubles the engine rate: 2 x 48 kHz.
    EXPECT_DOUBLE_EQ(rig.processor->getAudioPath().getEngineRate(), 96000.0);

    rig.processor->getParameter(kHQ).setValueNotifyingHost(0.0f);
    rig.run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(rig.processor->getLatencySamples(), 0);
}

TEST(AudioPath, FirstPreparationRunsAtTheHostRate)
{
    // The engine must not run at a default rate when the host's first rate differs from it.
    Rig rig(96000.0, 256);
    EXPECT_DOUBLE_EQ(rig.processor->getAudioPath().getEngineRate(), 96000.0);
}

TEST(AudioPath, NonFiniteInputIsSilenceAndTheReverbRecovers)
{
    auto processor = tessmark::test::makePreparedProcessor(48000.0, 256);
    setPlain(*processor, kMix, 100.0f);
    juce::MidiBuffer midi;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    float energyAfter = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        for (int n = 0; n < 256; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, n,
                                 block < 20 && n % 3 == 0
                                     ? bad[n % 3]
                                     : 0.3f * std::sin(0.07f * static_cast<float>(n + block * 256)));
        processor->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 256; ++n)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, n))) << block;
                // Energy is summed only after block 100, long after the last bad block (19), so a
                // path that fell silent for good would fail the final check.
                if (block > 100)
                    energyAfter += buffer.getSample(ch, n) * buffer.getSample(ch, n);
            }
    }
    EXPECT_GT(energyAfter, 1.0f);
}

TEST(AudioPath, AnyRateAnyBlockSizeFiniteOutput)
{
    // Fixed seeds make every failure reproducible.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
        for (bool hq : {false, true})
            for (int block : {1, 17, 512, 4096, 8192})
            {
                SCOPED_TRACE(juce::String(rate) + " Hz, block " + juce::String(block) + (hq ? ", HQ" : ""));
                // Announce a smaller block than is sent: hosts do that.
                auto processor = tessmark::test::makePreparedProcessor(rate, std::max(1, block / 2));
                processor->getParameter(kHQ).setValueNotifyingHost(hq ? 1.0f : 0.0f);
                // A normalized time of 0.8 gives a long tail in which trouble can build up.
                processor->getParameter(kTime).setValueNotifyingHost(0.8f);
                juce::MidiBuffer midi;
                juce::AudioBuffer<float> buffer(2, block);
                // About 0.1 s of audio per case: 4800 samples at 48 kHz are 9 blocks of 512; at
                // 22050 Hz with 8192-sample blocks the count is zero and is raised to one.
                const int blocks = std::max(1, static_cast<int>(rate * 0.1) / block);
                for (int b = 0; b < blocks; ++b)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int n = 0; n < block; ++n)
                            buffer.setSample(ch, n, noise(rng));
                    processor->processBlock(buffer, midi);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int n = 0; n < block; ++n)
                            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, n)));
                }
            }
}

TEST(AudioPath, ProcessingBeforePreparationIsHarmless)
{
    KelvaneAudioProcessor processor;
    juce::AudioBuffer<float> buffer(2, 300);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    // Unprepared, the processor must leave the input as it was rather than fail or write garbage.
    EXPECT_EQ(buffer.getSample(0, 0), 1.0f);
}

/** Users hear block-size-dependent output as a bug: with static parameters and fixed oscillator seeds the
    output must not depend on how the host slices the stream. */
class BlockSizeIndependence : public ::testing::TestWithParam<int>
{
};

TEST_P(BlockSizeIndependence, OutputIsBitIdenticalWhateverTheBlockSize)
{
    const int algorithm = GetParam();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // 50 ms of noise followed by 450 ms of silence, so the free-running tail is compared as well.
    std::vector<float> input(24000, 0.0f);
    for (size_t n = 0; n < 2400; ++n)
        input[n] = noise(rng);

    for (bool hq : {false, true})
    {
        auto render = [&](int block, bool randomSizes)
        {
            // The fixed seed is held only while the processor is built and then cleared, so every
            // render starts its oscillators from the same place without affecting later
            // processors.
            ModSeed::setFixed(1234);
            auto processor = std::make_unique<KelvaneAudioProcessor>();
            ModSeed::clear();
            processor->setPlayConfigDetails(2, 2, 48000.0, 512);
            processor->prepareToPlay(48000.0, 512);
            setPlain(*processor, kType, static_cast<float>(algorithm));
            processor->getParameter(kHQ).setValueNotifyingHost(hq ? 1.0f : 0.0f);
            setPlain(*processor, kPreDelay, 20.0f);
            setPlain(*processor, kDiffuse, 50.0f);
            std::vector<float> out;
            // Seeded afresh in each render, so every random-size render slices the stream the same
            // way, into pieces of 1 to 1500 samples.
            std::mt19937 sizes(3);
            std::uniform_int_distribution<int> sizeDist(1, 1500);
            juce::MidiBuffer midi;
            for (size_t start = 0; start < input.size();)
            {
                const int want = randomSizes ? sizeDist(sizes) : block;
                const int n = static_cast<int>(std::min(input.size() - start, static_cast<size_t>(want)));
                juce::AudioBuffer<float> buffer(2, n);
                for (int i = 0; i < n; ++i)
                {
                    buffer.setSample(0, i, input[start + static_cast<size_t>(i)]);
                    // The right channel gets -x/2, so a swap or mix-up of channels would show.
                    buffer.setSample(1, i, -input[start + static_cast<size_t>(i)] * 0.5f);
                }
                processor->processBlock(buffer, midi);
                for (int i = 0; i < n; ++i)
                {
                    out.push_back(buffer.getSample(0, i));
                    out.push_back(buffer.getSample(1, i));
                }
                start += static_cast<size_t>(n);
            }
            return out;
        };

        const auto reference = render(512, false);
        // Block 0 stands for random slicing.
        for (int block : {1, 64, 4096, 0})
        {
            SCOPED_TRACE(juce::String("block ") +
                         (block == 0 ? juce::String("random") : juce::String(block)) + (hq ? " HQ" : ""));
            const auto out = render(block, block == 0);
            ASSERT_EQ(out.size(), reference.size());
            size_t firstDifference = out.size();
            // The scan stops at the first mismatch; dividing by two turns the interleaved index
            // into a frame number.
            for (size_t n = 0; n < out.size() && firstDifference == out.size(); ++n)
                if (out[n] != reference[n])
                    firstDifference = n;
            EXPECT_EQ(firstDifference, out.size()) << "first difference at frame " << firstDifference / 2;
        }
    }
}

// One instance per algorithm index, 0 to kNumAlgorithms - 1.
INSTANTIATE_TEST_SUITE_P(AllAlgorithms, BlockSizeIndependence,
                         ::testing::Range(0, static_cast<int>(kNumAlgorithms)));
