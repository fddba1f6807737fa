#include "NetworkTestSupport.h"
#include "dsp/CpuFeatures.h"
#include "engine/networks/BodeNetwork.h"
#include "engine/networks/FlowNetwork.h"
#include "engine/networks/FormantNetwork.h"
#include "engine/networks/GlassNetwork.h"
#include "engine/networks/HallNetwork.h"
#include "engine/networks/PlateNetworks.h"
#include "engine/networks/RoomNetwork.h"
#include "engine/networks/ShimmerNetwork.h"
#include "engine/networks/SpringyNetwork.h"
#include "engine/networks/reference/BodeReference.h"
#include "engine/networks/reference/FlowReference.h"
#include "engine/networks/reference/FormantReference.h"
#include "engine/networks/reference/GlassReference.h"
#include "engine/networks/reference/HallReference.h"
#include "engine/networks/reference/PlateReference.h"
#include "engine/networks/reference/RoomReference.h"
#include "engine/networks/reference/ShimmerReference.h"
#include "engine/networks/reference/SpringyReference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

// Every network against a frozen plain per-sample copy of itself: the optimised networks may reorder
// float arithmetic and batch work across samples, lines and stages, but must compute the same reverb.
// Both sides get identical values and oscillator seeds.

namespace tessmark
{
namespace
{

using namespace test;

constexpr double kBoundDb = -90.0;

struct Setting
{
    const char* label;
    float time, tone, mod, param1, param2, diffuse;
    float semitones1, semitones2; // Shimmer's intervals
    float shiftHz;                // Bode's shift
    bool freezeInMiddle;          // frozen from 0.5 s to 1.2 s
    bool changeHalfway;           // a second coefficient update at 1 s
};

// Time and Tone low, default and high; Mod at 0.5 and at 0; Param 1 sweeps size, EQ, dispersion, blend
// and vowel;
// Shimmer with and without intervals, Bode with and without a shift.
const Setting kSettings[] = {
    {"default mod 0.5", 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 12.0f, 0.0f, 0.0f, false, false},
    {"default mod 0", 0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, false, false},
    {"short dark mod 0.5", 0.3f, 0.4f, 0.5f, 0.0f, 0.1f, 0.5f, -5.0f, 7.0f, 3.7f, false, false},
    {"long bright mod 0", 0.8f, 0.9f, 0.0f, 1.0f, 1.0f, 1.0f, 7.0f, -12.0f, 120.0f, false, false},
    {"full mod, freeze", 0.6f, 0.7f, 1.0f, 0.3f, 0.7f, 0.0f, 12.0f, 19.0f, 25.0f, true, false},
    {"values change halfway", 0.45f, 0.8f, 0.5f, 0.8f, 0.2f, 0.3f, 5.0f, 0.0f, 0.0f, false, true},
};

EngineValues valuesFor(const Setting& s)
{
    EngineValues v;
    v.time = s.time;
    v.decayMs = decayMsFor(s.time);
    v.tone = s.tone;
    v.toneHz = 20.0f * std::pow(1000.0f, s.tone); // 20 Hz .. 20 kHz, clamped by the filters
    v.mod = s.mod;
    v.param1 = s.param1;
    v.p1Plain = -12.0f + 24.0f * s.param1; // EQ dB
    v.p1Semitones = s.semitones1;
    v.p1ShiftHz = s.shiftHz;
    v.param2 = s.param2;
    v.p2Plain = 20.0f + 480.0f * s.param2; // input filter Hz
    v.p2Semitones = s.semitones2;
    v.diffuse = s.diffuse;
    return v;
}

EngineValues changedValues(EngineValues v)
{
    v.mod = 1.0f - v.mod;
    v.time = 0.9f * v.time;
    v.decayMs = decayMsFor(v.time);
    v.param1 = 1.0f - v.param1;
    v.p1Plain = -v.p1Plain;
    v.param2 = 1.0f - v.param2;
    v.p2Plain = 20.0f + 480.0f * v.param2;
    v.toneHz = 0.5f * v.toneHz;
    v.tone = 0.8f * v.tone;
    v.p1Semitones = -v.p1Semitones;
    v.p2Semitones = 3.0f;
    v.p1ShiftHz = 11.0f;
    return v;
}

std::vector<float> noiseBurst(size_t length, float amplitude)
{
    std::vector<float> x(length);
    uint32_t seed = 12345u;
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

/** Renders input through the network for two seconds in blocks of `block`, with the setting's freeze and
    halfway update (changedValues unless `halfway` gives other values). Left gets the input, right the
    input inverted and one sample later, so the channels differ. */
StereoSignal renderSetting(ReverbNetwork& net, const Setting& s, const std::vector<float>& input, double fs,
                           int block, const EngineValues* halfway = nullptr)
{
    const auto length = static_cast<size_t>(2.0 * fs);
    const auto freezeOn = static_cast<size_t>(0.5 * fs), freezeOff = static_cast<size_t>(1.2 * fs);
    const auto change = static_cast<size_t>(1.0 * fs);
    StereoSignal out;
    out.left.assign(length, 0.0f);
    out.right.assign(length, 0.0f);
    for (size_t n = 0; n < input.size() && n < length; ++n)
    {
        out.left[n] = input[n];
        if (n + 1 < length)
            out.right[n + 1] = -0.7f * input[n];
    }
    for (size_t start = 0; start < length;)
    {
        size_t end = std::min(length, start + static_cast<size_t>(block));
        for (const size_t event : {freezeOn, freezeOff, change})
            if (event > start && event < end)
                end = event;
        if (s.freezeInMiddle && start == freezeOn)
            net.setFreeze(true);
        if (s.freezeInMiddle && start == freezeOff)
            net.setFreeze(false);
        if (s.changeHalfway && start == change)
            net.updateCoefficients(halfway != nullptr ? *halfway : changedValues(valuesFor(s)));
        net.process(out.left.data() + start, out.right.data() + start, static_cast<int>(end - start));
        start = end;
    }
    return out;
}

/** Error energy over signal energy (dB) of both channels; -inf when identical. */
double errorDb(const StereoSignal& optimised, const StereoSignal& reference)
{
    double err = 0.0, sig = 0.0;
    for (size_t n = 0; n < reference.left.size(); ++n)
    {
        const double dl = static_cast<double>(optimised.left[n]) - static_cast<double>(reference.left[n]);
        const double dr = static_cast<double>(optimised.right[n]) - static_cast<double>(reference.right[n]);
        err += dl * dl + dr * dr;
        sig += static_cast<double>(reference.left[n]) * static_cast<double>(reference.left[n]) +
               static_cast<double>(reference.right[n]) * static_cast<double>(reference.right[n]);
    }
    if (err == 0.0)
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(err / std::max(sig, 1e-300));
}

/** Two networks whose oscillators draw the same seeds, as both construct them in the same order. */
template <typename A, typename B> std::pair<std::unique_ptr<A>, std::unique_ptr<B>> seededPair()
{
    ModSeed::setFixed(0x5eed1234);
    auto a = std::make_unique<A>();
    auto b = std::make_unique<B>();
    ModSeed::clear();
    return {std::move(a), std::move(b)};
}

/** Every setting, an impulse and a noise burst at 48 kHz in blocks of 512; the changing setting also at
    44.1 kHz in blocks of 97 and at 96 kHz in blocks longer than the networks' internal pieces. Checks the
    bound and prints the worst error in dB. */
template <typename Optimised, typename Reference> void checkAgainstReference(const char* name)
{
    double worst = -std::numeric_limits<double>::infinity();
    struct Input
    {
        const char* label;
        std::vector<float> samples;
    };
    const Input inputs[] = {{"impulse", impulse(1.0f)}, {"noise burst", noiseBurst(4800, 0.5f)}};
    struct Run
    {
        double fs;
        int block;
    };
    const Run runs[] = {{48000.0, 512}, {44100.0, 97}, {96000.0, 5000}};

    for (const auto& run : runs)
        for (const auto& setting : kSettings)
        {
            if (run.fs != 48000.0 && setting.changeHalfway == false)
                continue;
            for (const auto& input : inputs)
            {
                auto [optimised, reference] = seededPair<Optimised, Reference>();

                const EngineValues values = valuesFor(setting);
                optimised->prepare(run.fs);
                reference->prepare(run.fs);
                optimised->updateCoefficients(values);
                reference->updateCoefficients(values);

                const auto a = renderSetting(*optimised, setting, input.samples, run.fs, run.block);
                const auto b = renderSetting(*reference, setting, input.samples, run.fs, run.block);
                ASSERT_GT(energy(b.left, 0, b.left.size()) + energy(b.right, 0, b.right.size()), 1e-6)
                    << name << ": the reference render is silent";
                ASSERT_TRUE(allFinite(a)) << name;
                const double db = errorDb(a, b);
                EXPECT_LE(db, kBoundDb)
                    << name << ", " << setting.label << ", " << input.label << ", " << run.fs << " Hz";
                worst = std::max(worst, db);
            }
        }
    std::printf("[ reference ] %s: worst error %.1f dB\n", name, worst);
}

TEST(ReferencePath, SpringyMatchesReference)
{
    checkAgainstReference<SpringyNetwork, reference::SpringyNetwork>("Springy");
}

TEST(ReferencePath, GlassMatchesReference)
{
    checkAgainstReference<GlassNetwork, reference::GlassNetwork>("Glass");
}

TEST(ReferencePath, FlowMatchesReference)
{
    checkAgainstReference<FlowNetwork, reference::FlowNetwork>("Flow");
}

TEST(ReferencePath, ShimmerMatchesReference)
{
    checkAgainstReference<ShimmerNetwork, reference::ShimmerNetwork>("Shimmer");
}

TEST(ReferencePath, BodeMatchesReference)
{
    checkAgainstReference<BodeNetwork, reference::BodeNetwork>("Bode");
}

// A shift that differs by one hertz must show far above the bound, or the check would pass anything.
TEST(ReferencePath, ErrorMeasureSeesAChangedShift)
{
    ModSeed::setFixed(7);
    BodeNetwork a;
    reference::BodeNetwork b;
    ModSeed::clear();
    Setting s = kSettings[3];
    a.prepare(48000.0);
    b.prepare(48000.0);
    a.updateCoefficients(valuesFor(s));
    s.shiftHz += 1.0f;
    b.updateCoefficients(valuesFor(s));
    const auto ra = renderSetting(a, kSettings[3], impulse(1.0f), 48000.0, 512);
    const auto rb = renderSetting(b, kSettings[3], impulse(1.0f), 48000.0, 512);
    EXPECT_GT(errorDb(ra, rb), -40.0);
}

TEST(ReferencePath, RoomMatchesReference)
{
    checkAgainstReference<RoomNetwork, reference::RoomNetwork>("Room");
}

TEST(ReferencePath, RoomBMatchesReference)
{
    checkAgainstReference<RoomBNetwork, reference::RoomBNetwork>("Room B");
}

TEST(ReferencePath, Plate1MatchesReference)
{
    checkAgainstReference<Plate1Network, reference::Plate1Network>("Plate 1");
}

TEST(ReferencePath, Plate2MatchesReference)
{
    checkAgainstReference<Plate2Network, reference::Plate2Network>("Plate 2");
}

/** One value at a time changed halfway, in blocks that end between chunks: whatever a network still has
    waiting from before the change must run as it would have then. */
template <typename Optimised, typename Reference> void checkEachChangeOnItsOwn(const char* name)
{
    Setting setting = kSettings[1]; // Mod 0: the still lines, which the Mod change then sets moving
    setting.changeHalfway = true;
    struct Change
    {
        const char* label;
        void (*apply)(EngineValues&);
    };
    const Change changes[] = {
        {"time", [](EngineValues& v) { v.time *= 0.9f; }},
        {"tone", [](EngineValues& v) { v.toneHz *= 0.5f; }},
        {"mod", [](EngineValues& v) { v.mod = 0.5f; }},
        {"param 1", [](EngineValues& v) { v.param1 = 0.9f, v.p1Plain = 9.6f; }},
        {"param 2", [](EngineValues& v) { v.param2 = 0.9f, v.p2Plain = 452.0f; }},
    };
    const auto input = noiseBurst(2 * 44100, 0.5f); // still sounding at the change, for the input filter
    for (const auto& change : changes)
    {
        auto [optimised, reference] = seededPair<Optimised, Reference>();
        const EngineValues values = valuesFor(setting);
        EngineValues changed = values;
        change.apply(changed);
        optimised->prepare(44100.0);
        reference->prepare(44100.0);
        optimised->updateCoefficients(values);
        reference->updateCoefficients(values);
        const auto a = renderSetting(*optimised, setting, input, 44100.0, 97, &changed);
        const auto b = renderSetting(*reference, setting, input, 44100.0, 97, &changed);
        EXPECT_LE(errorDb(a, b), kBoundDb) << name << ", " << change.label << " changed on its own";
    }
}

TEST(ReferencePath, HallAndFormantFollowEachChangeOnItsOwn)
{
    checkEachChangeOnItsOwn<HallNetwork, reference::HallNetwork>("Hall");
    checkEachChangeOnItsOwn<FormantNetwork, reference::FormantNetwork>("Formant");
}

TEST(ReferencePath, HallMatchesReference)
{
    checkAgainstReference<HallNetwork, reference::HallNetwork>("Hall");
}

TEST(ReferencePath, FormantMatchesReference)
{
    checkAgainstReference<FormantNetwork, reference::FormantNetwork>("Formant");
}

// The measure itself must see a change of the sound: one tone step of Room is far above the bound.
TEST(ReferencePath, ErrorMeasureSeesAChangedSetting)
{
    ModSeed::setFixed(7);
    RoomNetwork a;
    reference::RoomNetwork b;
    ModSeed::clear();
    Setting s = kSettings[0];
    a.prepare(48000.0);
    b.prepare(48000.0);
    a.updateCoefficients(valuesFor(s));
    s.tone = 0.99f;
    b.updateCoefficients(valuesFor(s));
    const auto ra = renderSetting(a, kSettings[0], impulse(1.0f), 48000.0, 512);
    const auto rb = renderSetting(b, kSettings[0], impulse(1.0f), 48000.0, 512);
    EXPECT_GT(errorDb(ra, rb), -40.0);
}

/** The Hall's ring holds a block's last chunk of work over to the next block: a reset or a preparation in
    between must leave the filters, lines and line random as the plain path leaves them. Renders with a
    reset at 0.6 s and a new preparation (and coefficient update) at 1.3 s, both sides alike. */
template <typename Optimised, typename Reference> void checkResetAndPreparation(const char* name)
{
    struct Run
    {
        double fs;
        int block;
    };
    const Run runs[] = {{48000.0, 512}, {44100.0, 97}};
    const Setting* const settings[] = {&kSettings[1], &kSettings[4]}; // still lines; full Mod and freeze
    for (const auto& run : runs)
        for (const Setting* setting : settings)
        {
            auto [optimised, reference] = seededPair<Optimised, Reference>();
            const EngineValues values = valuesFor(*setting);
            const auto length = static_cast<size_t>(2.0 * run.fs);
            const auto resetAt = static_cast<size_t>(0.6 * run.fs);
            const auto prepareAt = static_cast<size_t>(1.3 * run.fs);
            StereoSignal out[2];
            ReverbNetwork* const nets[2] = {optimised.get(), reference.get()};
            const auto input = noiseBurst(length, 0.3f);
            for (int k = 0; k < 2; ++k)
            {
                ReverbNetwork& net = *nets[k];
                net.prepare(run.fs);
                net.updateCoefficients(values);
                out[k].left = input;
                out[k].right.assign(length, 0.0f);
                for (size_t n = 0; n + 1 < length; ++n)
                    out[k].right[n + 1] = -0.7f * input[n];
                for (size_t start = 0; start < length;)
                {
                    size_t end = std::min(length, start + static_cast<size_t>(run.block));
                    for (const size_t event : {resetAt, prepareAt})
                        if (event > start && event < end)
                            end = event;
                    if (start == resetAt)
                        net.reset();
                    if (start == prepareAt)
                    {
                        net.prepare(run.fs);
                        net.updateCoefficients(values);
                    }
                    net.process(out[k].left.data() + start, out[k].right.data() + start,
                                static_cast<int>(end - start));
                    start = end;
                }
            }
            EXPECT_LE(errorDb(out[0], out[1]), kBoundDb)
                << name << ", " << setting->label << ", " << run.fs << " Hz, blocks of " << run.block;
        }
}

TEST(ReferencePath, HallKeepsItsStateAcrossResetAndPreparation)
{
    checkResetAndPreparation<HallNetwork, reference::HallNetwork>("Hall");
}

TEST(ReferencePath, FormantKeepsItsStateAcrossResetAndPreparation)
{
    checkResetAndPreparation<FormantNetwork, reference::FormantNetwork>("Formant");
}

/** Networks prepared while this lives take the baseline build. */
struct BaselineBuild
{
    BaselineBuild() { cpu::allowAvx512(false); }
    ~BaselineBuild() { cpu::allowAvx512(true); }
    BaselineBuild(const BaselineBuild&) = delete;
    BaselineBuild& operator=(const BaselineBuild&) = delete;
};

bool sameBits(const StereoSignal& a, const StereoSignal& b)
{
    return a.left.size() == b.left.size() && a.right.size() == b.right.size() &&
           std::memcmp(a.left.data(), b.left.data(), a.left.size() * sizeof(float)) == 0 &&
           std::memcmp(a.right.data(), b.right.data(), a.right.size() * sizeof(float)) == 0;
}

/** The AVX-512 build of a network against its baseline build, to the bit: every setting, both inputs,
    in blocks of 512, 97, 1 and longer than the networks' pieces. On a processor with the extension the
    reference renders above run the AVX-512 build; this keeps the baseline checked there as well. */
template <typename Network> void checkAvx512BuildMatchesBaseline(const char* name)
{
    if (!cpu::hasAvx512())
        GTEST_SKIP() << "no AVX-512 on this processor: only the baseline build runs";
    const std::vector<float> inputs[] = {impulse(1.0f), noiseBurst(4800, 0.5f)};
    struct Run
    {
        double fs;
        int block;
    };
    const Run runs[] = {{48000.0, 512}, {44100.0, 97}, {22050.0, 1}, {96000.0, 5000}};
    for (const auto& run : runs)
        for (const auto& setting : kSettings)
        {
            // Single-sample blocks cost seconds per render: the setting that changes everything is enough.
            if (run.block == 1 && !setting.changeHalfway)
                continue;
            for (const auto& input : inputs)
            {
                auto [wide, baseline] = seededPair<Network, Network>();
                wide->prepare(run.fs);
                {
                    const BaselineBuild onlyBaseline;
                    baseline->prepare(run.fs);
                }
                const EngineValues values = valuesFor(setting);
                wide->updateCoefficients(values);
                baseline->updateCoefficients(values);
                EXPECT_TRUE(sameBits(renderSetting(*wide, setting, input, run.fs, run.block),
                                     renderSetting(*baseline, setting, input, run.fs, run.block)))
                    << name << ", " << setting.label << ", " << run.fs << " Hz, blocks of " << run.block;
            }
        }
}

TEST(Avx512Build, ShimmerMatchesTheBaselineToTheBit)
{
    checkAvx512BuildMatchesBaseline<ShimmerNetwork>("Shimmer");
}

TEST(Avx512Build, HallMatchesTheBaselineToTheBit)
{
    checkAvx512BuildMatchesBaseline<HallNetwork>("Hall");
}

TEST(Avx512Build, FormantMatchesTheBaselineToTheBit)
{
    checkAvx512BuildMatchesBaseline<FormantNetwork>("Formant");
}

} // namespace
} // namespace tessmark
