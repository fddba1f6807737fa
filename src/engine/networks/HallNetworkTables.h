/*
 * Holds the Hall's fixed delays, gains and rates, and the preparation, clearing and update steps
 * as templates over any network with the Hall's member names. prepare turns each millisecond
 * constant into samples at the given rate, limits every prepared cutoff by cutoffCap, sets both
 * EQs flat and starts the freeze at zero. reset empties the delay memories but leaves filters,
 * oscillators, EQs and coefficients alone. A coefficient update is setToneAndModulation followed
 * by updateRest; the latter also stores the Time value as the loop gain that process later reads.
 */
#pragma once

#include "dsp/Biquad.h"
#include "dsp/DspMath.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tessmark
{

/** The Hall's constants: diffuser, ring branches (ms) and modulation. */
struct HallConstants
{
    // Sizes the per-branch arrays below; inputAllpassMs keeps its own fixed count of four.
    static constexpr int kBranches = 4;
    // prepare gives each diffuser allpass a memory of exactly msToSamples of its delay, so the
    // delay is the whole memory.
    static constexpr std::array<double, 4> inputAllpassMs{3.39, 4.85, 7.22, 9.74};
    static constexpr float inputAllpassGain = 0.5f;
    // Base delays of each branch's first allpass; at 48 kHz 27.2 ms is 1305.6 samples, which
    // msToSamples turns into a whole count stored in baseSamples.
    static constexpr std::array<double, kBranches> ap1Ms{27.2, 31.37, 34.39, 27.7};
    static constexpr std::array<double, kBranches> ap2Ms{38.07, 29.2, 43.07, 30.04};
    // Every line delay is under lineCapacityMs: the longest, 96.63 ms plus the 0.45 ms modulation,
    // reaches 97.08 ms of the 100 ms memory.
    static constexpr std::array<float, kBranches> lineMs{73.02f, 64.02f, 86.43f, 96.63f};
    // Exceeds every base delay in ap1Ms and ap2Ms, the longest being 43.07 ms.
    static constexpr double branchAllpassCapacityMs = 102.0;
    static constexpr double lineCapacityMs = 100.0;
    // One glide time is shared by the branch allpasses' delay smoothers and the lines.
    static constexpr double glideSeconds = 0.1;
    static constexpr float branchAllpassGain = 0.618f;
    static constexpr double bandLowHz = 40.0; // lp2, subtracted from lp1: a saturating band-pass
    // Used only until the first tone update; prepare lowers it to cutoffCap when that is smaller.
    static constexpr double preparedToneHz = 14000.0;
    static constexpr double preparedInputFilterHz = 20.0;
    static constexpr float lineModMs = 0.45f;
    static constexpr double eqHz = 1500.0;
    static constexpr double eqQ = 0.618;
    static constexpr float initialInputGain = 0.5f; // until the first coefficient update
    // updateRest sets this on every update, so after the first update the input gain drops from
    // 0.5 to 0.25.
    static constexpr float runningInputGain = 0.25f;
    static constexpr float initialModDepth = 0.5f;
    // Rate of oscC, the smoothed-random oscillator.
    static constexpr double smoothRandomHz = 1.0;
    // Output taps: L = 0.6 o0 + 0.3 o1 + o2, R = 0.6 o3 + 0.3 o0 + o2.
    static constexpr float tapMain = 0.6f;
    static constexpr float tapSide = 0.3f;
};

/** What the Hall and its frozen per-sample reference share beside their constants: the preparation, the
        clearing of the memories and the coefficient updates, written once over either network's members so
        that the two cannot drift apart. */
struct HallPreparation
{
    template <typename Allpass> static void prepareBranchAllpass(Allpass& ap, int capacitySamples, double fs)
    {
        using HC = HallConstants;
        // A capacity of at least one keeps the buffer non-empty, so the wrap in the allpass read
        // always has a sample to index.
        ap.capacity = capacitySamples > 0 ? capacitySamples : 1;
        ap.buffer.assign(static_cast<size_t>(ap.capacity), 0.0f);
        ap.writeIndex = 0;
        ap.glide.setTime(HC::glideSeconds, fs);
        // A starting target only: BranchAllpass::process overwrites glide.target on every call.
        ap.glide.target = 0.1f;
    }

    template <typename Allpass> static void clearBranchAllpass(Allpass& ap)
    {
        // The capacity, base delay and glide state stay, so the delay carries on from where it was
        // rather than gliding up from zero.
        std::fill(ap.buffer.begin(), ap.buffer.end(), 0.0f);
        ap.writeIndex = 0;
    }

    // Oscillators A and B become random-hold and C smoothed random; their rates are set later by
    // prepare and the modulation update.
    template <typename Network> static void construct(Network& net)
    {
        using Osc = decltype(net.oscA);
        net.oscA.shape = Osc::rand;
        net.oscB.shape = Osc::rand;
        net.oscC.shape = Osc::randSmooth;
    }

    template <typename Network> static void prepare(Network& net, double sampleRate)
    {
        using HC = HallConstants;
        net.rate = sampleRate;
        const double rate = sampleRate;
        // Computed once so that every prepared cutoff below is limited by the same ceiling before
        // the unclamped setter takes it.
        const double cap = cutoffCap(rate);

        for (size_t j = 0; j < net.inputAllpasses.size(); ++j)
            net.inputAllpasses[j].prepare(
                msToSamples(HC::inputAllpassMs[j], rate)); // memory exactly the delay

        for (size_t i = 0; i < net.branches.size(); ++i)
        {
            auto& b = net.branches[i];
            // Both allpasses of a branch get the same 102 ms memory; only their base delays
            // differ.
            b.ap1.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
            b.ap2.prepare(msToSamples(HC::branchAllpassCapacityMs, rate), rate);
            b.ap1.baseSamples = msToSamples(HC::ap1Ms[i], rate);
            b.ap2.baseSamples = msToSamples(HC::ap2Ms[i], rate);
            b.lp1.prepare(rate);
            b.lp1.setCutoffUnclamped(std::min(HC::preparedToneHz, cap));
            b.lp2.prepare(rate);
            b.lp2.setCutoffUnclamped(std::min(HC::bandLowHz, cap));
            b.line.prepare(rate, HC::lineCapacityMs, HC::glideSeconds);
            b.line.setDelayMs(static_cast<double>(HC::lineMs[i]));
        }
        // The ring's fed-back value is zeroed so that no old tail re-enters the first branch.
        net.previousOutput = 0.0f;

        net.inputFilter.prepare(rate);
        net.inputFilter.setCutoffUnclamped(std::min(HC::preparedInputFilterHz, cap));

        net.oscA.prepare(rate);
        net.oscB.prepare(rate);
        net.oscC.prepare(rate);
        net.oscA.setRate(0.5);
        net.oscB.setRate(0.25);
        net.oscC.setRate(HC::smoothRandomHz);

        // A peak of 0 dB gain leaves the EQs flat until updateRest supplies p1; the frequency is
        // normalised, e.g. 1500 / 48000 = 0.03125.
        net.eqL.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
        net.eqR.setup(Biquad::peak, HC::eqHz / rate, HC::eqQ, 0.0);
        net.eqL.reset();
        net.eqR.reset();

        // A 1 ms smoother started at zero, so a prepared network begins unfrozen.
        net.freeze.setTime(0.001, rate);
        net.freeze.reset(0.0f);
    }

    template <typename Network> static void reset(Network& net)
    {
        for (auto& ap : net.inputAllpasses)
            ap.clear();
        for (auto& b : net.branches)
        {
            b.ap1.clear();
            b.ap2.clear();
            b.line.clear();
            // The lines' last input and output are zeroed as well, so no previous value carries
            // into the first sample after the reset.
            b.line.lastInput = 0.0f;
            b.line.lastOutput = 0.0f;
        }
        net.previousOutput = 0.0f;
    }

    template <typename Network>
    static void setToneAndModulation(Network& net, float toneHz, float modNormalised)
    {
        // setCutoff here, whereas prepare calls setCutoffUnclamped with an explicit cap.
        for (auto& b : net.branches)
            b.lp1.setCutoff(static_cast<double>(toneHz));
        // With mod 0 the rates stay at the prepared 0.5 and 0.25 Hz; with mod 1 they become 2 and
        // 1 Hz.
        net.oscA.setRate(0.5 + 1.5 * static_cast<double>(modNormalised));
        net.oscB.setRate(0.25 + 0.75 * static_cast<double>(modNormalised));
        net.modDepth = modNormalised;
    }

    /** Everything of a coefficient update after the tone and modulation. */
    template <typename Network, typename Values> static void updateRest(Network& net, const Values& values)
    {
        using HC = HallConstants;
        net.inputGain = HC::runningInputGain;
        const auto p1 = static_cast<double>(values.p1Plain);
        net.eqL.setup(Biquad::peak, HC::eqHz / net.rate, HC::eqQ, p1);
        net.eqR.setup(Biquad::peak, HC::eqHz / net.rate, HC::eqQ, p1);
        net.inputFilter.setCutoff(static_cast<double>(values.p2Plain));
        // process runs the ring at this value until the next update.
        net.storedLoopGain = values.time;
    }
};

} // namespace tessmark
