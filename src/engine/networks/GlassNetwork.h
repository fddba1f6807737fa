#pragma once

#include "engine/networks/GlassNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Glass (Type 5): an eight-line feedback delay network. The line inputs are mixed by an 8-point Hadamard
    transform; every line has a randomly modulated prime length, an allpass of prime length, a Tone
    low-pass and a decay gain from Time.

    Per sample: one tanh and a saturating one-pole on the input, eight random-hold oscillator steps, eight
    interpolated line reads, eight allpasses, eight one-pole low-passes, a 24-add Hadamard transform and two
    biquads. The input's tanh is computed in double precision (within a float step of the library's);
    inside the input filter's recursion, whose coefficient is small, the rational tanh serves. */
class GlassNetwork final : public ReverbNetwork, protected GlassState
{
public:
    using GlassState::kLines;
    static constexpr float kHadamardScale = 0.35355339f; // 1 / sqrt(8)

    using GlassState::primeLength;

    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& v) override { updateState(v); }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    // Read by tests.
    int getLineLength(int i) const noexcept { return lineLength[static_cast<size_t>(i)]; }
    int getAllpassLength(int i) const noexcept { return allpassLength[static_cast<size_t>(i)]; }
    float getDecayGain(int i) const noexcept { return decay[static_cast<size_t>(i)]; }
    float getLowPassG(int i) const noexcept { return lowPass[static_cast<size_t>(i)].g; }
    const GlideDelay& getLine(int i) const noexcept { return lines[static_cast<size_t>(i)]; }
    using GlassState::setSeed;

private:
    /** Samples per chunk: far below the shortest line and allpass at any rate. */
    static constexpr int kChunk = 64;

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
};

} // namespace tessmark
