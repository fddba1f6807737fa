#pragma once

#include "dsp/AllpassChain4.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Flow's constants: the smear (start times of its two prime tables, memory and gain of its allpasses) and
    the tank (line time and capacity, oscillator rate, prepared Tone limit, allpass chain). */
struct FlowConstants
{
    static constexpr int smearStages = 25;
    static constexpr double smearStartMsA = 5.0;
    static constexpr double smearStartMsB = 6.0;
    static constexpr double smearMemoryMs = 10.0;
    static constexpr float smearGain = 0.618f;
    static constexpr double lineMs = 105.0;
    static constexpr double lineCapacityMs = 150.0;
    static constexpr double lfoHz = 10.0;
    static constexpr double preparedToneHz = 4700.0;
    static constexpr float inputGain = 0.708f;
    static constexpr std::array<double, 4> chainMs = {15.0, 24.0, 33.0, 41.0};
    static constexpr std::array<float, 4> chainGains = {0.8f, 0.75f, 0.72f, 0.65f};
};

/** Flow (Type 6), two stages in series: a smear of 25 double-allpass stages on the left input, blended into
    both channels by Param 1, then a stereo pair of randomly modulated feedback lines with saturating
    filters and a four-stage allpass chain each.

    Per sample: 50 allpasses (smear), one random-hold oscillator step, two interpolated line reads, four tanh
    and four saturating one-poles, eight allpasses (tank). The one-poles and the tanh before them are the
    rational ones with the one-division step: with the library's, their chain was most of the tank's cost,
    and the modulated lines carry any last-bit change in the loop to about -91 dB of the output, a tanh
    exact to the last bit included, so the rational (-90.1 dB at worst) changes no more than rounding
    already does. */

class FlowNetwork final : public ReverbNetwork
{
public:
    static constexpr int kSmearStages = FlowConstants::smearStages;

    /** P = the smallest prime above int(ms * rate * 0.001); the table is the next prime above P, then P,
        then the primes below P in descending order (1 where the primes run out at absurdly low rates). */
    static std::array<int, kSmearStages> smearTable(double ms, double rate);

    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    /** Stage 1 over the block, then stage 2 over the block, through local arrays of kMaxNetworkBlock
        samples (longer blocks go in pieces). */
    void process(float* left, float* right, int n) override;
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

    // Read by tests.
    const std::array<int, kSmearStages>& getTableA() const noexcept { return tableA; }
    const std::array<int, kSmearStages>& getTableB() const noexcept { return tableB; }
    float getDecay() const noexcept { return decay; }
    /** Fixes the random generator of the tank oscillator (reproducible tests). */
    void setSeed(int64_t seed) { lfo.setSeed(seed); }

private:
    void processPiece(float* left, float* right, int n);
    void smear(float* left, float* right, int n);
    void tank(float* left, float* right, int n);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no saturation or tone filter, still lines
        read at whole samples. */
    void tankHeld(float* l, float* r, int count);
    /** The held tank over a chunk whose line reads all lie behind its writes. */
    void tankHeldChunk(float* l, float* r, int n);
    /** The held tank sample by sample. */
    void tankHeldSamples(float* l, float* r, int count);

    static constexpr int kTankChunk = 64;
    /** How many samples the input stage runs ahead of the tone filters, so that the input filters of
        sample s + kAhead step beside the tone filters of sample s. */
    static constexpr int kAhead = 2;
    /** The input stage of a chunk's samples and of the kAhead after it: the input's tanh, the freeze amount
        and both channels through their input high-passes. Entry j is sample j of the chunk. */
    struct TankInput
    {
        alignas(16) float satL[kTankChunk + kAhead], satR[kTankChunk + kAhead];
        alignas(16) float frz[kTankChunk + kAhead], inL[kTankChunk + kAhead], inR[kTankChunk + kAhead];
    };
    /** A chunk's line writes, given its outputs and reads. */
    void writeLines(const float* l, const float* r, const float* readL, const float* readR, int count);
    /** Sample s of the input stage (its tanh already taken): one freeze step and both high-passes. */
    void tankInputStep(const float* l, const float* r, int s, TankInput& in);
    /** The input stage of entries from..to-1 on its own. */
    void tankInput(const float* l, const float* r, int from, int to, TankInput& in);
    /** The tank over a chunk whose line reads all precede its writes, stage by stage. Entries 0..ready-1 of
        the input stage are done; the chunk does the rest up to end (the chunk and what the next one needs
        done), kAhead samples ahead of its tone filters so that the four recursions step side by side. */
    void tankChunk(float* l, float* r, int count, int ready, int end, TankInput& in);
    /** The tank sample by sample, in the plain order, given the chunk's input stage. */
    void tankSamples(float* l, float* r, int count, const TankInput& in);

    double rate = 44100.0;
    EngineValues values;

    // Stage 1.
    float blend = 0.5f;
    std::array<int, kSmearStages> tableA{}, tableB{};
    std::array<FixedAllpass, kSmearStages> smearA, smearB;
    std::array<float, kMaxNetworkBlock> smearBuffer{}; // the smeared left channel of a block

    // Stage 2.
    OnePoleSmoother freeze;
    float decay = 0.75f;
    float depth = 1.0f;
    KX_QuadratureOsc lfo;
    GlideDelay lineL, lineR;
    SatOnePole inputFilterL, inputFilterR, toneFilterL, toneFilterR;
    AllpassChain4 chains;
    float previousL = 0.0f, previousR = 0.0f;
};

} // namespace tessmark
