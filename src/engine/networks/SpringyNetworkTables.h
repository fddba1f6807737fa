#pragma once

#include "dsp/Biquad.h"
#include "dsp/DspMath.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessmark
{

/** Springy's fixed loop: the two line times and the four loop allpasses (memory = delay = int(ms * fs *
    0.001) samples, gain 0.6 in the form v = x + 0.6 d, y = d - 0.6 v). */
struct SpringyConstants
{
    static constexpr double lineAMs = 41.0;
    static constexpr double lineBMs = 33.0;
    static constexpr double lineCapacityMs = 50.0;
    static constexpr std::array<double, 4> allpassMs = {12.3291016, 29.510498, 18.5546875, 27.2521973};
    static constexpr float allpassGain = 0.6f;
    static constexpr double highPassHz = 40.0;
    static constexpr double preparedLowPassHz = 5000.0;
};

/** What Springy and its frozen per-sample reference share beside their constants: the preparation, the
    clearing of the memories and the coefficient updates, written once over either network's members so
    that the two cannot drift apart. */
struct SpringyPreparation
{
    template <typename Network> static void prepare(Network& net, double newRate)
    {
        net.rate = newRate;
        net.freeze.setTime(0.001, net.rate);
        net.freeze.current = 0.0f;

        net.inputFilter.prepare(net.rate);
        net.inputFilter.setCutoff(net.values.p2Plain);

        net.cascadeIn.clear();
        net.cascadeOut.clear();

        net.lineA.prepare(net.rate, SpringyConstants::lineCapacityMs, 0.001);
        net.lineA.setDelayMs(SpringyConstants::lineAMs);
        net.lineB.prepare(net.rate, SpringyConstants::lineCapacityMs, 0.001);
        net.lineB.setDelayMs(SpringyConstants::lineBMs);

        net.highPass.setup(Biquad::highpass, SpringyConstants::highPassHz / net.rate, 0.707, 0.0);
        net.highPass.reset();
        net.lowPass.setup(Biquad::lowpass,
                          clampCutoff(SpringyConstants::preparedLowPassHz, net.rate) / net.rate, 0.707, 0.0);
        net.lowPass.reset();

        for (size_t i = 0; i < net.loopAllpass.size(); ++i)
            net.loopAllpass[i].prepare(msToSamples(SpringyConstants::allpassMs[i], net.rate));

        net.input = 0.0f;
        net.feedback = 0.0f;
    }

    template <typename Network> static void reset(Network& net)
    {
        net.inputFilter.reset();
        net.cascadeIn.clear();
        net.cascadeOut.clear();
        net.lineA.clear();
        net.lineB.clear();
        net.highPass.reset();
        net.lowPass.reset();
        for (auto& ap : net.loopAllpass)
            ap.clear();
        net.input = 0.0f;
        net.feedback = 0.0f;
    }

    template <typename Network> static void onSelected(Network& net)
    {
        net.lineA.clear();
        net.lineB.clear();
        net.feedback = 0.0f;
    }

    template <typename Network> static void updateCoefficients(Network& net, const EngineValues& v)
    {
        net.values = v;
        net.dispersion = 0.9f * v.param1;
        net.lowPass.setup(Biquad::lowpass, clampCutoff(v.toneHz, net.rate) / net.rate, 0.707, 0.0);
        net.inputFilter.setCutoff(v.p2Plain);
    }
};

} // namespace tessmark
