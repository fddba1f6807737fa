#include "DemoSignal.h"

#include <cmath>

namespace tessmark::render
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLengthSeconds = 5.0;
constexpr float kPeak = 0.5f; // -6 dBFS

/** Adds a mono source at a pan position (-1 left .. +1 right), equal power. */
template <typename Source>
void addPanned(juce::AudioBuffer<float>& out, double rate, double startSeconds, double lengthSeconds,
               double pan, Source&& source)
{
    const double angle = (pan + 1.0) * kTwoPi / 8.0;
    const auto gainL = static_cast<float>(std::cos(angle));
    const auto gainR = static_cast<float>(std::sin(angle));
    const int start = static_cast<int>(startSeconds * rate);
    const int length = std::min(static_cast<int>(lengthSeconds * rate), out.getNumSamples() - start);
    for (int i = 0; i < length; ++i)
    {
        const auto v = static_cast<float>(source(static_cast<double>(i) / rate));
        out.addSample(0, start + i, gainL * v);
        out.addSample(1, start + i, gainR * v);
    }
}

double midiToHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal(double rate)
{
    juce::AudioBuffer<float> out(2, static_cast<int>(kLengthSeconds * rate));
    out.clear();
    juce::Random random(0x4b656c76); // fixed: every run renders the same signal
    const double nyquist = 0.45 * rate;

    // Kick: a falling sine with a fast decay.
    const auto kick = [](double t)
    {
        const double phase = kTwoPi * (50.0 * t + (150.0 - 50.0) * 0.03 * (1.0 - std::exp(-t / 0.03)));
        return std::sin(phase) * std::exp(-t / 0.12);
    };
    // Snare: noise and a body tone, both short.
    const auto snare = [&random](double t)
    {
        return (0.6 * (random.nextDouble() * 2.0 - 1.0) + 0.4 * std::sin(kTwoPi * 190.0 * t)) *
               std::exp(-t / 0.06);
    };
    addPanned(out, rate, 0.00, 0.6, 0.0, kick);
    addPanned(out, rate, 0.40, 0.4, 0.1, snare);
    addPanned(out, rate, 0.80, 0.6, 0.0, kick);
    addPanned(out, rate, 1.20, 0.4, 0.1, snare);

    // Plucks: decaying harmonic tones, each a little further to the right.
    const int phrase[] = {64, 67, 71, 74, 76, 74};
    for (int n = 0; n < 6; ++n)
    {
        const double f = midiToHz(phrase[n]);
        const auto pluck = [f, nyquist](double t)
        {
            double v = 0.0;
            for (int h = 1; h <= 8 && h * f < nyquist; ++h)
                v += std::sin(kTwoPi * h * f * t) / h * std::exp(-t * (3.0 + 2.0 * h));
            return 0.5 * v;
        };
        addPanned(out, rate, 1.6 + 0.18 * n, 0.9, -0.7 + 0.28 * n, pluck);
    }

    // A chord that stops dead: the tail after it is what a listener judges a reverb by.
    for (const int note : {48, 55, 60, 64, 67})
    {
        const double f = midiToHz(note);
        const auto pad = [f, nyquist](double t)
        {
            const double envelope = std::min(1.0, t / 0.05) * std::min(1.0, (1.0 - t) / 0.005);
            double v = 0.0;
            for (int h = 1; h <= 5 && h * f < nyquist; ++h)
                v += std::sin(kTwoPi * h * f * t + h) / (h * h);
            return 0.15 * envelope * v;
        };
        addPanned(out, rate, 2.9, 1.0, note % 2 == 0 ? -0.4 : 0.4, pad);
    }

    // A click in the middle of the image.
    const int click = static_cast<int>(4.6 * rate);
    out.setSample(0, click, 1.0f);
    out.setSample(1, click, 1.0f);

    const float peak = out.getMagnitude(0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain(kPeak / peak);
    return out;
}

} // namespace tessmark::render
