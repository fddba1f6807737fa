/*
 * Tests the audio path's idle state: once a tail has faded, the path stops handing samples to the
 * network, outputs exact zeros and wakes at the very sample where input returns. CountingNetwork
 * passes audio through untouched and counts processed samples and resets, so a test can see
 * whether the network ran. Further tests show that freeze prevents idling, that HQ can be switched
 * while idle, that the moment of idling does not depend on block size, and that sound after idling
 * matches a path that never idled. The helpers feed x left and -x/2 right and return output
 * interleaved left, right.
 */
#include "core/ProcessorFixture.h"
#include "dsp/ModSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tessmark;
using tessmark::test::setPlain;

namespace
{
/** Passes its input through and counts what it was asked to process. */
class CountingNetwork final : public ReverbNetwork
{
public:
    void prepare(double) override {}
    void reset() override { ++resets; }
    void updateCoefficients(const EngineValues&) override {}
    void setFreeze(bool) override {}
    // The buffers are left as they are, so the output is the input, and `samples` records exactly
    // how many samples the path handed over.
    void process(float*, float*, int n) override { samples += n; }
    int64_t samples = 0;
    int resets = 0;
};

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The Room slot is replaced only when a network is given; otherwise the processor keeps the
// networks it built itself.
std::unique_ptr<KelvaneAudioProcessor> makeProcessor(std::unique_ptr<ReverbNetwork> network = nullptr)
{
    auto processor = std::make_unique<KelvaneAudioProcessor>();
    if (network)
        processor->getEngine().setNetwork(kRoom, std::move(network));
    processor->setPlayConfigDetails(2, 2, kRate, kBlock);
    processor->prepareToPlay(kRate, kBlock);
    return processor;
}

/** Left input x, right input -x/2; returns the output interleaved. */
std::vector<float> render(KelvaneAudioProcessor& processor, const std::vector<float>& input,
                          int block = kBlock)
{
    std::vector<float> out;
    out.reserve(input.size() * 2);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size();)
    {
        const int n = static_cast<int>(std::min(input.size() - start, static_cast<size_t>(block)));
        juce::AudioBuffer<float> buffer(2, n);
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample(0, i, input[start + static_cast<size_t>(i)]);
            buffer.setSample(1, i, -0.5f * input[start + static_cast<size_t>(i)]);
        }
        processor.processBlock(buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.push_back(buffer.getSample(0, i));
            out.push_back(buffer.getSample(1, i));
        }
        start += static_cast<size_t>(n);
    }
    return out;
}

std::vector<float> noise(size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> x(length);
    for (auto& v : x)
        v = dist(rng);
    return x;
}

std::vector<float> silence(double seconds)
{
    // Seconds converted to samples at 48 kHz: 2.4 s gives 115200.
    return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f);
}

bool allZero(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; });
}
} // namespace

TEST(Idle, SilenceRestsTheNetworkOutputsExactZeroAndWakesAtTheOnsetSample)
{
    auto network = std::make_unique<CountingNetwork>();
    auto* counter = network.get();
    auto processor = makeProcessor(std::move(network));
    auto& path = processor->getAudioPath();

    // 100 ms of noise leave a tail to fade.
    render(*processor, noise(4800, 1));
    render(*processor, silence(2.4)); // a held tail could still surface from the longest pre-delay
    EXPECT_FALSE(path.isIdle());
    render(*processor, silence(0.6)); // the DC blocker's own tail takes a few hundred ms more
    // By 3 s of silence the path must be idle.
    ASSERT_TRUE(path.isIdle());
    EXPECT_EQ(counter->resets, 0); // what is left below -120 dBFS waits in the lines

    const auto processed = counter->samples;
    EXPECT_TRUE(allZero(render(*processor, silence(1.0))));
    // While idle the network is handed nothing and every output sample is exactly zero.
    EXPECT_EQ(counter->samples, processed);

    // An onset in the middle of a block: the network runs from exactly that sample.
    auto input = silence(kBlock / kRate);
    const size_t onset = 301;
    input[onset] = 0.25f;
    const auto out = render(*processor, input);
    EXPECT_FALSE(path.isIdle());
    // The network runs only for the 512 - 301 = 211 samples from the onset on.
    EXPECT_EQ(counter->samples, processed + static_cast<int64_t>(kBlock - onset));
    // Interleaved, the first 602 values are frames 0 to 300; frame 301 is nonzero on both sides,
    // the right channel carrying -0.125.
    for (size_t n = 0; n < onset * 2; ++n)
        ASSERT_EQ(out[n], 0.0f) << n;
    EXPECT_NE(out[onset * 2], 0.0f);
    EXPECT_NE(out[onset * 2 + 1], 0.0f);
}

TEST(Idle, NeverWhileFrozenAndFreezingWakesThePath)
{
    auto network = std::make_unique<CountingNetwork>();
    auto* counter = network.get();
    auto processor = makeProcessor(std::move(network));
    auto& path = processor->getAudioPath();

    render(*processor, noise(4800, 2));
    render(*processor, silence(3.0));
    ASSERT_TRUE(path.isIdle());

    // Freeze is switched on while the path is idle.
    processor->getParameter(kFreeze).setValueNotifyingHost(1.0f);
    const auto before = counter->samples;
    render(*processor, silence(4.0));
    EXPECT_FALSE(path.isIdle());
    // Every one of the 192000 samples is processed while frozen.
    EXPECT_EQ(counter->samples, before + static_cast<int64_t>(4.0 * kRate));

    processor->getParameter(kFreeze).setValueNotifyingHost(0.0f);
    render(*processor, silence(3.0));
    // Once freeze is off, 3 s of silence suffice to idle again.
    EXPECT_TRUE(path.isIdle());
}

TEST(Idle, HqSwitchedWhileIdleReportsItsLatencyAndStillWakes)
{
    auto processor = makeProcessor(std::make_unique<CountingNetwork>());
    render(*processor, noise(4800, 3));
    render(*processor, silence(3.0));
    ASSERT_TRUE(processor->getAudioPath().isIdle());

    processor->getParameter(kHQ).setValueNotifyingHost(1.0f);
    // The 100 ms after switching HQ are still exact silence, yet the new latency is already
    // reported.
    EXPECT_TRUE(allZero(render(*processor, silence(0.1))));
    EXPECT_GT(processor->getLatencySamples(), 0);

    const auto out = render(*processor, noise(4800, 4));
    float energy = 0.0f;
    for (float v : out)
        energy += v * v;
    // Energy above 1 shows that the path woke and produced sound with HQ on.
    EXPECT_GT(energy, 1.0f);
}

TEST(Idle, TheIdleMomentDoesNotDependOnTheBlockSize)
{
    // 2400 samples of noise, 5 s of silence, a 4801-sample burst and 9600 samples of silence:
    // 256801 samples in all.
    auto input = noise(2400, 5);
    const auto gap = silence(5.0);
    input.insert(input.end(), gap.begin(), gap.end());
    const auto burst = noise(4801, 6);
    input.insert(input.end(), burst.begin(), burst.end());
    input.resize(input.size() + 9600, 0.0f);

    auto renderWith = [&](int block, bool randomSizes)
    {
        ModSeed::setFixed(99);
        auto processor = makeProcessor();
        ModSeed::clear();
        processor->getParameter(kTime).setValueNotifyingHost(0.3f); // about 200 ms
        setPlain(*processor, kPreDelay, 20.0f);
        if (!randomSizes)
            return render(*processor, input, block);
        std::vector<float> out;
        std::mt19937 sizes(8);
        std::uniform_int_distribution<int> sizeDist(1, 1500);
        for (size_t start = 0; start < input.size();)
        {
            const size_t n = std::min(input.size() - start, static_cast<size_t>(sizeDist(sizes)));
            // Each piece is rendered with the default 512-sample block, so a 1500-sample piece
            // runs as 512, 512 and 476.
            const auto part = render(*processor, {input.begin() + static_cast<long>(start),
                                                  input.begin() + static_cast<long>(start + n)});
            out.insert(out.end(), part.begin(), part.end());
            start += n;
        }
        return out;
    };

    const auto reference = renderWith(kBlock, false);
    // The path idled inside the gap: its last second is exact silence.
    const auto gapEnd = static_cast<long>(2 * (2400 + gap.size()));
    EXPECT_TRUE(allZero({reference.begin() + gapEnd - 2 * 48000, reference.begin() + gapEnd}));
    for (int block : {1, 64, 4096, 0})
    {
        SCOPED_TRACE(block);
        const auto out = renderWith(block, block == 0);
        ASSERT_EQ(out.size(), reference.size());
        size_t firstDifference = out.size();
        for (size_t n = 0; n < out.size() && firstDifference == out.size(); ++n)
            if (out[n] != reference[n])
                firstDifference = n;
        EXPECT_EQ(firstDifference, out.size()) << "first difference at frame " << firstDifference / 2;
    }
}

double energyOf(const std::vector<float>& x)
{
    // Summed in double so that precision holds over a long interleaved run.
    double e = 0.0;
    for (float v : x)
        e += static_cast<double>(v) * static_cast<double>(v);
    return e;
}

/** Resuming after idle must sound like a reverb that never idled. The networks keep their state while
    the path rests, so a path that never idled but skipped the idle stretch of silence is an exact twin:
    every algorithm must match it bit for bit. A path that never idled and ran through the whole silence
    differs by where the networks' oscillators stand (about -50 dB error energy here, -1 dB for Flow and
    Shimmer, whose tails are all modulation) - the phase a new instance picks at random anyway - so
    against it only the level is compared. */
class IdleResume : public ::testing::TestWithParam<int>
{
};

TEST_P(IdleResume, TheFirstSoundAfterIdleMatchesAPathThatNeverIdled)
{
    const int algorithm = GetParam();
    // All three are built under the same fixed seed, so their oscillators start together.
    ModSeed::setFixed(4321);
    auto idling = makeProcessor();
    auto twin = makeProcessor();
    auto awake = makeProcessor();
    ModSeed::clear();
    for (auto* p : {idling.get(), twin.get(), awake.get()})
    {
        setPlain(*p, kType, static_cast<float>(algorithm));
        setPlain(*p, kMix, 100.0f);
        setPlain(*p, kPreDelay, 30.0f);
        setPlain(*p, kDiffuse, 40.0f);
        // Only the first may idle; the twin and the awake path keep processing.
        p->getAudioPath().setIdleAllowed(p == idling.get());
    }

    const auto first = noise(9600, 7);
    for (auto* p : {idling.get(), twin.get(), awake.get()})
        render(*p, first);

    const auto chunk = silence(0.5);
    int64_t silenceFed = 0;
    // Silence goes in half a second at a time, at most 30 s, until the tail falls below the idle
    // threshold.
    for (int i = 0; i < 60 && !idling->getAudioPath().isIdle(); ++i)
    {
        render(*idling, chunk);
        silenceFed += static_cast<int64_t>(chunk.size());
    }
    ASSERT_TRUE(idling->getAudioPath().isIdle()) << "the tail never fell below -120 dBFS";
    // One more half-second while idle must come out as zeros and counts towards the silence fed.
    EXPECT_TRUE(allZero(render(*idling, chunk)));
    silenceFed += static_cast<int64_t>(chunk.size());
    // The twin is fed only the silence the idling path processed, the total minus its idle
    // samples, so both networks end in the same state.
    render(*twin,
           std::vector<float>(static_cast<size_t>(silenceFed - idling->getAudioPath().getIdleSamples())));
    // The awake path runs through all the silence, so its oscillators have moved on.
    render(*awake, std::vector<float>(static_cast<size_t>(silenceFed)));

    auto second = noise(24000, 9);
    // Half a second of noise, padded with silence to 2 s, so the tail after the burst is compared
    // as well.
    second.resize(96000, 0.0f);
    const auto resumed = render(*idling, second);
    const auto twinOut = render(*twin, second);
    const auto awakeOut = render(*awake, second);

    size_t firstDifference = resumed.size();
    for (size_t n = 0; n < resumed.size() && firstDifference == resumed.size(); ++n)
        if (resumed[n] != twinOut[n])
            firstDifference = n;
    EXPECT_EQ(firstDifference, resumed.size()) << "first difference at frame " << firstDifference / 2;

    // Energy ratio in dB; within 0.5 dB counts as the same level.
    const double levelDb = 10.0 * std::log10(energyOf(resumed) / energyOf(awakeOut));
    EXPECT_NEAR(levelDb, 0.0, 0.5);
}

// One instance per algorithm, 0 to kNumAlgorithms - 1.
INSTANTIATE_TEST_SUITE_P(AllAlgorithms, IdleResume, ::testing::Range(0, static_cast<int>(kNumAlgorithms)));
