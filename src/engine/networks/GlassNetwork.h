#pragma once

#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** One Glass line: nominal line time and allpass time (rounded up to primes at preparation), the period of
    its random modulation at Mod 0, and its allpass gain. */
struct GlassLineSpec
{
    double lineSeconds;
    double allpassSeconds;
    double lfoPeriod;
    float allpassGain;
};

constexpr std::array<GlassLineSpec, 8> kGlassLines = {{
    {0.056, 0.020346, 1.5, 0.6f},
    {0.063, 0.024421, 1.6, -0.6f},
    {0.073, 0.031604, 1.8, 0.6f},
    {0.081, 0.027333, 2.1, -0.6f},
    {0.089, 0.022904, 2.3, 0.6f},
    {0.094, 0.029291, 3.3, -0.6f},
    {0.049, 0.013458, 5.5, 0.6f},
    {0.044, 0.019123, 8.2, -0.6f},
}};

/** Glass (Type 5): an eight-line feedback delay network. The line inputs are mixed by an 8-point Hadamard
    transform; every line has a randomly modulated prime length, an allpass of prime length, a Tone
    low-pass and a decay gain from Time.

    Per sample: one tanh and a saturating one-pole on the input, eight random-hold oscillator steps, eight
    interpolated line reads, eight allpasses, eight one-pole low-passes, a 24-add Hadamard transform and two
    biquads. The input's tanh is computed in double precision (within a float step of the library's);
    inside the input filter's recursion, whose coefficient is small, the rational tanh serves. */
class GlassNetwork final : public ReverbNetwork
{
public:
    static constexpr int kLines = static_cast<int>(kGlassLines.size());
    static constexpr float kHadamardScale = 0.35355339f; // 1 / sqrt(8)

    /** The smallest prime above round(seconds * rate) (half up); a rounded value of 2 or less gets + 1. */
    static int primeLength(double seconds, double rate);

    GlassNetwork();

    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    // Read by tests.
    int getLineLength(int i) const noexcept { return lineLength[static_cast<size_t>(i)]; }
    int getAllpassLength(int i) const noexcept { return allpassLength[static_cast<size_t>(i)]; }
    float getDecayGain(int i) const noexcept { return decay[static_cast<size_t>(i)]; }
    float getLowPassG(int i) const noexcept { return lowPass[static_cast<size_t>(i)].g; }
    const GlideDelay& getLine(int i) const noexcept { return lines[static_cast<size_t>(i)]; }
    /** Fixes the random generators of the line oscillators (reproducible tests). */
    void setSeed(int64_t seed);

private:
    /** Samples per chunk: far below the shortest line and allpass at any rate. */
    static constexpr int kChunk = 64;

    void setLfoRates(float mod);
    /** Whether every line's delay leaves a chunk of len samples free to read ahead of its writes. */
    bool chunkFits(int len) const;
    /** The plain per-sample loop (while a line's delay glides in after preparation). */
    void processSamples(float* left, float* right, int n);
    /** The same over a chunk: reads and allpasses line by line, the rest sample by sample. */
    void processChunk(float* left, float* right, int n);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no low-pass, still lines read at whole
        samples. */
    void processHeld(float* left, float* right, int n);
    /** The held loop over a chunk whose line reads all lie behind its writes, in processChunk's order. */
    void processHeldChunk(float* left, float* right, int n);
    /** The held loop sample by sample. */
    void processHeldSamples(float* left, float* right, int n);
    /** Line i's delay target from its oscillator's held draw. */
    float lineTarget(size_t i, float depth) const;
    /** One random-hold step per line and sample over n samples, with each line's delay target. */
    void modulationTargets(float (*targetAt)[kLines], int n, float depth);

    double rate = 44100.0;
    EngineValues values;
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float inputGain = 0.5f;
    float modDepth = 0.1f;
    std::array<int, kLines> lineLength{};
    std::array<int, kLines> allpassLength{};
    std::array<GlideDelay, kLines> lines;
    std::array<FixedAllpass, kLines> allpasses;
    std::array<TptOnePole, kLines> lowPass;
    std::array<float, kLines> decay{};
    std::array<KX_QuadratureOsc, kLines> lfo;
    std::array<float, kLines> output{};
    std::array<float, kLines> mixVector{};
    Biquad eqL, eqR;
};

} // namespace tessmark
