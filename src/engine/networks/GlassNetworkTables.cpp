/*
 * Keeps the Glass network's state outside its per-sample loops: preparation rounds each line and
 * allpass time up to a prime sample count and sets up the delays, filters, oscillators and EQ for
 * the rate. Clearing empties every buffer and filter state. Coefficient updates turn engine values
 * into per-line decay gains, Tone cut-offs, oscillator rates, modulation depth and EQ.
 * prepareState must run before the lengths and filters match the sample rate.
 */
#include "engine/networks/GlassNetworkTables.h"

#include "dsp/DspMath.h"
#include "dsp/Primes.h"

#include <cmath>

namespace tessmark
{

namespace
{

/** g_i = 10^(-3 d_i / T60), T60 = decayMs / 1000. */
float lineDecay(double lineSeconds, float decayMs)
{
    // Each line's gain makes a pass through it lose 3 dB-decades per T60; e.g. 0.056 s and 2000 ms
    // give 10^(-0.084) ≈ 0.824.
    return static_cast<float>(std::pow(10.0, -3.0 * lineSeconds / (static_cast<double>(decayMs) / 1000.0)));
}

} // namespace

GlassState::GlassState()
{
    // Decay gains exist from construction, taken from the default values, before any update.
    for (size_t i = 0; i < kLines; ++i)
        decay[i] = lineDecay(kGlassLines[i].lineSeconds, values.decayMs);
}

int GlassState::primeLength(double seconds, double fs)
{
    // Half-up rounding, e.g. 0.056 s at 44100 Hz is 2469.6, which becomes 2470 before the prime
    // search.
    const auto rounded = static_cast<int>(std::floor(seconds * fs + 0.5));
    return smallestPrimeAbove(rounded); // n <= 2 gives n + 1
}

void GlassState::setSeed(int64_t seed)
{
    for (size_t i = 0; i < kLines; ++i)
        lfo[i].setSeed(seed + static_cast<int64_t>(i) * 7919);
}

void GlassState::setLfoRates(float mod)
{
    for (size_t i = 0; i < kLines; ++i)
        lfo[i].setRate(1.0 / (kGlassLines[i].lfoPeriod * (1.0 - 0.5 * static_cast<double>(mod))));
}

void GlassState::prepareState(double newRate)
{
    rate = newRate;
    freeze.setTime(0.001, rate);
    freeze.current = 0.0f;

    inputFilter.prepare(rate);
    inputFilter.setCutoff(values.p2Plain);

    for (size_t i = 0; i < kLines; ++i)
    {
        lineLength[i] = primeLength(kGlassLines[i].lineSeconds, rate);
        allpassLength[i] = primeLength(kGlassLines[i].allpassSeconds, rate);

        lines[i].prepare(rate, 150.0, 0.001);
        lines[i].setDelaySamples(static_cast<float>(lineLength[i]));
        allpasses[i].prepare(allpassLength[i]);

        lowPass[i].prepare(rate);
        // The clamp keeps the Tone cut-off below Nyquist at low rates (unclamped, 16 kHz at 32 kHz is an
        // infinite coefficient and at 22.05 kHz a NaN); at 44.1 kHz and above it never bites.
        lowPass[i].setCutoff(values.toneHz);

        lfo[i].prepare(rate);
        output[i] = 0.0f;
        mixVector[i] = 0.0f;
    }
    setLfoRates(values.mod);

    eqL.setup(Biquad::peak, 1500.0 / rate, 0.618, values.p1Plain);
    eqR.setup(Biquad::peak, 1500.0 / rate, 0.618, values.p1Plain);
    eqL.reset();
    eqR.reset();
}

void GlassState::resetState()
{
    inputFilter.reset();
    for (size_t i = 0; i < kLines; ++i)
    {
        lines[i].clear();
        allpasses[i].clear();
        lowPass[i].reset();
        output[i] = 0.0f;
        mixVector[i] = 0.0f;
    }
    eqL.reset();
    eqR.reset();
}

void GlassState::updateState(const EngineValues& v)
{
    values = v;
    // From the first update on, the input gain is 0.25 instead of the starting 0.5.
    inputGain = 0.25f;
    for (size_t i = 0; i < kLines; ++i)
    {
        decay[i] = lineDecay(kGlassLines[i].lineSeconds, v.decayMs);
        lowPass[i].setCutoff(v.toneHz);
    }
    eqL.setup(Biquad::peak, 1500.0 / rate, 0.618, v.p1Plain);
    eqR.setup(Biquad::peak, 1500.0 / rate, 0.618, v.p1Plain);
    setLfoRates(v.mod);
    modDepth = v.mod;
    inputFilter.setCutoff(v.p2Plain);
}

} // namespace tessmark
