#pragma once

#include "dsp/Biquad.h"
#include "dsp/InputDiffuser.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessmark
{

/** Formant's constants: five vowel-like sets of three formants (Hz) and their levels (dB), which
    Param 1 crosses from the first to the last. */
struct FormantConstants
{
    static constexpr int kSets = 5;
    static constexpr int kFormants = 3;
    static constexpr float kFrequencies[kSets][kFormants] = {{730.0f, 1100.0f, 2450.0f},
                                                             {400.0f, 1700.0f, 2300.0f},
                                                             {238.0f, 1741.0f, 2450.0f},
                                                             {570.0f, 850.0f, 2400.0f},
                                                             {440.0f, 1000.0f, 2250.0f}};
    static constexpr float kLevelsDb[kSets][kFormants] = {{0.0f, -6.0f, -12.0f},
                                                          {0.0f, -9.0f, -8.0f},
                                                          {0.0f, -20.0f, -16.0f},
                                                          {0.0f, -12.0f, -26.0f},
                                                          {0.0f, -12.0f, -29.0f}};
    static constexpr double kFreezeSeconds = 0.001;
    static constexpr double kInputFilterHz = 250.0;
    static constexpr double kLfoHz = 0.1; // plus 0.1 Hz at full Mod
    static constexpr double kPreparedBandHz = 400.0;
    static constexpr double kPreparedQ = 0.5;
    static constexpr double kMinQ = 0.7071; // Param 2 adds up to 4
    static constexpr float kInputScale = 0.5f;
    static constexpr float kOutputGain = 1.99526231f; // 10^0.3, about +6 dB after the narrow bands
};

/** Formant's state and what is done to it outside the per-sample step: preparation, clearing and the
    coefficient updates, over the network's own Hall ring or its reference's. The network and its frozen
    per-sample reference both build on it, so that the two cannot drift apart in anything but their steps;
    each designs its bands its own way (`design(k, hz)`: band k at hz with the current q). */
template <typename Hall> struct FormantState
{
    static constexpr int kFormants = FormantConstants::kFormants;

    double rate = 44100.0;
    OnePoleSmoother freeze;
    InputDiffuser diffuser;
    float diffuseAmount = 0.0f;
    SatOnePole inputFilter;
    KX_QuadratureOsc lfo;
    float modDepth = 0.0f;
    std::array<float, kFormants> frequency{}; // Hz
    std::array<float, kFormants> levelDb{};
    std::array<float, kFormants> levelGain{}; // 10^(L/20), 0 at or below -100 dB
    double q = FormantConstants::kPreparedQ;
    double inverseQ = 1.0 / FormantConstants::kPreparedQ; // for the network's designs
    std::array<Biquad, kFormants> bandA, bandB;
    Hall hall; // its own coefficient update never runs: input gain, input filter and EQs stay prepared
    float hallGain = 0.75f;

    /** Mutes the input and holds the hall's loop together. */
    void setFrozen(bool on)
    {
        freeze.target = on ? 1.0f : 0.0f;
        hall.setFreeze(on);
    }

    void setQ(double newQ)
    {
        q = newQ;
        inverseQ = 1.0 / newQ;
    }

    template <typename Design> void prepareState(double newRate, Design&& design)
    {
        using K = FormantConstants;
        rate = newRate;
        freeze.setTime(K::kFreezeSeconds, rate);
        freeze.current = 0.0f;

        diffuser.prepare(rate);
        inputFilter.prepare(rate);
        inputFilter.setCutoff(std::min(K::kInputFilterHz, cutoffCap(rate)));

        lfo.prepare(rate);
        lfo.setRate(K::kLfoHz);

        setQ(K::kPreparedQ);
        for (size_t k = 0; k < kFormants; ++k)
        {
            design(k, K::kPreparedBandHz);
            bandA[k].reset();
            bandB[k].reset();
        }

        hall.prepare(rate);
    }

    void resetState()
    {
        diffuser.clear();
        inputFilter.reset();
        for (size_t k = 0; k < kFormants; ++k)
        {
            bandA[k].reset();
            bandB[k].reset();
        }
        hall.reset();
    }

    template <typename Design> void updateState(const EngineValues& values, Design&& design)
    {
        using K = FormantConstants;
        const float v = 4.0f * values.param1;
        const int j = v <= 1.0f ? 0 : v <= 2.0f ? 1 : v <= 3.0f ? 2 : 3;
        const float t = v - static_cast<float>(j);
        const auto sj = static_cast<size_t>(j);
        for (size_t k = 0; k < kFormants; ++k)
        {
            frequency[k] = (1.0f - t) * K::kFrequencies[sj][k] + t * K::kFrequencies[sj + 1][k];
            levelDb[k] = (1.0f - t) * K::kLevelsDb[sj][k] + t * K::kLevelsDb[sj + 1][k];
            levelGain[k] = levelDb[k] > -100.0f ? std::pow(10.0f, levelDb[k] / 20.0f) : 0.0f;
        }

        setQ(4.0 * static_cast<double>(values.param2) + K::kMinQ);
        for (size_t k = 0; k < kFormants; ++k)
            design(k, static_cast<double>(frequency[k]));

        diffuseAmount = values.diffuse;
        hallGain = 0.5f + 0.5f * values.time;
        hall.setToneAndModulation(values.toneHz, values.mod);

        lfo.setRate(K::kLfoHz + K::kLfoHz * static_cast<double>(values.mod));
        modDepth = values.mod;
    }
};

} // namespace tessmark
