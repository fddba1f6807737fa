#pragma once

#include "dsp/Biquad.h"
#include "dsp/FastMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/HeldTap.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/HallNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <cmath>
#include <vector>

namespace tessmark
{

/** A ring of four branches (two modulated allpasses, a saturating band-pass, a modulated line), each fed
    the diffused mono input plus the previous branch scaled by the loop gain; the fourth feeds the first on
    the next sample. The loop gain is handed in per block, so a second instance can run the same ring with
    a gain of its own.

    The schedule. Every line is longer than three chunks (128 samples), so a chunk's line reads all come
    before the writes still to come: the branches wait on each other only through their filters' states,
    and a chunk can be read and output as soon as it comes in while the rest of the ring lags behind. Each
    block runs chunk by chunk; at chunk k (k-1 and k-2 came in before, possibly in the last block):

        per chunk k                                           lanes: the four branches of one vector
        1  bandAndInput, one loop of steps t, side by side:
             band-pass of k-2 (lp1 at t, lp2 at t-2)          4 lanes, exact tanh, the chains
             input high-pass of k-1 (+ the feeder's for k)    2 lanes of one vector
             (the five tanh of a step side by side, the steady 40 Hz chains on the short path unless
             their own lanes need expm1's reduction; the three recursions take tanh(a) / a itself, with
             no sign or select between its divisions, and below 0.52 the reduction is one subtraction
             of ln 2: libraryTanhChains)
             line random steps for k (4 per sample)           rides: a short chain
           then the diffuser of k-1, the line writes of k-2   runs
        2  line reads of k, `ahead` = k-1's count             4 lines per vector (gliding), or
                                                              4 samples per vector (at rest)
        3  allpasses of k-1: one loop of per-sample inputs,
           targets and glides, then each stage's reads and
           writes 4 samples per vector and memory             modread::read4
        4  the feeder writes k's input; its tanh              over the chunk, 4 at a time
        5  output of k from its reads over its input          both EQs as one vector

    So a chunk passes  reads+output (k) -> input stage (k+1) -> allpasses (k+1) -> band-pass and line
    writes (k+2). The last two chunks of a block wait for the next; anything that would change how they run
    (a coefficient, the freeze, the loop gain, a reset) first runs them out. A modulated delay moves by far
    less than a sample per sample, so its reads go four samples per memory once its glides are known; the
    allpasses' random-hold targets change only when their oscillators draw, and the line random's steps,
    a chain of their own, ride in the band-pass loop at every Mod.
    The tanh stay the library's, to the bit: the lines' input quantiser turns any change of the last bit
    into a full grid step. The library's float tanh differs from the correctly rounded one in about a third
    of its values, so even that one, in the high filters' recursion alone, drifts this ring -81 dB from
    the plain path (Formant's -71 dB), and an accurate rational about -77 dB.
    Per sample: four fixed allpasses, eight interpolated allpasses, nine saturating one-poles (seventeen
    tanh), four glide delays, two biquads and six oscillator steps. */
class HallNetwork final : public ReverbNetwork
{
public:
    HallNetwork() { HallPreparation::construct(*this); }

    void prepare(double sampleRate) override;
    void reset() override;
    /** Tone, EQ, modulation and input filter from the engine values; the loop gain becomes the
        normalised Time. */
    void updateCoefficients(const EngineValues& values) override;
    /** The ring at the loop gain stored by the last coefficient update. */
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override;

    /** A saturating filter of whoever feeds the ring, stepped in a free lane of the ring's input filter
        (beside the input stage of the chunk before), so that its recursion waits beside the ring's instead
        of on its own. The feeder is handed each chunk as the lane filters it, and writes the ring's input
        there. */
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
    /** The ring at an explicit loop gain (0 = single pass, 1 = no decay). With a feeder, the input is
        written chunk by chunk as the feeder is handed its samples. */
    void processWithLoopGain(float* left, float* right, int n, float loopGain, Feeder* feeder = nullptr);

    /** Only the branch low-passes, the two random-hold rates and the modulation depth: the input gain,
        input filter and EQs keep whatever they have (as prepared when no update ever ran). */
    void setToneAndModulation(float toneHz, float modNormalised);

    float getStoredLoopGain() const noexcept { return storedLoopGain; }

private:
    friend struct HallPreparation;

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

        void prepare(int capacitySamples, double fs)
        {
            HallPreparation::prepareBranchAllpass(*this, capacitySamples, fs);
        }
        void clear() { HallPreparation::clearBranchAllpass(*this); }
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
        /** The held form (a frozen tail): the glide waits and the read takes the whole sample nearest it. */
        float processHeld(float x, float c)
        {
            const float d = std::nearbyint(glide.current);
            const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
            const int m = static_cast<int>(p);
            const float r = buffer[static_cast<size_t>(m >= capacity ? m - capacity : m)];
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
    /** Samples per chunk: every line is longer than three, so a chunk's line reads all precede the writes
        still to come. Longer chunks spend less on each chunk's start and end, up to where their arrays
        crowd the cache: 128 measured best. */
    static constexpr int kChunk = 128;
    /** A chunk's input stage: the sum of both channels and its tanh, the freeze amount, and the input
        through the high-pass and the diffuser. */
    struct RingInput
    {
        alignas(16) float sum[kChunk], sat[kChunk], frz[kChunk], in[kChunk];
    };
    /** The sum of both channels and its tanh over a chunk, four at a time. */
    static void saturateInput(const float* l, const float* r, int count, RingInput& input);
    /** Sample s of the input stage (its tanh already taken): one freeze step and the high-pass. */
    void ringInputStep(int s, RingInput& input);
    /** The same given the sample's filter output: one freeze step and the high-pass. */
    void ringInputFinish(int s, float lowPassed, RingInput& input);
    /** The diffuser over a chunk's high-passed input. */
    void diffuseInput(int count, RingInput& input);
    /** The input stage over a chunk on its own. */
    void ringInput(const float* l, const float* r, int count, RingInput& input);
    /** What one sample's branches share, given its diffused input and freeze amount: the two random-hold
        oscillators' steps and the loop gain. */
    SampleStart ringStart(float in, float frz, float loopGain);
    /** Branch i's line: one smoothed-random step; returns the line's delay target. */
    float nextLineTarget(size_t i);
    /** nextLineTarget for every branch and sample of a chunk, given the random's steps in target (taken
        by bandAndInput). Without modulation the targets are the lines' own delays and target is only
        written. */
    void lineTargets(float (*target)[HallConstants::kBranches], int count);
    /** The same, then one glide step towards the target; returns the delay. */
    float nextLineDelay(size_t i);
    /** Branch i's two modulated allpasses, fed the previous branch's output and the input. */
    float branchAllpasses(size_t i, float previous, const SampleStart& start);
    /** Whether a chunk's line reads, `ahead` writes past the lines' write positions, all precede the
        writes of those and of the chunk itself. */
    bool chunkFits(int count, int ahead) const;

    /** A chunk on its way through the ring: read and output as it came, then its input stage, its
        allpasses, and last its band-pass and line writes. */
    struct Chunk
    {
        alignas(16) float o[kChunk][HallConstants::kBranches];  // line reads
        alignas(16) float y2[kChunk][HallConstants::kBranches]; // allpass outputs
        RingInput input;
        int count = 0; // 0: no chunk
    };
    /** The lines' reads of count samples, `ahead` writes on, their targets made from the random's steps in
        target. */
    void readLines(int count, int ahead, float (*target)[HallConstants::kBranches],
                   float (*o)[HallConstants::kBranches]);
    /** A chunk's allpasses, its input stage done. */
    void allpasses(Chunk& chunk, float loopGain);
    /** A chunk's output from its reads, through the EQs. */
    void output(float* l, float* r, const Chunk& chunk);
    /** The band-pass of the chunk awaiting it and the input stage of the chunk awaiting that, side by
        side, with feedCount feeder samples from feedFrom and randomSteps samples' line random steps riding
        along (their values into random, four per sample, unless it is null); then the diffuser and the
        line writes. */
    void bandAndInput(SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, int randomSteps, float* random,
                      Feeder* feeder, int feedFrom, int feedCount);
    /** One chunk of a block through the pipeline, the chunk's reads and output first. */
    void step(float* l, float* r, int count, float loopGain, SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2,
              Feeder* feeder, int feedFrom);
    /** The chunks that wait, run out with these lanes and loop gain. */
    void finishChunks(SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, float loopGain);
    /** The same on its own, before anything changes how they would run. */
    void finishChunks();
    /** Whether a tone or modulation change would change how waiting chunks run. */
    bool changesToneOrModulation(float toneHz, float modNormalised) const;
    /** The feeder's count samples from `from` stepped on their own (beside a ring that goes sample by
        sample), then handed to the feeder. */
    static void feedAlone(Feeder& feeder, int from, int count);
    /** One stage of the branch filters (lp1 or lp2), branch by branch: the owners of its four lanes. */
    std::array<SatOnePole*, HallConstants::kBranches> stageFilters(SatOnePole Branch::*stage);
    /** What a held chunk's band-pass leaves for the next chunk's loop when not flushed: the high filters'
        last output before its tanh (mid) and the low filters' inputs from lowFrom (-2 or -1; 0: none) to
        -1, counted back from the next chunk's first sample. */
    struct HeldBandTail
    {
        alignas(16) float h1[HallConstants::kBranches]{};
        alignas(16) float u2[2][HallConstants::kBranches]{};
        bool mid = false;
        int lowFrom = 0;
    };
    /** The held ring of a frozen tail (FreezeHold.h) over samples from..to-1 of the block, nothing waiting:
        unit gain, no band-pass or saturation, still allpasses and lines read at whole samples. */
    void processHeld(float* left, float* right, int from, int to, Feeder* feeder);
    /** processHeld built once more for AVX-512. */
    void processHeldAvx512(float* left, float* right, int from, int to, Feeder* feeder);
    /** The held ring over a chunk on the delays' taps (allpasses and line of each branch in turn). */
    void heldRing(std::array<HeldTap, 3 * HallConstants::kBranches>& taps, Chunk& held, int count,
                  const RingInput& input);
    /** The band-pass of a held chunk (lp1 then lp2 on the allpass outputs), outside the ring, and beside
        it the input high-pass of the next chunk (its sums and tanh taken), up to its diffuser, and a
        feeder's filter for feedCount samples from feedFrom. */
    void followHeld(Chunk& held, int count, SatOnePoleLanes4& lp1, SatOnePoleLanes4& lp2, RingInput& next,
                    int nextCount, Feeder* feeder, int feedFrom, int feedCount, HeldBandTail& tail,
                    bool flush);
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

    // The pipeline's three chunks, by index (a copy of the network keeps to its own): the one coming in,
    // the one awaiting its input stage and allpasses, and the one awaiting its band-pass and line writes;
    // and the loop gain of the block they came in.
    std::array<Chunk, 3> chunks;
    size_t incoming = 0, awaitingInput = 1, awaitingBand = 2;
    float waitingLoopGain = 0.0f;
};

} // namespace tessmark
