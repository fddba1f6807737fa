#pragma once

// Frozen copy of the plain per-sample network, kept only for the tests: ReferencePathTest renders the
// optimised network against it. Change it only together with a deliberate change of the sound.

#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/GlideDelay.h"
#include "dsp/ModAllpass.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/QuadratureOsc.h"
#include "dsp/SatOnePole.h"
#include "engine/networks/PlateNetworkTables.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <vector>

namespace tessmark::reference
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

    float read(float targetSamples)
    {
        memory.glide.target = targetSamples;
        const float d = guard(memory.glide.step());
        if (d <= 0.0001f)
            return lastWritten; // no delay: the newest value, as a glide delay passes its input through
        const int capacity = memory.capacity;
        const float p = wrapPosition(static_cast<float>(memory.writeIndex) - d, static_cast<float>(capacity));
        const int m = static_cast<int>(p);
        const float f = p - static_cast<float>(m);
        return f * memory.buffer[static_cast<size_t>(wrapIndex(m, capacity))] +
               (1.0f - f) * memory.buffer[static_cast<size_t>(wrapIndex(m - 1, capacity))];
    }

    /** A held frozen tail: the glide waits and the read takes the whole sample nearest its delay. */
    float readHeld() const
    {
        const float d = std::nearbyint(guard(memory.glide.current));
        if (d <= 0.0001f)
            return lastWritten;
        const int capacity = memory.capacity;
        const float p = wrapPosition(static_cast<float>(memory.writeIndex) - d, static_cast<float>(capacity));
        return memory.buffer[static_cast<size_t>(wrapIndex(static_cast<int>(p) - 1, capacity))];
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

/** What both plates share: the input band-limit and diffuser, tank filters, EQs, freeze and coefficients. */
class PlateNetworkBase : public ReverbNetwork
{
    friend struct tessmark::PlatePreparation;

public:
    void setFreeze(bool on) override { freeze.target = on ? 1.0f : 0.0f; }

protected:
    /** The common coefficient update; the oscillator rates are the plate's own. */
    void updateCommon(const EngineValues& values);
    /** Allocation (only when the rate changed) or clearing of the common memories. */
    void prepareCommon(double sampleRate, const std::array<double, 3>& inputStageMs, bool rateChanged);
    void resetCommon();
    /** Freeze step, input high-pass and gain: returns the input before diffusion; k and frz come back. */
    float inputStep(float xL, float xR, float& k, float& frz);
    float diffuse(float x);
    /** tanh((loopGain k + frz) r) through a tank filter. */
    static float tankFeed(SatOnePole& filter, float r, float gain)
    {
        return filter.process(std::tanh(gain * r));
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
};

/** Plate 1. Per sample: four input allpasses, four tank allpasses, two tank-line reads, two saturating
    filters plus the input filter (three tanh each), two biquads and two quadrature reads. */
class Plate1Network final : public PlateNetworkBase
{
    friend struct tessmark::PlatePreparation;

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
    std::array<FixedAllpass, 2> half1, half2;
};

/** Plate 2. Per sample: four input allpasses, four tank allpasses, two glide delays, two tank-line reads,
    three saturating filters (three tanh each), two biquads and two smoothed-random steps. */
class Plate2Network final : public PlateNetworkBase
{
    friend struct tessmark::PlatePreparation;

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
};

} // namespace tessmark::reference
