#pragma once

#include "dsp/Biquad.h"
#include "dsp/FastMath.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/ModAllpass.h"
#include "dsp/ModulationRuns.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/PlateNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tessmark
{

/** A tank line: read like a glide delay (glide, guard, two-tap interpolation one sample behind the nominal
    delay) but written directly, without quantiser, by the other half of the tank. */
struct PlateTankLine
{
    GlideDelay memory; // buffer, write position and glide
    float lastWritten = 0.0f;

    void prepare(double fs, double capacityMs, float baseMs)
    {
        PlatePreparation::prepareTankLine(*this, fs, capacityMs, baseMs);
    }
    void clear() { PlatePreparation::clearTankLine(*this); }

    /** The read of the sample `ahead` writes from now, for a delay that stays clear of the pass-through
        threshold and of the slots written meanwhile (glidesplit::runFits). */
    float readAhead(float targetSamples, int ahead)
    {
        memory.glide.target = targetSamples;
        const float d = guard(memory.glide.step());
        const int w = memory.writeIndex + ahead;
        return glidesplit::readAt(memory, w > memory.capacity ? w - memory.capacity : w, d);
    }

    /** Whether the glide, aimed at targetSamples, has come to rest there: one more step would leave it
        where it is, so every read of a run is at the same delay. */
    bool restsAt(float targetSamples)
    {
        memory.glide.target = targetSamples;
        return glidesplit::restsAt(memory);
    }

    /** readAhead for a glide at rest. */
    float readAheadAtRest(int ahead) const { return glidesplit::readAheadAtRest(memory, ahead); }

    /** readAheadAtRest(ahead + s) into out[s] for count samples. */
    void readRunAtRest(int ahead, float* out, int count) const
    {
        glidesplit::readRunAtRest(memory, ahead, out, count);
    }

    /** readHeld for the sample `ahead + s` writes from now into out[s], for count samples whose reads all
        lie behind the writes meanwhile (GlideDelay::heldRunFits). */
    void readHeldRun(int ahead, float* out, int count) const
    {
        const float d = std::nearbyint(guard(memory.glide.current));
        for (int s = 0; s < count; ++s)
            out[s] = glidesplit::readAt(memory, glidesplit::aheadOf(memory, ahead + s), d);
    }

    /** The read of a held frozen tail: the glide waits and the read takes the whole sample nearest its
        delay. */
    float readHeld() const
    {
        const float d = std::nearbyint(guard(memory.glide.current));
        if (d <= 0.0001f)
            return lastWritten;
        return glidesplit::readAt(memory, memory.writeIndex, d);
    }

    float read(float targetSamples)
    {
        memory.glide.target = targetSamples;
        const float d = guard(memory.glide.step());
        if (d <= 0.0001f)
            return lastWritten; // no delay: the newest value, as a glide delay passes its input through
        return glidesplit::readAt(memory, memory.writeIndex, d);
    }

    /** write() for count values in a row, in stretches between the memory's wrap points. */
    void writeRun(const float* values, int count)
    {
        if (count <= 0)
            return;
        float* const buffer = memory.buffer.data();
        int w =
            memory.writeIndex >= memory.capacity ? memory.writeIndex - memory.capacity : memory.writeIndex;
        for (int done = 0; done < count;)
        {
            const int stretch = std::min(count - done, memory.capacity - w);
            std::copy(values + done, values + done + stretch, buffer + w);
            done += stretch;
            w += stretch;
            if (done < count)
                w = 0;
        }
        memory.writeIndex = w;
        lastWritten = values[count - 1];
    }

    void write(float value)
    {
        const int w =
            memory.writeIndex >= memory.capacity ? memory.writeIndex - memory.capacity : memory.writeIndex;
        memory.buffer[static_cast<size_t>(w)] = value;
        memory.writeIndex = w + 1;
        lastWritten = value;
    }
};

/** What both plates share: the input band-limit and diffuser, tank filters, EQs, freeze and coefficients.

    Schedule (both plates). A block goes in chunks of kChunk samples. A chunk whose tank-line reads all come
    before its writes (tankLinesFit: every delay longer than the chunk) runs stage by stage; any other runs
    sample by sample (processSamples), and a held freeze in processHeld.

        per chunk                                               how
        input sums -> rational tanh                             4 at a time
        tank-line delays: from the chunk before (TankAhead),    the oscillators' run, targets 4 at a
          or else worked out here                               time, glides (modruns::glideRun)
        tank-line reads at those delays, x tank gain, tanh      4 at a time (modruns::readRunAt)
        +-- per sample --------------------------------+
        | input filter | tank filter 1 | tank filter 2 |      three recursions, lanes of one vector
        | the next chunk's oscillator steps and glides |      into TankAhead, while the lines move
        +----------------------------------------------+
        diffuser, tank allpasses (Plate 2: delays, one-poles)   stage by stage, across the chunk
        line writes, EQs                                        runs

    The filter recursions wait on their division; the oscillators' and glides' chains, which wait on
    nothing of the audio, fill that time for the chunk after (for the next block's first chunk as well,
    taken when nothing has changed in between). Resting lines (Mod 0) are read at one delay, four at a
    time, and need no glides. Every stage does the plain per-sample arithmetic: the output is the plain
    loop's to the bit. */
class PlateNetworkBase : public ReverbNetwork
{
    friend struct PlatePreparation;

public:
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

protected:
    /** The common coefficient update; the oscillator rates are the plate's own. */
    void updateCommon(const EngineValues& values);
    /** Allocation (only when the rate changed) or clearing of the common memories. */
    void prepareCommon(double sampleRate, const std::array<double, 3>& inputStageMs, bool rateChanged);
    void resetCommon();
    /** The input stage runs this many samples ahead of the tank. */
    static constexpr int kChunk = 64;

    /** The rational tanh of the input sums over a chunk, ahead of the tank: nothing feeds back into them. */
    void saturateChunk(const float* left, const float* right, int n, float* x);

    /** The input high-pass and gain for one sample, given the sum of both channels, its tanh and the
        sample's freeze amount; returns the input before diffusion. It runs inside the tank's loop, whose
        independent work hides the latency of the filter's divisions. */
    float inputStep(float sum, float saturated, float frz)
    {
        return PlateConstants::inputGain * (1.0f - frz) * (sum - satOnePoleStep(inputFilter, saturated));
    }

    /** The three filter recursions (input, both tank halves) for samples from..to of a chunk, as the lanes
        of one vector (SatOnePoleLanes4::stepRational, bit for bit satOnePoleStep in each lane): the input
        filter takes the saturated sums into x (inputStep), tank filter 1 feedB into half1In, tank filter 2
        feedA into half2In; beside(s) runs after each sample's step. */
    template <typename Beside>
    void filterRun(int from, int to, const float* l, const float* r, const float* saturated,
                   const float* feedA, const float* feedB, const float* frzs, float* x, float* half1In,
                   float* half2In, Beside&& beside)
    {
#if defined(__SSE2__)
        // A few samples (short blocks) do not pay for moving the states into the lanes and back.
        if (to - from < 4)
        {
            for (int s = from; s < to; ++s)
            {
                x[s] = inputStep(l[s] + r[s], saturated[s], frzs[s]);
                half1In[s] = satOnePoleStep(tankFilter1, feedB[s]);
                half2In[s] = satOnePoleStep(tankFilter2, feedA[s]);
                beside(s);
            }
            return;
        }
        SatOnePole idle; // the fourth lane: g = 0 and a state of 0 step to 0
        SatOnePoleLanes4 lanes;
        const SatOnePole* const from4[4] = {&inputFilter, &tankFilter1, &tankFilter2, &idle};
        lanes.load(from4);
        for (int s = from; s < to; ++s)
        {
            alignas(16) float y[4];
            _mm_store_ps(y, lanes.stepRational(_mm_setr_ps(saturated[s], feedB[s], feedA[s], 0.0f)));
            x[s] = PlateConstants::inputGain * (1.0f - frzs[s]) * ((l[s] + r[s]) - y[0]);
            half1In[s] = y[1];
            half2In[s] = y[2];
            beside(s);
        }
        SatOnePole* const to4[4] = {&inputFilter, &tankFilter1, &tankFilter2, &idle};
        lanes.store(to4);
#else
        for (int s = from; s < to; ++s)
        {
            x[s] = inputStep(l[s] + r[s], saturated[s], frzs[s]);
            half1In[s] = satOnePoleStep(tankFilter1, feedB[s]);
            half2In[s] = satOnePoleStep(tankFilter2, feedA[s]);
            beside(s);
        }
#endif
    }

    /** A plate's tank-line times (ms): base and modulation depth of each line. */
    struct TankLineTimes
    {
        float lineAMs, lineAModMs, lineBMs, lineBModMs;
    };
    /** Whether both tank lines stay clear, for the next count samples, of the slots those samples write:
        their reads may then all go ahead of the tank. */
    bool tankLinesFit(int count, const TankLineTimes& times) const;

    /** The diffuser for one sample (every stage is longer than a chunk). */
    float diffuse(float x)
    {
        x = stillAllpass(inputStage1, x, PlateConstants::diffusion);
        for (auto& stage : inputStages)
            x = stage.process(x, PlateConstants::diffusion);
        return x;
    }

    /** The tank lines' delays of the chunk after this one, worked out inside this chunk's filter loop,
        where the recursions' divisions leave the processor idle: the oscillators and glides step ahead there
        and are put back after the loop; the next chunk takes the delays and the states they end in when
        nothing has moved them since and its length, depth, rate and oscillator rates are the same. */
    struct TankAhead
    {
        bool pending = false;
        int count = 0;
        float depth = 0.0f, msScale = 0.0f, incrementA = 0.0f, incrementB = 0.0f;
        modruns::OscSteps oscABefore, oscBBefore, oscAAfter, oscBAfter;
        OnePoleSmoother glideABefore, glideBBefore, glideAAfter, glideBAfter;
        alignas(16) float delaysA[kChunk], delaysB[kChunk];
    };
    /** Notes where the oscillators and glides are before they step count samples ahead. */
    void beginAhead(int count, float depth, float msScale);
    /** Notes where the steps ahead left them and puts them back. */
    void endAhead();
    /** Whether the steps ahead are this chunk's: then the oscillators and glides move to where they left
        them, and ahead's delays are the glides' for the chunk. Either way they are used up. */
    bool takeAhead(int count, float depth, float msScale);
    /** How many samples the chunk at start of a block of n will work ahead for: the next chunk's, or, at the
        end of a block running on into the next, the first chunk of a next block as long as this one (hosts
        mostly keep their block size; a block of another size just works its glides out itself). */
    static int nextChunkCount(int start, int running, int n)
    {
        const int next = start + kChunk;
        if (next < running)
            return std::min(kChunk, running - next);
        return running == n ? std::min(kChunk, n) : 0;
    }

    /** The freeze's steps over a chunk into frzs and the tank-line reads times the tank gain they set. */
    void scaleByTankGain(float* feedA, float* feedB, float* frzs, int count);

    /** A chunk's tank-half outputs into the tank lines (line A takes half 1's, line B half 2's) and
        through the EQs to the outputs. */
    void writeTankAndOutput(const float* out1, const float* out2, float* l, float* r, int count);
    /** Whether a held chunk of count samples may read both tank lines ahead of its writes. */
    bool heldLinesFit(int count) const;
    /** A held chunk's input tanh, freeze amounts and line reads, and the tank filters' saturated inputs. */
    void heldReads(const float* l, const float* r, int count, float* saturated, float* frzs, float* readA,
                   float* readB, float* feedA, float* feedB);

    /** diffuse() over a chunk in place, stage by stage. */
    void diffuseChunk(float* x, int n)
    {
        stillAllpassRun(inputStage1, x, n, PlateConstants::diffusion);
        for (auto& stage : inputStages)
            stage.processSpan(x, n, PlateConstants::diffusion);
    }

    /** tanh((loopGain k + frz) r) through a tank filter: the rational tanh and the one-division filter
        step. */
    static float tankFeed(SatOnePole& filter, float r, float gain)
    {
        return satOnePoleStep(filter, fastTanh(gain * r));
    }
    /** ModAllpass::process for an allpass whose glide never moves: the read is the oldest sample. */
    static float stillAllpass(ModAllpass& ap, float x, float g)
    {
        const float r = ap.buffer[static_cast<size_t>(ap.writeIndex)];
        const float v = quantise(x - g * r);
        ap.buffer[static_cast<size_t>(ap.writeIndex)] = v;
        if (++ap.writeIndex >= ap.capacity)
            ap.writeIndex = 0;
        return g * v + r;
    }

    /** stillAllpass for every sample of a run in place: each step reads the oldest slot and overwrites it,
        so the steps between wrap points run across samples. */
    static void stillAllpassRun(ModAllpass& ap, float* x, int n, float g)
    {
        for (int done = 0; done < n;)
        {
            const int stretch = std::min(n - done, ap.capacity - ap.writeIndex);
            FixedAllpass::allpassStretchInPlace(ap.buffer.data() + ap.writeIndex, x + done, g, stretch);
            done += stretch;
            ap.writeIndex += stretch;
            if (ap.writeIndex >= ap.capacity)
                ap.writeIndex = 0;
        }
    }

    double rate = 0.0; // 0 until the first preparation, so it always allocates
    OnePoleSmoother freeze;
    SatOnePole inputFilter;
    float loopGain = 0.5f;
    SatOnePole tankFilter1, tankFilter2;
    Biquad eqL, eqR;
    float modDepth = 0.0f;
    KX_QuadratureOsc oscA, oscB;
    ModAllpass inputStage1; // zero glide: reads the oldest sample, a 15 ms allpass
    std::array<FixedAllpass, 3> inputStages;
    PlateTankLine lineA, lineB;
    TankAhead ahead;
};

/** Plate 1. Per sample: four input allpasses, four tank allpasses, two tank-line reads, two saturating
    filters plus the input filter (rational tanh: its tank has no coarse quantiser, so the approximation
    stays near -110 dB of the library tanh), two biquads and two sine reads. */
class Plate1Network final : public PlateNetworkBase
{
    friend struct PlatePreparation;

public:
    Plate1Network() { PlatePreparation::constructPlate1(*this); }
    void prepare(double sampleRate) override { PlatePreparation::preparePlate1(*this, sampleRate); }
    void reset() override { PlatePreparation::resetPlate1(*this); }
    void updateCoefficients(const EngineValues& values) override
    {
        PlatePreparation::updatePlate1(*this, values);
    }
    void process(float* left, float* right, int n) override;

private:
    /** The plate over a chunk whose tank-line reads all precede its writes: reads first, their tanh over
        the chunk, then the rest sample by sample. */
    void processChunk(float* l, float* r, int count, int nextCount);
    /** The plain order, sample by sample. */
    void processSamples(float* l, float* r, int count);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no saturation or tank filter, still lines
        read at whole samples. */
    void processHeld(float* l, float* r, int count);
    /** The held loop over a chunk that may read the tank lines ahead, in processChunk's order. */
    void processHeldChunk(float* l, float* r, int count);
    /** The held loop sample by sample. */
    void processHeldSamples(float* l, float* r, int count);

    std::array<FixedAllpass, 2> half1, half2;
};

/** Plate 2. Per sample: four input allpasses, four tank allpasses, two glide delays, two tank-line reads,
    three saturating filters, two biquads and two smoothed-random steps. The filters run on the rational
    tanh, as Plate 1's do, though the delays' input quantiser carries any change inside them a long way:
    the output stays about -92 dB from the library tanh's, where even a tanh exact to the last bit only
    gets to -96 dB. With the library's, those three recursions were half the plate's cost. */
class Plate2Network final : public PlateNetworkBase
{
    friend struct PlatePreparation;

public:
    Plate2Network() { PlatePreparation::constructPlate2(*this); }
    void prepare(double sampleRate) override { PlatePreparation::preparePlate2(*this, sampleRate); }
    void reset() override { PlatePreparation::resetPlate2(*this); }
    void updateCoefficients(const EngineValues& values) override
    {
        PlatePreparation::updatePlate2(*this, values);
    }
    void process(float* left, float* right, int n) override;

private:
    ModAllpass half1First, half2First; // zero glide, memory exactly the delay
    GlideDelay half1Delay, half2Delay;
    FixedAllpass half1Last, half2Last;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f; // smoothing states: input, half 1, half 2

    /** The plate over a chunk whose tank-line reads all precede its writes: reads first, their tanh four at
        a time, then the rest sample by sample. */
    void processChunk(float* l, float* r, int count, int nextCount);
    /** The plain order, sample by sample. */
    void processSamples(float* l, float* r, int count);
    /** The held loop of a frozen tail (FreezeHold.h): unit gain, no saturation, tank filter or smoothing,
        still lines read at whole samples. */
    void processHeld(float* l, float* r, int count);
    /** The held loop over a chunk that may read the tank lines ahead, in processChunk's order. */
    void processHeldChunk(float* l, float* r, int count);
    /** The held loop sample by sample. */
    void processHeldSamples(float* l, float* r, int count);
};

} // namespace tessmark
