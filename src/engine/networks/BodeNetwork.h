#pragma once

#include "engine/networks/BodeNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Eight-line feedback delay network with a Hadamard mix and a single-sideband frequency shifter in
    every line's feedback path, so each recirculation moves the spectrum by the shift frequency. Per
    sample: one tanh and saturating low-pass, eight glide delays, eight quadrature reads for the delay
    modulation, a size-8 Walsh-Hadamard transform, eight one-pole low-passes and, with a shift, eight
    shifters (a quadrature read and eight allpass stages each). The input's tanh is computed in double
    precision; inside the input filter's recursion, whose coefficient is small, the rational tanh serves. */
class BodeNetwork final : public ReverbNetwork, public BodeState
{
public:
    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& values) override { updateState(values); }
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

private:
    /** Samples per chunk: far below the shortest line delay at any rate. */
    static constexpr int kChunk = 64;

    /** Whether every line's delay leaves a chunk of len samples free to read ahead of its writes. */
    bool chunkFits(int len) const;
    /** The plain per-sample loop (while a line's delay glides in after preparation). */
    void processSamples(float* left, float* right, int n);
    /** The same over a chunk: the reads line by line, the rest sample by sample. */
    void processChunk(float* left, float* right, int n);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no low-pass or shift, still lines read at
        whole samples. */
    void processHeld(float* left, float* right, int n);
    /** The held loop over a chunk whose line reads all lie behind its writes, in processChunk's order. */
    void processHeldChunk(float* left, float* right, int n);
    /** The held loop sample by sample. */
    void processHeldSamples(float* left, float* right, int n);
    /** Whether the eight shifters are all shifting or all passing their input on. */
    bool shiftersUniform() const;
#if defined(__SSE2__)
    /** The modulation and reads of lines g..g+3 for the chunk's first count samples, four lines per
        vector, into readAt; false (nothing done) when the four do not share a table size. */
    bool readFourLines(size_t g, int count, float samplesPerMs, const double* sinTable,
                       float (*readAt)[kLines]);
#endif
    /** The input high-pass and gain of one sample, given the sum of both channels, its tanh and the
        sample's freeze amount. */
    float inputStep(float sum, float saturatedSum, float frz)
    {
        return inputGain * (1.0f - frz) * (sum - satOnePoleRationalStep(inputFilter, saturatedSum));
    }
    /** The mix of one sample from what recirculates, and the writes into the lines. */
    void mixAndWrite(float frz, float in, const float* recirculate, const float* read);
    /** Low-passes and shifters of a chunk through the shifters' own steps. */
    void shiftLinesOneByOne(float* left, float* right, int n, const float* saturated,
                            const float (*readAt)[kLines]);
    /** The same with all eight shifters running or all idle (the usual cases), their states held across
        the lines; held, the lines take the held loop's writes (whole-sample reads given, no quantiser). */
    void shiftLinesSideBySide(float* left, float* right, int n, const float* saturated,
                              const float (*readAt)[kLines], bool shifting, bool held);
};

} // namespace tessmark
