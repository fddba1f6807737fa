// A frozen tail must hold: loud noise into each network, Freeze on, then a minute of the tail measured
// in one-second windows, broadband and per octave band; and its release must not click. Long: a program of
// its own (label "long").
#include "engine/networks/NetworkFactory.h"
#include "engine/networks/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tessmark
{
namespace
{

constexpr const char* kNames[] = {"Room", "Hall",    "Plate 1", "Plate 2", "Springy", "Glass",
                                  "Flow", "Shimmer", "Bode",    "Formant", "Room B"};
constexpr double kPi = 3.14159265358979323846;
constexpr double kNoiseSeconds = 2.0; // Freeze goes on here
constexpr double kSettleSeconds = 1.0;
constexpr int kWindows = 60; // one second each
constexpr std::array<double, 7> kBandsHz{125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

/** The engine values of the plug-in's defaults with Time 0.7 and the given Mod. */
EngineValues defaultsWith(int algorithm, float mod)
{
    EngineValues v;
    v.time = 0.7f;
    const float skew = algorithm == 5 ? 0.4f : 0.25f;
    v.decayMs = 0.1f + 19999.9f * std::pow(v.time, 1.0f / skew);
    v.mod = mod;
    v.tone = 1.0f;
    v.toneHz = 16000.0f;
    v.param1 = 0.5f;
    v.param2 = 0.5f;
    v.p1Plain = 0.0f;      // dB
    v.p1Semitones = 0.0f;  // Shimmer
    v.p1ShiftHz = 2500.0f; // Bode: normalised 0.5
    v.p2Semitones = 0.0f;
    // Param 2 at 0.5: 20..500 Hz with skew 0.4, or 50 % where it is a percentage (Bode, Formant).
    v.p2Plain = algorithm == 8 || algorithm == 9 ? 50.0f : 20.0f + 480.0f * std::pow(0.5f, 2.5f);
    v.mix = 1.0f;
    return v;
}

/** An octave band-pass: two second-order sections (double precision). */
struct OctaveBand
{
    struct Section
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double step(double x)
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    std::array<Section, 2> sections;

    OctaveBand(double centreHz, double fs)
    {
        const double w = 2.0 * kPi * centreHz / fs;
        const double q = 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * w / std::sin(w)));
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        for (auto& s : sections)
        {
            s.b0 = alpha / a0;
            s.b1 = 0.0;
            s.b2 = -alpha / a0;
            s.a1 = -2.0 * std::cos(w) / a0;
            s.a2 = (1.0 - alpha) / a0;
        }
    }
    double step(double x) { return sections[1].step(sections[0].step(x)); }
};

struct Hold
{
    double broadbandSpreadDb = 0.0;
    double worstBandSpreadDb = 0.0;
    double worstBandHz = 0.0;
    double levelDb = 0.0; // broadband, first window
    /** The largest step between neighbouring samples within 20 ms of the release, over the largest in
        the held second before it: a click shows as a step well beyond what the tail itself takes. */
    double releaseStepRatio = 0.0;
};

double spreadDb(const std::vector<double>& energies)
{
    const auto [lo, hi] = std::minmax_element(energies.begin(), energies.end());
    return 10.0 * std::log10(std::max(*hi, 1e-30) / std::max(*lo, 1e-30));
}

Hold measureHold(int algorithm, float mod, double fs)
{
    auto network = createNetwork(algorithm);
    network->prepare(fs);
    network->updateCoefficients(defaultsWith(algorithm, mod));

    const auto windowLength = static_cast<size_t>(fs);
    const auto noiseLength = static_cast<size_t>(kNoiseSeconds * fs);
    const auto measureFrom = static_cast<size_t>((kNoiseSeconds + kSettleSeconds) * fs);
    const size_t releaseAt = measureFrom + static_cast<size_t>(kWindows) * windowLength;
    const size_t total = releaseAt + windowLength / 2;
    const auto nearRelease = static_cast<size_t>(0.02 * fs);
    double heldStep = 0.0, releaseStep = 0.0;
    float lastL = 0.0f, lastR = 0.0f;

    std::vector<OctaveBand> bands;
    for (const double hz : kBandsHz)
        bands.emplace_back(hz, fs), bands.emplace_back(hz, fs); // left, right
    std::vector<double> broadband(kWindows, 0.0);
    std::vector<std::vector<double>> perBand(kBandsHz.size(), std::vector<double>(kWindows, 0.0));

    constexpr int kBlock = 512;
    std::array<float, kBlock> left{}, right{};
    uint32_t seed = 1u;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };
    bool frozen = false;
    for (size_t start = 0; start < total; start += kBlock)
    {
        const int n = static_cast<int>(std::min<size_t>(kBlock, total - start));
        if (!frozen && start >= noiseLength)
        {
            network->setFreeze(true);
            frozen = true;
        }
        if (frozen && start >= releaseAt)
        {
            network->setFreeze(false);
            frozen = false;
        }
        for (int i = 0; i < n; ++i)
        {
            const bool loud = start + static_cast<size_t>(i) < noiseLength;
            left[static_cast<size_t>(i)] = loud ? noise() : 0.0f;
            right[static_cast<size_t>(i)] = loud ? noise() : 0.0f;
        }
        network->process(left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const size_t at = start + static_cast<size_t>(i);
            const double l = left[static_cast<size_t>(i)], r = right[static_cast<size_t>(i)];
            // The band filters run from the start so that they have settled by the first window.
            std::array<double, kBandsHz.size()> bandEnergy{};
            for (size_t b = 0; b < kBandsHz.size(); ++b)
            {
                const double bl = bands[2 * b].step(l), br = bands[2 * b + 1].step(r);
                bandEnergy[b] = bl * bl + br * br;
            }
            const double step =
                std::max(std::abs(l - static_cast<double>(lastL)), std::abs(r - static_cast<double>(lastR)));
            lastL = left[static_cast<size_t>(i)];
            lastR = right[static_cast<size_t>(i)];
            if (at + windowLength >= releaseAt && at < releaseAt)
                heldStep = std::max(heldStep, step);
            if (at >= releaseAt && at < releaseAt + nearRelease)
                releaseStep = std::max(releaseStep, step);
            if (at < measureFrom || at >= releaseAt)
                continue;
            const size_t w = (at - measureFrom) / windowLength;
            broadband[w] += l * l + r * r;
            for (size_t b = 0; b < kBandsHz.size(); ++b)
                perBand[b][w] += bandEnergy[b];
        }
    }

    Hold hold;
    hold.releaseStepRatio = releaseStep / std::max(heldStep, 1e-30);
    hold.broadbandSpreadDb = spreadDb(broadband);
    hold.levelDb =
        10.0 * std::log10(std::max(broadband[0] / (2.0 * static_cast<double>(windowLength)), 1e-30));
    for (size_t b = 0; b < kBandsHz.size(); ++b)
    {
        // A band with next to nothing in it (far below the whole tail) says nothing about the hold.
        if (perBand[b][0] < 1e-7 * broadband[0])
            continue;
        const double s = spreadDb(perBand[b]);
        if (s > hold.worstBandSpreadDb)
        {
            hold.worstBandSpreadDb = s;
            hold.worstBandHz = kBandsHz[b];
        }
    }
    return hold;
}

class FreezeHold : public ::testing::TestWithParam<int>
{
};

TEST_P(FreezeHold, HoldsBroadbandAndPerOctaveForAMinute)
{
    const int algorithm = GetParam();
    // Shimmer at its default intervals shifts nothing; Bode's default shift moves energy between bands
    // on every pass by design, so only its broadband level must hold.
    const bool bandsMoveByDesign = algorithm == 8;
    struct Rate
    {
        double hostRate;
        bool hq;
    };
    const Rate rates[] = {{44100.0, false}, {48000.0, false}, {96000.0, false},
                          {44100.0, true},  {48000.0, true},  {96000.0, true}};
    for (const float mod : {0.0f, 0.5f})
    {
        const double bandLimitDb = mod == 0.0f ? 2.0 : 3.0;
        for (const auto& rate : rates)
        {
            // HQ runs the network at twice the host rate; 96 kHz without HQ is the same network as 48 kHz
            // with it, measured once.
            const double fs = rate.hostRate * (rate.hq ? 2.0 : 1.0);
            if (rate.hq && rate.hostRate == 48000.0)
                continue;
            const auto hold = measureHold(algorithm, mod, fs);
            std::printf(
                "%-8s mod %3.0f %% %6.1f kHz%s: level %6.1f dB, broadband spread %5.2f dB, worst band "
                "%5.2f dB at %4.0f Hz, release step %.2f x\n",
                kNames[algorithm], 100.0 * static_cast<double>(mod), rate.hostRate / 1000.0,
                rate.hq ? " HQ" : (rate.hostRate == 96000.0 ? " (= 48 kHz HQ)" : ""), hold.levelDb,
                hold.broadbandSpreadDb, hold.worstBandSpreadDb, hold.worstBandHz, hold.releaseStepRatio);
            std::fflush(stdout);
            SCOPED_TRACE(std::string(kNames[algorithm]) + ", mod " + std::to_string(mod) + ", " +
                         std::to_string(fs) + " Hz");
            EXPECT_LT(hold.levelDb, 0.0); // a held tail is a tail, not a runaway
            EXPECT_GT(hold.levelDb, -60.0);
            EXPECT_LE(hold.broadbandSpreadDb, 1.0);
            EXPECT_LT(hold.releaseStepRatio, 1.5) << "a click at the release";
            if (!bandsMoveByDesign)
            {
                EXPECT_LE(hold.worstBandSpreadDb, bandLimitDb) << "at " << hold.worstBandHz << " Hz";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithm, FreezeHold, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int>& paramInfo)
                         {
                             std::string name = kNames[paramInfo.param];
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
} // namespace tessmark
