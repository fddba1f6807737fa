#pragma once

#include "engine/networks/FlowNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>

namespace tessmark
{

/** Flow (Type 6), two stages in series: a smear of 25 double-allpass stages on the left input, blended into
    both channels by Param 1, then a stereo pair of randomly modulated feedback lines with saturating
    filters and a four-stage allpass chain each.

    Per sample: 50 allpasses (smear), one random-hold oscillator step, two interpolated line reads, four tanh
    and four saturating one-poles, eight allpasses (tank). The one-poles and the tanh before them are the
    rational ones with the one-division step: with the library's, their chain was most of the tank's cost,
    and the modulated lines carry any last-bit change in the loop to about -91 dB of the output, a tanh
    exact to the last bit included, so the rational (-90.1 dB at worst) changes no more than rounding
    already does. */

class FlowNetwork final : public ReverbNetwork, protected FlowState
{
public:
    static constexpr int kSmearStages = FlowConstants::smearStages;

    using FlowState::smearTable;

    void prepare(double newRate) override { prepareState(newRate); }
    void reset() override { resetState(); }
    void updateCoefficients(const EngineValues& v) override { updateState(v); }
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

    std::array<float, kMaxNetworkBlock> smearBuffer{}; // the smeared left channel of a block
};

} // namespace tessmark
