/*
 * Test helpers for measuring signals. bandEnergy takes a Hann-windowed DFT directly, bin by bin,
 * and sums the power of the whole bins that lie inside a frequency range. toDb turns an energy
 * ratio into decibels. amplitudeAt correlates a signal with a single frequency to read that
 * component's amplitude.
 */
#pragma once

#include <cmath>
#include <vector>

namespace tessmark::test
{

constexpr double kTestPi = 3.14159265358979323846;

/** Hann-windowed DFT energy summed over the bins between fLo and fHi. */
inline double bandEnergy(const std::vector<float>& x, double fs, double fLo, double fHi)
{
    const auto n = x.size();
    const double binHz = fs / static_cast<double>(n);
    // Bins are rounded inward. At fs 48000 with 4800 samples a bin is 10 Hz, so 995..1005 Hz keeps
    // only bin 100. A range narrower than one bin can leave kLo above kHi, and the result is then
    // 0.
    const auto kLo = static_cast<size_t>(std::ceil(fLo / binHz));
    const auto kHi = static_cast<size_t>(std::floor(fHi / binHz));
    double energy = 0.0;
    for (size_t k = kLo; k <= kHi; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * kTestPi * static_cast<double>(k) / static_cast<double>(n);
        for (size_t i = 0; i < n; ++i)
        {
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * kTestPi * static_cast<double>(i) / static_cast<double>(n));
            const double v = static_cast<double>(x[i]) * hann;
            re += v * std::cos(w * static_cast<double>(i));
            im -= v * std::sin(w * static_cast<double>(i));
        }
        energy += re * re + im * im;
    }
    return energy;
}

inline double toDb(double energyRatio)
{
    return 10.0 * std::log10(energyRatio);
}

/** Amplitude of the component at f (whole number of cycles not required: the signal is long). */
inline double amplitudeAt(const std::vector<double>& x, double fs, double f)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double ph = 2.0 * kTestPi * f * static_cast<double>(i) / fs;
        re += x[i] * std::cos(ph);
        im += x[i] * std::sin(ph);
    }
    // A sinusoid of amplitude A sums to about A·n/2 in magnitude, so scaling by 2/n returns A.
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(x.size());
}

} // namespace tessmark::test
