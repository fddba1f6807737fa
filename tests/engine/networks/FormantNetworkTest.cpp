#include "engine/networks/FormantNetwork.h"

#include "dsp/ModSeed.h"
#include "dsp/SignalMeasure.h"
#include "engine/networks/ShifterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tessmark;
using namespace tessmark::test;

namespace
{

std::unique_ptr<FormantNetwork> makeFormant(double fs, const EngineValues& v)
{
    ModSeed::setFixed(5);
    auto net = std::make_unique<FormantNetwork>();
    ModSeed::clear();
    net->prepare(fs);
    net->updateCoefficients(v);
    return net;
}

EngineValues formantValues(float time, float tone, float param1, float param2)
{
    auto v = valuesFor(time, tone);
    v.param1 = param1;
    v.param2 = param2;
    return v;
}

} // namespace

TEST(FormantNetwork, HallInputPeaksAtTheFormants)
{
    struct Case
    {
        float param1;
        double f1, f2, f3;
    };
    const Case cases[] = {{0.0f, 730.0, 1100.0, 2450.0}, {1.0f, 440.0, 1000.0, 2250.0}};
    const double fs = 48000.0;
    const size_t n = static_cast<size_t>(0.6 * fs);
    const auto noise = whiteNoise(n, 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.param1);
        auto net = makeFormant(fs, formantValues(0.5f, 1.0f, c.param1, 1.0f));
        std::vector<float> hallInput(n);
        net->shapeFormants(noise.data(), noise.data(), hallInput.data(), static_cast<int>(n));
        const auto settled = slice(hallInput, static_cast<size_t>(0.1 * fs), n);
        const auto level = [&](double f) { return bandEnergy(settled, fs, f * 0.98, f * 1.02) / f; };

        const double peaks[] = {c.f1, c.f2, c.f3};
        const double troughs[] = {0.6 * c.f1, std::sqrt(c.f1 * c.f2), std::sqrt(c.f2 * c.f3), 1.6 * c.f3};
        for (size_t k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(peaks[k]);
            EXPECT_GT(toDb(level(peaks[k]) / level(troughs[k])), 3.0);
            EXPECT_GT(toDb(level(peaks[k]) / level(troughs[k + 1])), 3.0);
        }
        // The first formant is the loudest, as its level table says.
        EXPECT_GT(level(peaks[0]), level(peaks[1]));
        EXPECT_GT(level(peaks[0]), level(peaks[2]));
    }
}

TEST(FormantNetwork, FreezeHoldsTheTailAndMutesTheInput)
{
    const double fs = 48000.0;
    const size_t before = static_cast<size_t>(0.5 * fs);
    const size_t frozen = static_cast<size_t>(5.5 * fs);
    const auto v = formantValues(0.5f, 1.0f, 0.0f, 0.5f);

    auto withInput = makeFormant(fs, v);
    auto silent = makeFormant(fs, v);
    const auto result = measureFreeze(*withInput, *silent, whiteNoise(before + frozen, 0.5f), fs);
    // The hall ring at loop gain 1 still drains its band-pass edges slowly (about 0.3 dB a second even
    // in the formant region), so the hold is measured with half a decibel more room than a lossless loop.
    EXPECT_NEAR(result.holdDb, 0.0, 1.5);
    EXPECT_LT(result.leakDb, -30.0);
}

TEST(FormantNetwork, FullScaleNoiseAtTheCornersStaysFiniteAndBounded)
{
    for (const double fs : {44100.0, 96000.0, 88200.0, 192000.0})
        for (const auto& c : corners())
        {
            SCOPED_TRACE(testing::Message() << "fs " << fs << " time " << c.time << " tone " << c.tone
                                            << " p1 " << c.param1 << " p2 " << c.param2);
            auto net = makeFormant(fs, formantValues(c.time, c.tone, c.param1, c.param2));
            expectFiniteAndBounded(*net, fs, 16.0f);
        }
}

TEST(FormantNetwork, LongBlocksMatchShortBlocks)
{
    // The formant input filter steps inside the hall's ring a chunk or two ahead of it: blocks shorter than
    // a chunk, around one and two chunks, and longer than the network's local arrays all sound the same.
    const double fs = 48000.0;
    const size_t n = 12000;
    auto v = formantValues(0.7f, 0.8f, 0.6f, 0.4f);
    v.mod = 0.5f;
    const auto input = whiteNoise(n / 2, 0.5f);
    const auto renderIn = [&](int block)
    {
        auto net = makeFormant(fs, v);
        return render(*net, input, n, true, true, block);
    };
    const StereoSignal longBlocks = renderIn(5000);
    for (const int block : {1, 63, 64, 65, 128, 129, 200})
    {
        SCOPED_TRACE(block);
        const StereoSignal shortBlocks = renderIn(block);
        EXPECT_EQ(longBlocks.left, shortBlocks.left);
        EXPECT_EQ(longBlocks.right, shortBlocks.right);
    }
}
