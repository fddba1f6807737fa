#pragma once

#include "dsp/FastMath.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Bode's constants: per line the delay b (s), the period q (s) of its delay modulation and the sign of
    that modulation. */
struct BodeConstants
{
    static constexpr int kLines = 8;
    static constexpr double kDelaySeconds[kLines] = {0.053, 0.059, 0.071, 0.083, 0.089, 0.101, 0.107, 0.113};
    static constexpr double kModPeriodSeconds[kLines] = {1.5, 1.6, 1.8, 2.1, 2.3, 3.3, 5.5, 8.2};
    static constexpr float kModSign[kLines] = {1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    static constexpr float kModMs = 0.16f;
    static constexpr double kLineCapacityMs = 500.0;
    static constexpr double kLineGlideSeconds = 0.001;
    static constexpr double kFreezeSeconds = 0.001;
    static constexpr double kInputFilterHz = 150.0;
    static constexpr float kInputGain = 0.125f;
    static constexpr float kShiftAmount = 0.34f;
    static constexpr float kMixScale = 0.35355339f; // 1 / sqrt(8): keeps the Hadamard mix orthonormal
};

/** Eight-line feedback delay network with a Hadamard mix and a single-sideband frequency shifter in
    every line's feedback path, so each recirculation moves the spectrum by the shift frequency. Per
    sample: one tanh and saturating low-pass, eight glide delays, eight quadrature reads for the delay
    modulation, a size-8 Walsh-Hadamard transform, eight one-pole low-passes and, with a shift, eight
    shifters (a quadrature read and eight allpass stages each). The input's tanh is computed in double
    precision; inside the input filter's recursion, whose coefficient is small, the rational tanh serves. */
class BodeNetwork final : public ReverbNetwork
{
public:
    static constexpr int kLines = BodeConstants::kLines;

    BodeNetwork();

    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    double rate = 44100.0;
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float inputGain = 1.0f;
    float modDepth = 0.1f;
    float toneHz = 16000.0f;
    std::array<GlideDelay, kLines> line;
    std::array<TptOnePole, kLines> lowPass;
    std::array<float, kLines> decay{};
    std::array<KX_QuadratureOsc, kLines> lfo;
    std::array<FrequencyShifter, kLines> shifter;
    std::array<float, kLines> preShift{};  // z: the line's output before its shifter
    std::array<float, kLines> postShift{}; // w: what recirculates
    std::array<float, kLines> mixVector{};

private:
    /** Samples per chunk: far below the shortest line delay at any rate. */
    static constexpr int kChunk = 64;

    void setDecay(float decayMs);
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
