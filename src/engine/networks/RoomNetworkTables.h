#pragma once

#include "dsp/DspMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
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

/** The comb rooms' state beside their comb lines (whose layout is each network's own): the network and its
    frozen per-sample reference both build on it. */
struct RoomState
{
    RoomState()
    {
        for (auto& osc : oscillators)
            osc.shape = KX_QuadratureOsc::rand;
    }

    double rate = 48000.0;
    float inputGain = RoomConstants::initialInputGain;
    float size = 1.0f;
    float damping = 0.0f;
    float modDepth = 0.0f;
    OnePoleSmoother freeze;
    SatOnePole inputFilterL, inputFilterR;
    std::array<KX_QuadratureOsc, RoomConstants::kCombs> oscillators;
    FixedAllpass outputAllpassL, outputAllpassR;
};

/** What the comb rooms and their frozen per-sample references share beside their constants and state: the
    comb lengths, the preparation and the coefficient updates, written once over either network so that the
    two cannot drift apart. Each network only stores a comb's values in its own layout. */
struct RoomPreparation
{
    /** The right bank's extra length in milliseconds. */
    static double rightExtraMs(double rate) { return RoomConstants::rightExtraSamples * 1000.0 / rate; }

    /** Calls `comb(j, ms)` for every comb line, left 0..5 then right 6..11, with its length at this size. */
    template <typename Comb> static void forEachComb(double rate, double size, Comb&& comb)
    {
        using RC = RoomConstants;
        const double extraMs = rightExtraMs(rate);
        for (size_t i = 0; i < RC::baseMs.size(); ++i)
        {
            comb(i, size * RC::baseMs[i]);
            comb(i + RC::kCombs, size * (RC::baseMs[i] + extraMs));
        }
    }

    /** Oscillators, freeze, output allpasses and input filters. */
    static void prepareShared(RoomState& net)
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

    /** Size, comb lengths and feedback, damping, modulation and input filters. `comb(j, delayMs,
        baseSamples, feedbackGain)` stores comb line j's new values. */
    template <typename Comb> static void update(RoomState& net, const EngineValues& values, Comb&& comb)
    {
        using RC = RoomConstants;
        net.inputGain = RC::runningInputGain;
        net.size = 0.7f + 0.3f * values.param1;
        const double s = static_cast<double>(net.size);
        // The whole bank decays by 60 dB in s * decayMs: the size lengthens the combs and the decay alike.
        const double t60Seconds = s * static_cast<double>(values.decayMs) / 1000.0;
        forEachComb(net.rate, s,
                    [&](size_t j, double ms)
                    {
                        const auto delayMs = static_cast<float>(ms);
                        const int baseSamples = msToSamples(static_cast<double>(delayMs), net.rate);
                        comb(j, delayMs, baseSamples, decayGain(baseSamples, net.rate, t60Seconds));
                    });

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
