#pragma once

#include "dsp/DspMath.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <array>

namespace tessmark
{

/** The comb rooms' constants. */
struct RoomConstants
{
    static constexpr int kCombs = 6;
    static constexpr std::array<double, kCombs> baseMs{50.0, 56.0, 61.0, 68.0, 72.0, 78.0};
    static constexpr double rightExtraSamples = 23.0; // right delays are this many samples longer
    static constexpr double combCapacityMs = 80.0;
    static constexpr double baseGlideSeconds = 0.05;
    static constexpr double modGlideSeconds = 0.05;
    static constexpr double totalGlideSeconds = 0.001;
    static constexpr double leftWanderMs = 0.5;
    static constexpr double rightWanderMs = 0.45;
    static constexpr float combOutputGain = 0.7f;
    static constexpr float loopAllpassCoefficient = 0.6f; // Room B only
    static constexpr double outputAllpassCapacityMs = 10.0;
    static constexpr double outputAllpassMs = 6.0;
    static constexpr float outputAllpassGain = 0.7f;
    static constexpr double preparedInputFilterHz = 20.0;
    static constexpr float initialInputGain = 0.5f; // until the first coefficient update
    static constexpr float runningInputGain = 0.25f;
    static constexpr double preparedModHz = 0.5;
};

/** What the comb rooms and their frozen per-sample references share beside their constants: the right
    bank's extra length, the preparation and coefficient updates of all but the comb lines (whose layout is
    each network's own), written once over either network's members so that the two cannot drift apart. */
struct RoomPreparation
{
    /** The right bank's extra length in milliseconds. */
    static double rightExtraMs(double rate) { return RoomConstants::rightExtraSamples * 1000.0 / rate; }

    /** Oscillators, freeze, output allpasses and input filters. */
    template <typename Network> static void prepareShared(Network& net)
    {
        using RC = RoomConstants;
        for (auto& osc : net.oscillators)
        {
            osc.prepare(net.rate);
            osc.setRate(RC::preparedModHz);
        }
        net.freeze.setTime(0.001, net.rate);
        net.freeze.reset(0.0f);

        net.outputAllpassL.prepare(msToSamples(RC::outputAllpassCapacityMs, net.rate));
        net.outputAllpassR.prepare(msToSamples(RC::outputAllpassCapacityMs, net.rate));
        net.outputAllpassL.delay = msToSamples(RC::outputAllpassMs, net.rate);
        net.outputAllpassR.delay = net.outputAllpassL.delay;

        const double inputHz = std::min(RC::preparedInputFilterHz, cutoffCap(net.rate));
        net.inputFilterL.prepare(net.rate);
        net.inputFilterR.prepare(net.rate);
        net.inputFilterL.setCutoffUnclamped(inputHz);
        net.inputFilterR.setCutoffUnclamped(inputHz);
    }

    template <typename Network> static void updateSize(Network& net, const EngineValues& values)
    {
        using RC = RoomConstants;
        net.inputGain = RC::runningInputGain;
        net.size = 0.7f + 0.3f * values.param1;
    }

    /** Damping, modulation and input filters. */
    template <typename Network> static void updateShared(Network& net, const EngineValues& values)
    {
        net.damping = 1.0f - values.tone;

        const double modHz = 0.5 + 1.5 * static_cast<double>(values.mod);
        for (auto& osc : net.oscillators)
            osc.setRate(modHz);
        net.modDepth = values.mod;

        net.inputFilterL.setCutoff(static_cast<double>(values.p2Plain));
        net.inputFilterR.setCutoff(static_cast<double>(values.p2Plain));
    }
};

} // namespace tessmark
