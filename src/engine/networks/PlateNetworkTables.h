/*
 * Holds both plates' constants and their preparation, clearing and update steps, as templates over
 * any plate network with the expected member names. Preparation rebuilds memories, tank filters
 * and oscillators only when the sample rate changes, and otherwise resets the tank instead; in
 * both cases it clears the tank filter and EQ states, restores the input filter's prepared cutoff,
 * sets the EQs flat and starts the freeze at zero. updateCommon sets what both plates share (loop
 * gain, tone, EQ gain, mod depth and input filter), and each plate's own update then sets its two
 * oscillator rates from the mod value.
 */
#pragma once

#include "dsp/Biquad.h"
#include "dsp/DspMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/ModAllpass.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <array>

namespace tessmark
{

/** Constants both plates share. */
struct PlateConstants
{
    static constexpr float inputGain = 0.5f;
    static constexpr float diffusion = 0.7f; // every allpass of the network
    // Each input stage gets a memory of this size, and prepareCommon clips each stage delay to it;
    // Plate 1's longest stage, 12.46875 ms, fits.
    static constexpr double inputStageCapacityMs = 15.0;
    static constexpr double preparedInputFilterHz = 20.0;
    static constexpr double preparedToneHz = 14000.0;
    static constexpr double eqHz = 1500.0;
    static constexpr double eqQ = 0.618;
    // The glide time of the tank lines' memories and of Plate 2's half delays.
    static constexpr double lineGlideSeconds = 0.001;
};

/** Plate 1: sine-modulated lines, two allpasses per half. */
struct Plate1Constants
{
    // prepareCommon indexes this by position in inputStages, so the array needs at least as many
    // entries as that one has.
    static constexpr std::array<double, 3> inputStageMs{5.0625, 7.53125, 12.46875};
    // Each half's two allpasses get a memory of exactly their delay through prepareExactAllpass.
    static constexpr std::array<double, 2> half1AllpassMs{51.65625, 63.6875};
    static constexpr std::array<double, 2> half2AllpassMs{59.78125, 51.96875};
    static constexpr float lineAMs = 106.59375f; // written by half 1, read by half 2
    static constexpr float lineBMs = 149.4375f;  // written by half 2, read by half 1
    static constexpr float lineAModMs = 3.1533f;
    static constexpr float lineBModMs = 3.3163f;
    // Covers the longer line with its modulation: 149.4375 + 3.3163 = 152.75 ms.
    static constexpr double lineCapacityMs = 250.0;
    // Rate = base + mod Hz × mod, so at mod 1 oscillator A runs at 1 Hz and B at 2 Hz.
    static constexpr double oscABaseHz = 0.5, oscAModHz = 0.5;
    static constexpr double oscBBaseHz = 0.7, oscBModHz = 1.3;
};

/** Plate 2: smoothed-random lines, an allpass, a delay, a smoothing one-pole and an allpass per half. */
struct Plate2Constants
{
    static constexpr std::array<double, 3> inputStageMs{2.4263, 8.5941, 6.2811};
    // Every half delay is under delayCapacityMs: 100.675 ms of 350 ms.
    static constexpr double half1FirstAllpassMs = 15.2381, half1DelayMs = 100.675,
                            half1LastAllpassMs = 40.8163;
    static constexpr double half2FirstAllpassMs = 20.5895, half2DelayMs = 95.6236,
                            half2LastAllpassMs = 60.2267;
    static constexpr float lineAMs = 84.3537f; // written by half 1, read by half 2
    static constexpr float lineBMs = 71.7234f; // written by half 2, read by half 1
    static constexpr float lineAModMs = 1.8405f;
    static constexpr float lineBModMs = 1.55416f;
    static constexpr double delayCapacityMs = 350.0;
    // At mod 1 oscillator A runs at 0.5 + 1.5 = 2 Hz and B at 0.7 + 1.7 = 2.4 Hz.
    static constexpr double oscABaseHz = 0.5, oscAModHz = 1.5;
    static constexpr double oscBBaseHz = 0.7, oscBModHz = 1.7;
    // One-pole smoothing: y = fresh * x + old * previous, written as u = fresh * x, z = u + old * s.
    static constexpr float inputFresh = 0.812f, inputOld = 0.188f;
    static constexpr float half1Fresh = 0.781f, half1Old = 0.219f;
    static constexpr float half2Fresh = 0.812f, half2Old = 0.188f;
};

/** What the plates and their frozen per-sample references share beside their constants: the preparation,
    the clearing of the memories and the coefficient updates, written once over either network's members so
    that the two cannot drift apart. */
struct PlatePreparation
{
    /** A ModAllpass whose glide never moves (both coefficients zero): its delay stays 0, so it reads the
        oldest sample and acts as a fixed allpass of its whole memory. */
    static void prepareStillAllpass(ModAllpass& ap, int capacitySamples)
    {
        // prepare comes first, then all four glide values are zeroed so that the glide has nothing
        // to move from or towards.
        ap.prepare(capacitySamples);
        ap.glide.a = 0.0f;
        ap.glide.b = 0.0f;
        ap.glide.current = 0.0f;
        ap.glide.target = 0.0f;
    }

    static void prepareExactAllpass(FixedAllpass& ap, double ms, double fs)
    {
        ap.prepare(msToSamples(ms, fs)); // memory exactly the delay
    }

    template <typename Line>
    static void prepareTankLine(Line& line, double fs, double capacityMs, float baseMs)
    {
        using PC = PlateConstants;
        // Tank lines glide over 1 ms and start from the base delay, and the last written value is
        // zeroed so the line's first read sees no old value.
        line.memory.prepare(fs, capacityMs, PC::lineGlideSeconds);
        line.memory.setDelayMs(static_cast<double>(baseMs));
        line.lastWritten = 0.0f;
    }

    template <typename Line> static void clearTankLine(Line& line)
    {
        line.memory.clear();
        line.lastWritten = 0.0f;
    }

    template <typename Network>
    static void prepareCommon(Network& net, double sampleRate, const std::array<double, 3>& inputStageMs,
                              bool rateChanged)
    {
        using PC = PlateConstants;
        // Memories, tank filters and oscillators are rebuilt only on a rate change; at the same
        // rate the callers reset the tank instead.
        if (rateChanged)
        {
            net.rate = sampleRate;
            const int stageCapacity = msToSamples(PC::inputStageCapacityMs, net.rate);
            prepareStillAllpass(net.inputStage1, stageCapacity);
            for (size_t j = 0; j < net.inputStages.size(); ++j)
            {
                net.inputStages[j].prepare(stageCapacity);
                // Clipped to the stage memory, so a stage delay can never reach past what the
                // memory holds.
                net.inputStages[j].delay = std::min(stageCapacity, msToSamples(inputStageMs[j], net.rate));
            }
            const double toneHz = std::min(PC::preparedToneHz, cutoffCap(net.rate));
            net.tankFilter1.prepare(net.rate);
            net.tankFilter2.prepare(net.rate);
            net.tankFilter1.setCutoffUnclamped(toneHz);
            net.tankFilter2.setCutoffUnclamped(toneHz);
            net.oscA.prepare(net.rate);
            net.oscB.prepare(net.rate);
        }

        // A kept tank would re-excite itself from one-sample filter states: clear those too.
        net.tankFilter1.reset();
        net.tankFilter2.reset();
        net.eqL.reset();
        net.eqR.reset();
        // Re-prepared on every call, at any rate, so the input filter's state and its 20 Hz
        // prepared cutoff return each time.
        net.inputFilter.prepare(net.rate);
        net.inputFilter.setCutoffUnclamped(std::min(PC::preparedInputFilterHz, cutoffCap(net.rate)));
        net.eqL.setup(Biquad::peak, PC::eqHz / net.rate, PC::eqQ, 0.0);
        net.eqR.setup(Biquad::peak, PC::eqHz / net.rate, PC::eqQ, 0.0);
        // A 1 ms freeze smoother reset to zero, so preparation always leaves the plate unfrozen.
        net.freeze.setTime(0.001, net.rate);
        net.freeze.reset(0.0f);
    }

    // Only delay memories are cleared; filters, EQs and oscillators keep their state.
    template <typename Network> static void resetCommon(Network& net)
    {
        net.inputStage1.clear();
        for (auto& stage : net.inputStages)
            stage.clear();
        net.lineA.clear();
        net.lineB.clear();
    }

    template <typename Network> static void updateCommon(Network& net, const EngineValues& values)
    {
        using PC = PlateConstants;
        // Both tank filters take the same tone, and the Time value becomes the loop gain directly.
        net.loopGain = values.time;
        net.tankFilter1.setCutoff(static_cast<double>(values.toneHz));
        net.tankFilter2.setCutoff(static_cast<double>(values.toneHz));
        const auto p1 = static_cast<double>(values.p1Plain);
        net.eqL.setup(Biquad::peak, PC::eqHz / net.rate, PC::eqQ, p1);
        net.eqR.setup(Biquad::peak, PC::eqHz / net.rate, PC::eqQ, p1);
        net.modDepth = values.mod;
        net.inputFilter.setCutoff(static_cast<double>(values.p2Plain));
    }

    template <typename Network> static void constructPlate1(Network& net)
    {
        net.oscA.shape = decltype(net.oscA)::sine;
        net.oscB.shape = decltype(net.oscA)::sine;
    }

    template <typename Network> static void preparePlate1(Network& net, double sampleRate)
    {
        using P1 = Plate1Constants;
        // An exact comparison: any change of rate rebuilds everything, while the same rate keeps
        // the memories and only clears them.
        const bool rateChanged = sampleRate != net.rate;
        net.prepareCommon(sampleRate, P1::inputStageMs, rateChanged);
        if (rateChanged)
        {
            for (size_t j = 0; j < 2; ++j)
            {
                prepareExactAllpass(net.half1[j], P1::half1AllpassMs[j], net.rate);
                prepareExactAllpass(net.half2[j], P1::half2AllpassMs[j], net.rate);
            }
            net.lineA.prepare(net.rate, P1::lineCapacityMs, P1::lineAMs);
            net.lineB.prepare(net.rate, P1::lineCapacityMs, P1::lineBMs);
            net.oscA.setRate(P1::oscABaseHz);
            net.oscB.setRate(P1::oscBBaseHz);
        }
        else
        {
            // At an unchanged rate the half allpasses and lines are cleared rather than rebuilt.
            net.reset();
        }
    }

    template <typename Network> static void resetPlate1(Network& net)
    {
        net.resetCommon();
        for (size_t j = 0; j < 2; ++j)
        {
            net.half1[j].clear();
            net.half2[j].clear();
        }
    }

    template <typename Network> static void updatePlate1(Network& net, const EngineValues& values)
    {
        using P1 = Plate1Constants;
        net.updateCommon(values);
        const auto mod = static_cast<double>(values.mod);
        // Rates from mod as in Plate1Constants, e.g. mod 0.5 gives 0.75 Hz and 1.35 Hz.
        net.oscA.setRate(P1::oscABaseHz + P1::oscAModHz * mod);
        net.oscB.setRate(P1::oscBBaseHz + P1::oscBModHz * mod);
    }

    template <typename Network> static void constructPlate2(Network& net)
    {
        net.oscA.shape = decltype(net.oscA)::randSmooth;
        net.oscB.shape = decltype(net.oscA)::randSmooth;
    }

    template <typename Network> static void preparePlate2(Network& net, double sampleRate)
    {
        using PC = PlateConstants;
        using P2 = Plate2Constants;
        const bool rateChanged = sampleRate != net.rate;
        net.prepareCommon(sampleRate, P2::inputStageMs, rateChanged);
        if (rateChanged)
        {
            prepareStillAllpass(net.half1First, msToSamples(P2::half1FirstAllpassMs, net.rate));
            prepareStillAllpass(net.half2First, msToSamples(P2::half2FirstAllpassMs, net.rate));
            net.half1Delay.prepare(net.rate, P2::delayCapacityMs, PC::lineGlideSeconds);
            net.half2Delay.prepare(net.rate, P2::delayCapacityMs, PC::lineGlideSeconds);
            net.half1Delay.setDelayMs(P2::half1DelayMs);
            net.half2Delay.setDelayMs(P2::half2DelayMs);
            prepareExactAllpass(net.half1Last, P2::half1LastAllpassMs, net.rate);
            prepareExactAllpass(net.half2Last, P2::half2LastAllpassMs, net.rate);
            net.lineA.prepare(net.rate, P2::delayCapacityMs, P2::lineAMs);
            net.lineB.prepare(net.rate, P2::delayCapacityMs, P2::lineBMs);
            net.oscA.setRate(P2::oscABaseHz);
            net.oscB.setRate(P2::oscBBaseHz);
            // The three smoothing states start at zero together with the rebuilt memories.
            net.s0 = net.s1 = net.s2 = 0.0f;
        }
        else
        {
            net.reset();
        }
    }

    template <typename Network> static void resetPlate2(Network& net)
    {
        net.resetCommon();
        net.half1First.clear();
        net.half2First.clear();
        net.half1Delay.clear();
        net.half2Delay.clear();
        net.half1Last.clear();
        net.half2Last.clear();
        // The smoothing states are zeroed too, or a cleared tank would restart from their old
        // values.
        net.s0 = net.s1 = net.s2 = 0.0f;
    }

    template <typename Network> static void updatePlate2(Network& net, const EngineValues& values)
    {
        using P2 = Plate2Constants;
        net.updateCommon(values);
        const auto mod = static_cast<double>(values.mod);
        net.oscA.setRate(P2::oscABaseHz + P2::oscAModHz * mod);
        net.oscB.setRate(P2::oscBBaseHz + P2::oscBModHz * mod);
    }
};

} // namespace tessmark
