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
#include "engine/networks/ReverbNetwork.h"

#include <array>
#include <vector>

namespace tessmark::reference
{

/** Constants both plates share. */
struct PlateConstants
{
    static constexpr float inputGain = 0.5f;
    static constexpr float diffusion = 0.7f; // every allpass of the network
    static constexpr double inputStageCapacityMs = 15.0;
    static constexpr double preparedInputFilterHz = 20.0;
    static constexpr double preparedToneHz = 14000.0;
    static constexpr double eqHz = 1500.0;
    static constexpr double eqQ = 0.618;
    static constexpr double lineGlideSeconds = 0.001;
};

/** Plate 1: sine-modulated lines, two allpasses per half. */
struct Plate1Constants
{
    static constexpr std::array<double, 3> inputStageMs{5.0625, 7.53125, 12.46875};
    static constexpr std::array<double, 2> half1AllpassMs{51.65625, 63.6875};
    static constexpr std::array<double, 2> half2AllpassMs{59.78125, 51.96875};
    static constexpr float lineAMs = 106.59375f; // written by half 1, read by half 2
    static constexpr float lineBMs = 149.4375f;  // written by half 2, read by half 1
    static constexpr float lineAModMs = 3.1533f;
    static constexpr float lineBModMs = 3.3163f;
    static constexpr double lineCapacityMs = 250.0;
    static constexpr double oscABaseHz = 0.5, oscAModHz = 0.5;
    static constexpr double oscBBaseHz = 0.7, oscBModHz = 1.3;
};

/** Plate 2: smoothed-random lines, an allpass, a delay, a smoothing one-pole and an allpass per half. */
struct Plate2Constants
{
    static constexpr std::array<double, 3> inputStageMs{2.4263, 8.5941, 6.2811};
    static constexpr double half1FirstAllpassMs = 15.2381, half1DelayMs = 100.675,
                            half1LastAllpassMs = 40.8163;
    static constexpr double half2FirstAllpassMs = 20.5895, half2DelayMs = 95.6236,
                            half2LastAllpassMs = 60.2267;
    static constexpr float lineAMs = 84.3537f; // written by half 1, read by half 2
    static constexpr float lineBMs = 71.7234f; // written by half 2, read by half 1
    static constexpr float lineAModMs = 1.8405f;
    static constexpr float lineBModMs = 1.55416f;
    static constexpr double delayCapacityMs = 350.0;
    static constexpr double oscABaseHz = 0.5, oscAModHz = 1.5;
    static constexpr double oscBBaseHz = 0.7, oscBModHz = 1.7;
    // One-pole smoothing: y = fresh * x + old * previous, written as u = fresh * x, z = u + old * s.
    static constexpr float inputFresh = 0.812f, inputOld = 0.188f;
    static constexpr float half1Fresh = 0.781f, half1Old = 0.219f;
    static constexpr float half2Fresh = 0.812f, half2Old = 0.188f;
};

/** A tank line: read like a glide delay (glide, guard, two-tap interpolation one sample behind the nominal
    delay) but written directly, without quantiser, by the other half of the tank. */
struct PlateTankLine
{
    GlideDelay memory; // buffer, write position and glide
    float lastWritten = 0.0f;

    void prepare(double fs, double capacityMs, float baseMs);
    void clear();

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
public:
    Plate1Network();
    void prepare(double sampleRate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;

private:
    std::array<FixedAllpass, 2> half1, half2;
};

/** Plate 2. Per sample: four input allpasses, four tank allpasses, two glide delays, two tank-line reads,
    three saturating filters (three tanh each), two biquads and two smoothed-random steps. */
class Plate2Network final : public PlateNetworkBase
{
public:
    Plate2Network();
    void prepare(double sampleRate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;

private:
    ModAllpass half1First, half2First; // zero glide, memory exactly the delay
    GlideDelay half1Delay, half2Delay;
    FixedAllpass half1Last, half2Last;
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f; // smoothing states: input, half 1, half 2
};

} // namespace tessmark::reference
