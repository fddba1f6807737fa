#pragma once

#include "dsp/Biquad.h"
#include "dsp/FastMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <vector>

namespace tessmark
{

/** The Hall's constants: diffuser, ring branches (ms) and modulation. */
struct HallConstants
{
    static constexpr int kBranches = 4;
    static constexpr std::array<double, 4> inputAllpassMs{3.39, 4.85, 7.22, 9.74};
    static constexpr float inputAllpassGain = 0.5f;
    static constexpr std::array<double, kBranches> ap1Ms{27.2, 31.37, 34.39, 27.7};
    static constexpr std::array<double, kBranches> ap2Ms{38.07, 29.2, 43.07, 30.04};
    static constexpr std::array<float, kBranches> lineMs{73.02f, 64.02f, 86.43f, 96.63f};
    static constexpr double branchAllpassCapacityMs = 102.0;
    static constexpr double lineCapacityMs = 100.0;
    static constexpr double glideSeconds = 0.1;
    static constexpr float branchAllpassGain = 0.618f;
    static constexpr double bandLowHz = 40.0; // lp2, subtracted from lp1: a saturating band-pass
    static constexpr double preparedToneHz = 14000.0;
    static constexpr double preparedInputFilterHz = 20.0;
    static constexpr float lineModMs = 0.45f;
    static constexpr double eqHz = 1500.0;
    static constexpr double eqQ = 0.618;
    static constexpr float initialInputGain = 0.5f; // until the first coefficient update
    static constexpr float runningInputGain = 0.25f;
    static constexpr float initialModDepth = 0.5f;
    static constexpr double smoothRandomHz = 1.0;
    // Output taps: L = 0.6 o0 + 0.3 o1 + o2, R = 0.6 o3 + 0.3 o0 + o2.
    static constexpr float tapMain = 0.6f;
    static constexpr float tapSide = 0.3f;
};

/** A ring of four branches (two modulated allpasses, a saturating band-pass, a modulated line), each fed
    the diffused mono input plus the previous branch scaled by the loop gain; the fourth feeds the first on
    the next sample. The loop gain is handed in per block, so a second instance can run the same ring with
    a gain of its own.

    Every line is at least 64 ms long, so a chunk's line reads all come before its writes: the branches
    then wait on each other only through their filters' states, and the tanh of the filters' inputs run
    over the whole chunk, outside the recursions. For the same reason the band-pass of a block's last
    chunk, which only feeds the lines, can wait for the next block and step beside its first input stage.
    The tanh stay the library's: the lines' input quantiser turns any change of the last bit into a full
    grid step, so even an accurate rational drifts this ring about -77 dB away from the plain path.
    Per sample: four fixed allpasses, eight interpolated allpasses, nine saturating one-poles (seventeen
    tanh), four glide delays, two biquads and six oscillator steps. */
class HallNetwork final : public ReverbNetwork
{
public:
    HallNetwork();

    void prepare(double sampleRate) override;
    void reset() override;
    /** Tone, EQ, modulation and input filter from the engine values; the loop gain becomes the
        normalised Time. */
    void updateCoefficients(const EngineValues& values) override;
    /** The ring at the loop gain stored by the last coefficient update. */
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    /** A saturating filter of whoever feeds the ring, stepped in a free lane of the ring's input filter
        (beside the ring's first input stage, then two chunks ahead of the ring), so that its recursion
        waits beside the ring's instead of on its own. The feeder writes the ring's input of its first
        chunk before the ring runs and is handed the rest as the lane filters it. */
    class Feeder
    {
    public:
        virtual ~Feeder() = default;
        /** The lane's filter, its input (already through its tanh) and its output, by sample of the block. */
        SatOnePole* filter = nullptr;
        const float* saturated = nullptr;
        float* filtered = nullptr;
        /** Samples from..to-1 are filtered: the feeder writes the ring's input there. */
        virtual void filteredUpTo(int from, int to) = 0;
    };
    /** Samples of a block the feeder itself feeds before the ring runs: one chunk. The next chunk's steps
        beside the ring's first input stage. */
    static constexpr int kFeederLead = 64;

    /** The ring at an explicit loop gain (0 = single pass, 1 = no decay). With a feeder, only the first
        min(n, kFeederLead) samples of the input need to be there when this is called. */
    void processWithLoopGain(float* left, float* right, int n, float loopGain, Feeder* feeder = nullptr);

    /** Only the branch low-passes, the two random-hold rates and the modulation depth: the input gain,
        input filter and EQs keep whatever they have (as prepared when no update ever ran). */
    void setToneAndModulation(float toneHz, float modNormalised);

    float getStoredLoopGain() const noexcept { return storedLoopGain; }

private:
    /** processWithLoopGain's work, built once for the baseline and once more for AVX-512. */
    void processBlock(float* left, float* right, int n, float loopGain, Feeder* feeder);
    void processBlockAvx512(float* left, float* right, int n, float loopGain, Feeder* feeder);

    struct BranchAllpass
    {
        std::vector<float> buffer;
        int capacity = 1;
        int writeIndex = 0;
        OnePoleSmoother glide; // delay in samples
        int baseSamples = 0;

        void prepare(int capacitySamples, double fs);
        void clear();
        /** The delay glides to target; interpolated read; w = quantise(-c r + x); returns c w + r. */
        float process(float target, float x, float c)
        {
            glide.target = target;
            const float d = glide.step();
            const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
            const int m = static_cast<int>(p);
            const float f = p - static_cast<float>(m);
            const int m1 = m + 1 >= capacity ? m + 1 - capacity : m + 1; // m is at most capacity
            const int m0 = m >= capacity ? m - capacity : m;
            const float r =
                f * buffer[static_cast<size_t>(m1)] + (1.0f - f) * buffer[static_cast<size_t>(m0)];
            const float w = quantise(-c * r + x);
            buffer[static_cast<size_t>(writeIndex)] = w;
            if (++writeIndex >= capacity)
                writeIndex = 0;
            return c * w + r;
        }
    };

    struct Branch
    {
        BranchAllpass ap1, ap2;
        SatOnePole lp1, lp2;
        GlideDelay line;
    };

    /** What a sample's branches share: the diffused input, the allpasses' wander and the loop gain. */
    struct SampleStart
    {
        float in = 0.0f;
        float g = 0.0f;
        double wanderA = 0.0, wanderB = 0.0;
    };
    /** Samples per chunk: every line is longer, so a chunk's line reads all precede its writes. */
    static constexpr int kChunk = 64;
    /** A chunk's input stage: the tanh of the sum of both channels, the freeze amount, and the input
        through the high-pass and the diffuser. */
    struct RingInput
    {
        alignas(16) float sat[kChunk], frz[kChunk], in[kChunk];
    };
    /** The tanh of the channels' sum over a chunk, four at a time. */
    static void saturateInput(const float* l, const float* r, int count, RingInput& input);
    /** Sample s of the input stage (its tanh already taken): one freeze step and the high-pass. */
    void ringInputStep(const float* l, const float* r, int s, RingInput& input);
    /** The same given the sample's filter output: one freeze step and the high-pass. */
    void ringInputFinish(const float* l, const float* r, int s, float lowPassed, RingInput& input);
    /** The diffuser over a chunk's high-passed input. */
    void diffuseInput(int count, RingInput& input);
    /** The input stage over a chunk on its own. */
    void ringInput(const float* l, const float* r, int count, RingInput& input);
    /** ringInput with the feeder's feedCount samples from feedFrom (at most count) stepping beside it. */
    void ringInputFeeding(const float* l, const float* r, int count, RingInput& input, Feeder& feeder,
                          int feedFrom, int feedCount);
    /** What one sample's branches share, given its diffused input and freeze amount: the two random-hold
        oscillators' steps and the loop gain. */
    SampleStart ringStart(float in, float frz, float loopGain);
    /** Branch i's line: one smoothed-random step; returns the line's delay target. */
    float nextLineTarget(size_t i);
    /** nextLineTarget for every branch and sample of a chunk. Without modulation the targets are the
        lines' own delays and the random is not stepped: the caller takes those steps (see processChunk). */
    void lineTargets(float (*target)[HallConstants::kBranches], int count);
    /** The same, then one glide step towards the target; returns the delay. */
    float nextLineDelay(size_t i);
    /** Branch i's two modulated allpasses, fed the previous branch's output and the input. */
    float branchAllpasses(size_t i, float previous, const SampleStart& start);
    /** Whether the chunk's line reads all precede its writes. */
    bool chunkFits(int count) const;
    /** The ring over a chunk that fits, stage by stage, given the chunk's input stage; the next chunk's
        input stage (nextCount samples, possibly none) steps beside the band-pass recursions, and so do the
        feeder's feedCount samples from feedFrom (at most nextCount) where it can: returns whether they
        did. With holdBand the band-pass and line writes wait in heldBand instead. */
    bool processChunk(float* l, float* r, int count, float loopGain, SatOnePoleLanes4& lp1,
                      SatOnePoleLanes4& lp2, const RingInput& input, const float* nextL, const float* nextR,
                      int nextCount, RingInput& next, Feeder* feeder, int feedFrom, int feedCount,
                      bool holdBand);
    /** A chunk's band-pass, given its allpass outputs y2 and line reads o, then its line writes; the next
        input stage and the feeder step beside it as in processChunk. */
    bool bandPass(int count, const float (*y2)[HallConstants::kBranches],
                  const float (*o)[HallConstants::kBranches], bool stillLines, SatOnePoleLanes4& lp1,
                  SatOnePoleLanes4& lp2, const float* nextL, const float* nextR, int nextCount,
                  RingInput& next, Feeder* feeder, int feedFrom, int feedCount);
    /** bandPass of the held chunk, with the coefficients of its own block. */
    bool heldBandPass(SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, const float* nextL, const float* nextR,
                      int nextCount, RingInput& next, Feeder* feeder, int feedFrom, int feedCount);
    /** The feeder's count samples from `from`, stepped alone unless they rode beside the ring (fed), then
        handed to the feeder. */
    static void handOver(Feeder& feeder, int from, int count, bool fed);
    /** heldBandPass on its own, before anything else touches the filters, lines or line random. */
    void finishHeldBand();
    /** One stage of the branch filters (lp1 or lp2), branch by branch: the owners of its four lanes. */
    std::array<SatOnePole*, HallConstants::kBranches> stageFilters(SatOnePole Branch::*stage);
    /** The ring sample by sample, branch after branch, given the chunk's input stage. */
    void processSamples(float* l, float* r, int count, float loopGain, SatOnePoleLanes4& lp1,
                        SatOnePoleLanes4& lp2, const RingInput& input);

    double rate = 48000.0;
    OnePoleSmoother freeze;
    float inputGain = HallConstants::initialInputGain;
    SatOnePole inputFilter;
    std::array<FixedAllpass, 4> inputAllpasses;
    std::array<Branch, HallConstants::kBranches> branches;
    float previousOutput = 0.0f;
    KX_QuadratureOsc oscA, oscB, oscC;
    float modDepth = HallConstants::initialModDepth;
    Biquad eqL, eqR;
    float storedLoopGain = 0.5f;
    bool avx512 = false; // take the AVX-512 build: decided at preparation

    /** The last chunk of the last block, through its allpasses, whose band-pass has not run yet. */
    struct HeldBand
    {
        alignas(16) float y2[kChunk][HallConstants::kBranches];
        alignas(16) float o[kChunk][HallConstants::kBranches];
        float g1[4], g2[4]; // the band-pass coefficients of its block
        int count = 0;
        bool stillLines = false;
    };
    HeldBand heldBand;
};

} // namespace tessmark
