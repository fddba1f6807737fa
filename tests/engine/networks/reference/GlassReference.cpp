#include "engine/networks/reference/GlassReference.h"

#include "dsp/DspMath.h"
#include "dsp/FreezeHold.h"
#include "dsp/Primes.h"

#include <cmath>

namespace tessmark::reference
{

namespace
{

/** g_i = 10^(-3 d_i / T60), T60 = decayMs / 1000. */
float lineDecay(double lineSeconds, float decayMs)
{
    return static_cast<float>(std::pow(10.0, -3.0 * lineSeconds / (static_cast<double>(decayMs) / 1000.0)));
}

} // namespace

int GlassNetwork::primeLength(double seconds, double fs)
{
    const auto rounded = static_cast<int>(std::floor(seconds * fs + 0.5));
    return smallestPrimeAbove(rounded); // n <= 2 gives n + 1
}

GlassNetwork::GlassNetwork()
{
    for (size_t i = 0; i < kLines; ++i)
        decay[i] = lineDecay(kGlassLines[i].lineSeconds, values.decayMs);
}

void GlassNetwork::setSeed(int64_t seed)
{
    for (size_t i = 0; i < kLines; ++i)
        lfo[i].setSeed(seed + static_cast<int64_t>(i) * 7919);
}

void GlassNetwork::setLfoRates(float mod)
{
    for (size_t i = 0; i < kLines; ++i)
        lfo[i].setRate(1.0 / (kGlassLines[i].lfoPeriod * (1.0 - 0.5 * static_cast<double>(mod))));
}

void GlassNetwork::prepare(double newRate)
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

void GlassNetwork::reset()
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

void GlassNetwork::updateCoefficients(const EngineValues& v)
{
    values = v;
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

void GlassNetwork::process(float* left, float* right, int n)
{
    const float depth = 7.0f * modDepth;

    for (int s = 0; s < n; ++s)
    {
        const float x = left[s] + right[s];
        // A held frozen tail: the input filter follows the muted input, the oscillators and glides wait,
        // the lines are read at whole samples and nothing is low-passed.
        const bool held = freezehold::holding(freeze);
        const float frz = held ? 1.0f : freeze.step();
        const float k = 1.0f - frz;
        const float lp = inputFilter.process(std::tanh(x));
        const float in = held ? 0.0f : inputGain * k * (x - lp);

        // Line lengths: even lines follow the held bipolar draw mapped to 0..1, odd lines the unipolar
        // draw mapped to -0.125..0.125.
        for (size_t i = 0; i < kLines && !held; ++i)
        {
            auto& osc = lfo[i];
            osc.advanceRandomHold();
            const float value = i % 2 == 0 ? static_cast<float>((osc.heldBipolar + 1.0) / 2.0)
                                           : static_cast<float>(osc.heldUnipolar) * 0.25f - 0.125f;
            lines[i].setDelaySamples(guard(value * depth + static_cast<float>(lineLength[i])));
        }

        if (held)
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i];
        }
        else if (frz == 0.0f)
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] * decay[i] + in;
        }
        else
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] + in;
        }

        // Fast Walsh-Hadamard transform, natural order.
        for (size_t span = 1; span < kLines; span *= 2)
            for (size_t start = 0; start < kLines; start += 2 * span)
                for (size_t j = start; j < start + span; ++j)
                {
                    const float a = mixVector[j];
                    const float b = mixVector[j + span];
                    mixVector[j] = a + b;
                    mixVector[j + span] = a - b;
                }

        for (size_t i = 0; i < kLines; ++i)
        {
            const float v = mixVector[i] * kHadamardScale;
            float y = guard(held ? lines[i].processHeld(v, 0.0f) : lines[i].process(v, 0.0f));
            y = allpasses[i].process(y, kGlassLines[i].allpassGain);
            const float l = lowPass[i].lowpass(y);
            output[i] = held ? y : y * frz + l * k;
        }

        const float sum =
            output[0] + output[1] + output[2] + output[3] + output[4] + output[5] + output[6] + output[7];
        const float diff =
            output[0] - output[1] + output[2] - output[3] + output[4] - output[5] + output[6] - output[7];
        left[s] = static_cast<float>(eqL.process(0.4f * sum));
        right[s] = static_cast<float>(eqR.process(0.5f * diff));
    }
}

} // namespace tessmark::reference
