#include "engine/networks/HallNetwork.h"
#include "TailTestSupport.h"
#include "dsp/SignalMeasure.h"

#include <gtest/gtest.h>

namespace tessmark
{
namespace
{

using namespace test;
using HallNetworkTest = WetChainFloatMode;

EngineValues hallValues(float time, float mod = 0.5f, float p1Db = 0.0f)
{
    EngineValues v;
    v.time = time;
    v.mod = mod;
    v.toneHz = 16000.0f;
    v.p1Plain = p1Db;
    v.p2Plain = 20.0f;
    return v;
}

TEST_F(HallNetworkTest, DecayRisesWithTime)
{
    double previous = 0.0;
    for (const float time : {0.3f, 0.5f, 0.7f, 0.85f})
    {
        auto hall = makeSettled<HallNetwork>(hallValues(time));
        const double t60 = impulseT60(*hall, 6.0);
        EXPECT_GT(t60, previous * 1.2) << "Time " << time;
        previous = t60;
    }
}

TEST_F(HallNetworkTest, TimeZeroLeavesOneRoundThroughTheRing)
{
    // Without recirculation only the branch allpasses ring on, and they have died out (down to their
    // quantiser's floor) well within 1.5 s; with recirculation the tail is still there.
    auto single = makeSettled<HallNetwork>(hallValues(0.0f));
    const auto ir = render(*single, impulse(0.5f), samplesFor(3.0));
    const double early = stereoEnergy(ir, 0, samplesFor(0.5));
    ASSERT_GT(early, 0.0);
    EXPECT_LT(stereoEnergy(ir, samplesFor(1.5), samplesFor(3.0)), 1e-14 * early);

    auto recirculating = makeSettled<HallNetwork>(hallValues(0.5f));
    const auto tail = render(*recirculating, impulse(0.5f), samplesFor(3.0));
    EXPECT_GT(stereoEnergy(tail, samplesFor(1.5), samplesFor(3.0)),
              1e-10 * stereoEnergy(tail, 0, samplesFor(0.5)));
}

TEST_F(HallNetworkTest, ExplicitLoopGainOverridesTheStoredTime)
{
    // The second instance inside another algorithm runs the ring at a gain of its own.
    auto stored = makeSettled<HallNetwork>(hallValues(0.6f));
    auto explicitGain = makeSettled<HallNetwork>(hallValues(0.1f));
    auto input = impulse(0.5f);
    input.resize(samplesFor(1.0), 0.0f);
    StereoSignal a{input, input}, b{input, input};
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = static_cast<int>(std::min<size_t>(512, input.size() - start));
        stored->process(a.left.data() + start, a.right.data() + start, n);
        explicitGain->processWithLoopGain(b.left.data() + start, b.right.data() + start, n, 0.6f);
    }
    EXPECT_EQ(maxDifference(a, b), 0.0);
}

TEST_F(HallNetworkTest, ToneAndModulationAloneKeepTheConstructionInputGainAndFlatEq)
{
    // A second instance that only ever gets tone and modulation runs at the construction input gain
    // (0.5, twice the running 0.25) with transparent EQs and the prepared 20 Hz input filter.
    ModSeed::setFixed(77);
    HallNetwork partial, full;
    ModSeed::clear();
    partial.prepare(kTailRate);
    full.prepare(kTailRate);
    partial.setToneAndModulation(8000.0f, 0.0f);
    auto values = hallValues(0.5f, 0.0f, 0.0f);
    values.toneHz = 8000.0f;
    full.updateCoefficients(values);
    render(partial, {}, samplesFor(0.25));
    render(full, {}, samplesFor(0.25));

    auto input = impulse(0.002f);
    input.resize(samplesFor(1.0), 0.0f);
    StereoSignal a{input, input}, b{input, input};
    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = static_cast<int>(std::min<size_t>(512, input.size() - start));
        partial.processWithLoopGain(a.left.data() + start, a.right.data() + start, n, 0.5f);
        full.process(b.left.data() + start, b.right.data() + start, n);
    }
    EXPECT_NEAR(toDb(stereoEnergy(a, 0, input.size()) / stereoEnergy(b, 0, input.size())), 6.02, 0.05);
}

TEST_F(HallNetworkTest, FreezeHoldsTheTailAndMutesTheInput)
{
    // The ring's band-pass stays in the loop while frozen: the lows below a few hundred Hz and the highs
    // fade, a mid-band tail holds (it loses about 0.2 dB a second).
    auto values = hallValues(0.6f, 0.0f);
    values.toneHz = 19000.0f;
    const auto report = runFreeze<HallNetwork>(values, bandNoise(600.0, 1200.0, 0.3, 0.3f));
    for (size_t w = 0; w < report.windowDb.size(); ++w)
        EXPECT_LT(std::abs(report.windowDb[w]), 1.5) << "window " << w;
    EXPECT_LT(report.leakDb, -60.0);
    EXPECT_GT(report.releaseDropDb, 20.0);
}

TEST_F(HallNetworkTest, Param1PeakBoostsAround1500Hz)
{
    const auto flat = render(*makeSettled<HallNetwork>(hallValues(0.5f, 0.0f, 0.0f)), impulse(0.5f), 16384);
    const auto boosted =
        render(*makeSettled<HallNetwork>(hallValues(0.5f, 0.0f, 6.0f)), impulse(0.5f), 16384);
    for (const bool leftChannel : {true, false})
    {
        const auto& f = leftChannel ? flat.left : flat.right;
        const auto& b = leftChannel ? boosted.left : boosted.right;
        EXPECT_NEAR(toDb(bandEnergy(b, kTailRate, 1400.0, 1600.0) / bandEnergy(f, kTailRate, 1400.0, 1600.0)),
                    6.0, 0.5);
        EXPECT_NEAR(toDb(bandEnergy(b, kTailRate, 100.0, 200.0) / bandEnergy(f, kTailRate, 100.0, 200.0)),
                    0.0, 0.5);
        EXPECT_NEAR(
            toDb(bandEnergy(b, kTailRate, 10000.0, 11000.0) / bandEnergy(f, kTailRate, 10000.0, 11000.0)),
            0.0, 0.5);
    }
}

TEST_F(HallNetworkTest, LeftOnlyInputAnswersOnBothChannels)
{
    auto hall = makeSettled<HallNetwork>(hallValues(0.5f));
    auto input = noise(samplesFor(0.1), 0.3f);
    const auto out = render(*hall, input, samplesFor(1.0), true, false);
    const double l = energy(out.left, 0, out.left.size());
    const double r = energy(out.right, 0, out.right.size());
    ASSERT_GT(l, 0.0);
    EXPECT_LT(std::abs(toDb(r / l)), 6.0);
    EXPECT_TRUE(allFinite(out));
}

TEST_F(HallNetworkTest, NoModulationMakesTheResponseIndependentOfTheOscillators)
{
    auto still = makeSettled<HallNetwork>(hallValues(0.5f, 0.0f));
    const auto first = impulseAfterIdle(*still, 0.1, 1.0);
    const auto later = impulseAfterIdle(*still, 1.37, 1.0);
    EXPECT_LT(maxDifference(first, later), 1e-6 * static_cast<double>(peak(first)));

    auto moving = makeSettled<HallNetwork>(hallValues(0.5f, 1.0f));
    const auto a = impulseAfterIdle(*moving, 0.1, 1.0);
    const auto b = impulseAfterIdle(*moving, 1.37, 1.0);
    EXPECT_GT(maxDifference(a, b), 1e-3 * static_cast<double>(peak(a)));
}

TEST_F(HallNetworkTest, FullLoopGainStaysBounded)
{
    auto hall = makeSettled<HallNetwork>(hallValues(1.0f));
    const auto out = render(*hall, noise(samplesFor(0.5), 1.0f), samplesFor(4.0));
    EXPECT_TRUE(allFinite(out));
    EXPECT_LT(peak(out), 20.0f);
    // No decay at g = 1: the last second still carries energy comparable to the first after the input.
    EXPECT_GT(stereoEnergy(out, samplesFor(3.0), samplesFor(4.0)) /
                  stereoEnergy(out, samplesFor(0.5), samplesFor(1.5)),
              0.1);
}

} // namespace
} // namespace tessmark
