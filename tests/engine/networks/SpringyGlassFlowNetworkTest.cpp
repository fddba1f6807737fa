// Freeze and stability tests shared by Springy, Glass and Flow.

#include "engine/networks/FlowNetwork.h"
#include "engine/networks/GlassNetwork.h"
#include "engine/networks/SpringyNetwork.h"

#include "engine/networks/SpringyGlassFlowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tessmark;
using namespace tessmark::test;

namespace
{

std::unique_ptr<ReverbNetwork> makeNetwork(int type)
{
    switch (type)
    {
    case kSpringyType:
        return std::make_unique<SpringyNetwork>();
    case kGlassType:
    {
        auto net = std::make_unique<GlassNetwork>();
        net->setSeed(21);
        return net;
    }
    default:
    {
        auto net = std::make_unique<FlowNetwork>();
        net->setSeed(21);
        return net;
    }
    }
}

const char* nameOf(int type)
{
    return type == kSpringyType ? "Springy" : type == kGlassType ? "Glass" : "Flow";
}

double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

/** Feeds noise of the given amplitude for one second and switches Freeze on. From 50 ms later (the
    freeze smoother has settled by then) the input goes on as noise when `noiseAfterFreeze` is set and is
    silence otherwise, for six more seconds; returns the whole output. */
StereoSignal renderFreeze(int type, double rate, const EngineValues& values, float amplitude,
                          bool noiseAfterFreeze)
{
    auto net = makeNetwork(type);
    net->prepare(rate);
    net->updateCoefficients(values);
    const auto second = static_cast<size_t>(rate);
    const size_t total = 7 * second;
    std::vector<float> l = noise(total, amplitude, 1), r = noise(total, amplitude, 2);
    for (size_t n = second; n < total; ++n)
        if (!noiseAfterFreeze || n < second + second / 20)
            l[n] = r[n] = 0.0f;
    StereoSignal out{l, r};
    const int block = 480;
    for (size_t start = 0; start < total; start += block)
    {
        if (start == second)
            net->setFreeze(true);
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), total - start));
        net->process(out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

/** Energy of the second five seconds after the switch against the second just after it, in dB. */
double heldChangeDb(const StereoSignal& s, size_t second)
{
    const double early = stereoEnergy(s, second + second / 10, 2 * second + second / 10);
    const double late = stereoEnergy(s, 6 * second, 7 * second);
    return db(late / early);
}

class SpringsFreeze : public ::testing::TestWithParam<int>
{
};

} // namespace

// Freeze on: the tail is held (energy of the second after the switch against the second five seconds
// later within 1 dB), and the input no longer reaches the network. The asserted setting has a moderate
// level and a darker Tone (0.3, about 880 Hz): Springy's loop keeps its tanh under Freeze, and Flow's lines
// move with the Rand modulation (0.125 ms at Mod 0) and are read by linear interpolation, so loud (Springy)
// or bright (Flow) tails lose a little on every pass: about -4.5 dB (Springy, noise 0.5) and -4.6 dB (Flow,
// Tone 1) over the five seconds, printed below for the record. Glass with Mod 0 holds at any level.
TEST_P(SpringsFreeze, HoldsTheTailAndMutesTheInput)
{
    const int type = GetParam();
    const double rate = 48000.0;
    const auto second = static_cast<size_t>(rate);
    // A decaying setting, so that a held tail is not mistaken for a long one.
    const EngineValues values = springsValues(type, 0.3f, 0.3f, 0.5f, 0.5f, 0.0f);

    const StereoSignal held = renderFreeze(type, rate, values, 0.1f, false);
    const StereoSignal fed = renderFreeze(type, rate, values, 0.1f, true);
    ASSERT_TRUE(allFinite(held));
    ASSERT_GT(stereoEnergy(held, second + second / 10, 2 * second + second / 10), 1e-3);

    const double change = heldChangeDb(held, second);
    std::printf("[ measure  ] %s freeze (noise 0.1, Tone 0.3): energy 5 s later %+.3f dB\n", nameOf(type),
                change);
    EXPECT_NEAR(change, 0.0, 1.0);

    // Full-scale-ish and bright, for the record only.
    const StereoSignal bright =
        renderFreeze(type, rate, springsValues(type, 0.3f, 1.0f, 0.5f, 0.5f, 0.0f), 0.5f, false);
    std::printf("[ measure  ] %s freeze (noise 0.5, Tone 1): energy 5 s later %+.3f dB\n", nameOf(type),
                heldChangeDb(bright, second));
    EXPECT_TRUE(allFinite(bright));
    if (type == kGlassType)
    {
        EXPECT_NEAR(heldChangeDb(bright, second), 0.0, 1.0);
    }

    // The input that arrives once the freeze has settled makes no audible difference: the freeze smoother
    // stops a few ulp below 1 in single precision; what leaks through accumulates in the held loop and stays
    // some 100 dB below the input.
    double diff = 0.0;
    for (size_t n = 0; n < 7 * second; ++n)
    {
        const double dl = static_cast<double>(fed.left[n]) - static_cast<double>(held.left[n]);
        const double dr = static_cast<double>(fed.right[n]) - static_cast<double>(held.right[n]);
        diff += dl * dl + dr * dr;
    }
    const double fedInput = stereoEnergy(StereoSignal{noise(7 * second, 0.1f, 1), noise(7 * second, 0.1f, 2)},
                                         second + second / 20, 7 * second);
    std::printf("[ measure  ] %s freeze: input reaching the output %.1f dB below the input\n", nameOf(type),
                diff > 0.0 ? -db(diff / fedInput) : 999.0);
    EXPECT_LT(diff, fedInput * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Networks, SpringsFreeze, ::testing::Values(kSpringyType, kGlassType, kFlowType),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(nameOf(p.param)); });

// Without Freeze a decaying setting dies away, which is what makes the freeze test meaningful.
TEST(SpringsFreezeControl, WithoutFreezeTheTailDecays)
{
    for (const int type : {kSpringyType, kGlassType, kFlowType})
    {
        auto net = makeNetwork(type);
        net->prepare(48000.0);
        net->updateCoefficients(springsValues(type, 0.3f, 0.8f, 0.5f, 0.5f, 0.0f));
        const StereoSignal out = render(*net, noise(48000, 0.25f), 7 * 48000);
        const double early = stereoEnergy(out, 52800, 100800);
        const double late = stereoEnergy(out, 6 * 48000, 7 * 48000);
        EXPECT_LT(late, early * 0.01) << nameOf(type);
    }
}

// Full-scale noise at every corner of Time, Tone, Param 1 and Param 2, at the host rates and their HQ
// doubles: the output stays finite and bounded.
TEST(SpringsStability, FullScaleNoiseAtTheCorners)
{
    for (const int type : {kSpringyType, kGlassType, kFlowType})
    {
        float worst = 0.0f;
        for (const double rate : {44100.0, 88200.0, 96000.0, 192000.0})
        {
            const auto n = static_cast<size_t>(rate * 1.0);
            const auto l = noise(n, 1.0f, 31), r = noise(n, 1.0f, 32);
            for (int corner = 0; corner < 16; ++corner)
            {
                const EngineValues v = springsValues(
                    type, static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                    static_cast<float>((corner >> 2) & 1), static_cast<float>((corner >> 3) & 1), 1.0f);
                auto net = makeNetwork(type);
                net->prepare(rate);
                net->updateCoefficients(v);
                const StereoSignal out = renderStereo(*net, l, r, 1024);
                ASSERT_TRUE(allFinite(out)) << nameOf(type) << " rate " << rate << " corner " << corner;
                const float p = peak(out);
                worst = std::max(worst, p);
                EXPECT_LT(p, 8.0f) << nameOf(type) << " rate " << rate << " corner " << corner;
            }
        }
        std::printf("[ measure  ] %s: largest peak over the corners %.3f\n", nameOf(type),
                    static_cast<double>(worst));
    }
}
