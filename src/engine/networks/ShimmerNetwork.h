#pragma once

#include "engine/networks/ReverbNetwork.h"
#include "engine/networks/ShimmerNetworkTables.h"

namespace tessmark
{

/** Stereo loop with four pitch shifters: each recirculation shifts the tail again by Param 1 and
    Param 2 semitones. Per sample: four pitch shifters (two glide reads, two sine steps and a tanh
    each), sixteen allpasses, two glide delays, two saturating low-passes, two biquads, five smoothers
    and up to two powers (one per interval pair). The low-passes run on the rational tanh with the
    one-division step: with the library's they were a third of the cost, and the shifters' moving reads
    carry any last-bit change in the loop to about -91 dB of the output, a tanh exact to the last bit
    included, so the rational (-90.7 dB at worst) changes no more than rounding already does.

    Schedule. The lines are read at least 100 ms behind their writes, so within a chunk of 64 samples the
    loop runs forward from the reads to the writes, one stage after the other across the chunk:

      stage, each across the chunk                   vectorised as
      1  smoothers*, random hold, glide targets,     per sample
         both line reads
      2  vibrato sines**, gates; the pairs' powers   powers 4 samples a vector (exp2Rounded)
      3  tone filters' input tanh                    4 samples (fastTanhN)
      4  shifters 1-4, and beside them the tone      shifters 1 | 2 | 3 | 4 (PitchShifterLanes)
         filters, 2 samples ahead of the shifters    tone L | R | copies (SatOnePoleLanes4)
      5  shifters' output tanh, gates                4 samples, 8 vectors a batch
      6  allpass chains, stage by stage              4 samples (allpasswide)
      7  outputs, high-passes, line writes as runs   high-pass L | R (BiquadLanes2)
      *  a settled smoother is only read   ** at Mod 0 only their phases move

    The tone filters' recursions wait on their own last step; stepping them inside the shifters' loop lets
    the shifters' reads fill those waits. While the lines glide in after preparation (their delays too
    close to the chunk) the plain per-sample loop runs instead, and a held freeze steps sample by sample
    (FreezeHold.h). The running loop has a second build for AVX-512 F and VL (CpuFeatures.h): the same
    operations, so the same bits, with 32 vector registers. */
class ShimmerNetwork final : public ReverbNetwork, public ShimmerState
{
public:
    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    bool avx512 = false; // take the AVX-512 build: decided at preparation

private:
    /** Samples per chunk: far below the line delay at any rate. */
    static constexpr int kChunk = 64;

    /** Whether both lines' delays leave a chunk of len samples free to read ahead of their writes. */
    bool chunkFits(int len) const;
    /** The samples of a block before any held freeze, chunk by chunk. The second build is the same source
        compiled for AVX-512 F and VL (CpuFeatures.h), taken when the network was prepared on such a
        processor. */
    void processRunning(float* left, float* right, int n);
    void processRunningAvx512(float* left, float* right, int n);
    /** The plain per-sample loop (while the lines glide in after preparation). */
    void processSamples(float* left, float* right, int n);
    /** The same over a chunk in three passes. */
    void processChunk(float* left, float* right, int n);
    /** One sample of the held loop of a frozen tail (FreezeHold.h): unit gain, no input, tone filter or
        high-pass, still lines read at whole samples; the shifters are heard but no longer recirculate. */
    void heldStep(float& left, float& right);
    /** What the four shifters take over a chunk: the pairs' intervals and speeds and the gates. */
    struct ShifterControls
    {
        float semis1[kChunk], semis2[kChunk], speed1[kChunk], speed2[kChunk], k1[kChunk], k2[kChunk];
    };
    /** The vibrato, the intervals' powers and the gates over a chunk. */
    void shifterControls(ShifterControls& c, int n);
    /** The four shifters over a chunk into pair1 and pair2 (a's output, then b's at + kChunk), the tone
        filters stepping beside them (toneFilters(from, to), as processUnsaturatedLanes4Beside asks). */
    template <typename ToneFilters>
    void shiftersBeside(const ShifterControls& c, const float* l, const float* rr, float* pair1, float* pair2,
                        int n, ToneFilters&& toneFilters);
    /** heldStep over a chunk whose line reads all lie behind its writes, in processChunk's order. */
    void processHeldChunk(float* left, float* right, int n);
    /** A pair's speeds over a chunk, 1 - 2^(s/12) (0 where s is 0), as setInterval sets them but with the
        power rounded once (exp2Rounded, four at a time); the last interval and speed carry over to the
        next chunk, which skips the power when its interval has not moved. */
    static void pairSpeeds(const float* semitones, float* speed, float& lastSemitones, float& lastSpeed,
                           int n);
    /** One side of a chain over a run, stage by stage (AllpassChain4::processLeftRun or processRightRun),
        each stage four samples at a time (allpasswide::processRun). Requires chain.runFits(n). */
    static void chainRun(AllpassChain4& chain, bool leftSide, float* x, int n);
    /** A shifter's chunk of output through its tanh (the last kept as its lastOutput), then its gate. */
    static void saturateAndGate(PitchShifter& shifter, const float* gate, float* result, int n);
    /** A pair of shifters over a chunk: out gets a's output, out + kChunk b's. */
    static void runShifters(PitchShifter& a, PitchShifter& b, const float* semitones, const float* speed,
                            const float* gate, const float* inA, const float* inB, float* out, int n);

    /** A smoother for a chunk: stepped as ever, or, once settled (its step gives back its value, as every
        later one then does), only read. */
    struct Settled
    {
        OnePoleSmoother& smoother;
        const bool settled;
        explicit Settled(OnePoleSmoother& s) : smoother(s), settled(s.settled()) {}
        float step() const { return settled ? smoother.current : smoother.step(); }
    };

    // The last interval sum of each pair and its speed, so the power runs only when the sum moves.
    float lastSemitones1 = 0.0f, lastSpeed1 = 0.0f;
    float lastSemitones2 = 0.0f, lastSpeed2 = 0.0f;
};

} // namespace tessmark
