/*
 * Measures a stereo impulse response: it finds the peak and onset, turns the energy of both
 * channels from the onset on into a Schroeder decay curve, and fits EDT, T20 and T30 to that
 * curve, broadband and per octave band, then takes the interaural cross-correlation of the tail.
 * analyseImpulseResponse drives the rest. energyFrom feeds decayTimes, which checks each fit
 * against dynamicRangeDb before decayTimeFromCurve fits the curve that schroederCurveDb builds.
 * Octave bands come from octaveBand, four cascaded biquads run over the whole signal. A figure
 * that cannot be measured is NaN.
 */
#include "analysis/IrAnalysis.h"

#include "analysis/ButterworthBiquad.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessmark::analysis
{
namespace
{
// Marks a figure that was not measured; every comparison with NaN is false, so it never passes a
// threshold.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
/** Reflections arriving later than this after the onset count as the tail. */
constexpr double kTailStartSeconds = 0.080;
// Range a fit needs beyond its lower level: T30 fits down to -35 dB, so it needs 45 dB.
constexpr double kRangeMarginDb = 10.0;

double square(double x)
{
    return x * x;
}
} // namespace

// Per-sample sum of the squares of both channels from start on; a start at or past numSamples
// gives an empty vector, not an underflowed size.
std::vector<double> energyFrom(const float* left, const float* right, std::size_t numSamples,
                               std::size_t start)
{
    std::vector<double> energy(numSamples > start ? numSamples - start : 0);
    for (std::size_t i = 0; i < energy.size(); ++i)
        energy[i] = square(left[start + i]) + square(right[start + i]);
    return energy;
}

std::vector<double> schroederCurveDb(const std::vector<double>& energy)
{
    std::vector<double> curve;
    schroederCurveDb(energy, curve);
    return curve;
}

// assign reuses the capacity of curve. Example: energy {3, 1, 0} sums backwards to {4, 1, 0},
// which becomes 0 dB, 10·log10(1/4) ≈ -6.02 dB and -inf for the zero tail.
void schroederCurveDb(const std::vector<double>& energy, std::vector<double>& curve)
{
    curve.assign(energy.size(), -std::numeric_limits<double>::infinity());
    // Summed from the end, so that the small late terms are not lost against the large early ones.
    double sum = 0.0;
    for (std::size_t i = energy.size(); i-- > 0;)
    {
        sum += energy[i];
        curve[i] = sum;
    }
    // An empty or all-zero energy leaves total at 0, so every entry stays -inf.
    const double total = curve.empty() ? 0.0 : curve[0];
    for (auto& value : curve)
        value = total > 0.0 && value > 0.0 ? 10.0 * std::log10(value / total)
                                           : -std::numeric_limits<double>::infinity();
}

double decayTimeFromCurve(const std::vector<double>& curveDb, double sampleRate, double fromDb, double toDb)
{
    // Index of the first sample at or below level, or curveDb.size() when no sample is.
    const auto crossing = [&curveDb](double level)
    {
        const auto it =
            std::find_if(curveDb.begin(), curveDb.end(), [level](double v) { return v <= level; });
        return static_cast<std::size_t>(it - curveDb.begin());
    };
    const std::size_t first = crossing(fromDb);
    const std::size_t last = crossing(toDb);
    // NaN when the lower level is never reached, or is reached no later than the upper one, as
    // when a sudden drop to -inf crosses both at one sample.
    if (last >= curveDb.size() || last <= first)
        return kNaN;

    // Least squares over the samples between the two crossings.
    const double n = static_cast<double>(last - first + 1);
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
    for (std::size_t i = first; i <= last; ++i)
    {
        const double x = static_cast<double>(i) / sampleRate;
        const double y = curveDb[i];
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    // Least-squares slope in dB per second, turned into the time to fall 60 dB. Example: -120 dB/s
    // gives 0.5 s. A flat or rising fit gives NaN.
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    return slope < 0.0 ? -60.0 / slope : kNaN;
}

double dynamicRangeDb(const std::vector<double>& energy, double sampleRate)
{
    // Non-overlapping windows of at least one sample, 480 samples at 48 kHz. Fewer than two whole
    // windows give 0 dB, which fails every fit's range check.
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(kRangeWindowSeconds * sampleRate));
    if (energy.size() < 2 * window)
        return 0.0;
    double loudest = 0.0, last = 0.0;
    // A trailing partial window is dropped, so last is the final whole window, not the final
    // samples.
    for (std::size_t start = 0; start + window <= energy.size(); start += window)
    {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += energy[i];
        loudest = std::max(loudest, sum);
        last = sum;
    }
    if (loudest <= 0.0)
        return 0.0;
    // A silent last window gives +inf, which passes every range check.
    return last > 0.0 ? 10.0 * std::log10(loudest / last) : std::numeric_limits<double>::infinity();
}

DecayTimes decayTimes(const std::vector<double>& energy, double sampleRate)
{
    std::vector<double> curve;
    return decayTimes(energy, sampleRate, curve);
}

DecayTimes decayTimes(const std::vector<double>& energy, double sampleRate, std::vector<double>& curve)
{
    DecayTimes times;
    times.rangeDb = dynamicRangeDb(energy, sampleRate);
    schroederCurveDb(energy, curve);
    // A response that ends (or drowns in noise) too soon bends its curve down at the end; a fit needs
    // 10 dB more range than it spans, or it would report the bend rather than the decay.
    const auto fit = [&](double fromDb, double toDb)
    {
        // Example: T30 fits to -35 dB and so needs rangeDb >= 45. A 40 dB response gets EDT and
        // T20 (20 and 35 dB needed) but a NaN T30.
        return times.rangeDb >= -toDb + kRangeMarginDb ? decayTimeFromCurve(curve, sampleRate, fromDb, toDb)
                                                       : kNaN;
    };
    times.edt = fit(0.0, -10.0);
    times.t20 = fit(-5.0, -25.0);
    times.t30 = fit(-5.0, -35.0);
    return times;
}

// Band edges for 1 kHz are about 707 and 1414 Hz. Each call starts with fresh filter state, runs
// in double and rounds to float only on output.
std::vector<float> octaveBand(const float* signal, std::size_t numSamples, double sampleRate, double centreHz)
{
    const double edge = std::sqrt(2.0);
    using Section = ButterworthBiquad;
    constexpr auto& q = Section::kFourthOrderQ;
    // Two high-pass sections, then two low-pass sections; each pair uses both Q values of the
    // fourth-order Butterworth.
    Section filters[4] = {Section::make(true, centreHz / edge, q[0], sampleRate),
                          Section::make(true, centreHz / edge, q[1], sampleRate),
                          Section::make(false, centreHz * edge, q[0], sampleRate),
                          Section::make(false, centreHz * edge, q[1], sampleRate)};
    std::vector<float> out(numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        double x = signal[i];
        for (auto& f : filters)
            x = f.process(x);
        out[i] = static_cast<float>(x);
    }
    return out;
}

double interauralCrossCorrelation(const float* left, const float* right, std::size_t numSamples,
                                  double sampleRate, double maxLagSeconds)
{
    double energyL = 0.0, energyR = 0.0;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        energyL += square(left[i]);
        energyR += square(right[i]);
    }
    if (energyL <= 0.0 || energyR <= 0.0)
        return kNaN;

    // The lag is rounded to whole samples: 1 ms at 48 kHz gives ±48.
    const auto maxLag = static_cast<std::ptrdiff_t>(std::lround(maxLagSeconds * sampleRate));
    const auto n = static_cast<std::ptrdiff_t>(numSamples);
    double best = 0.0;
    for (std::ptrdiff_t lag = -maxLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        // Only the overlap is summed. For lag 3, i runs 0..n-4 and reads right from index 3; for
        // lag -3, i starts at 3.
        for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, -lag); i < std::min(n, n - lag); ++i)
            sum += static_cast<double>(left[i]) * static_cast<double>(right[i + lag]);
        // The absolute value lets an inverted pair count as correlated. Dividing by the geometric
        // mean of the energies keeps the result within 0..1.
        best = std::max(best, std::abs(sum));
    }
    return best / std::sqrt(energyL * energyR);
}

IrAnalysis analyseImpulseResponse(const float* left, const float* right, std::size_t numSamples,
                                  double sampleRate)
{
    IrAnalysis result;
    result.sampleRate = sampleRate;
    result.lengthSeconds = static_cast<double>(numSamples) / sampleRate;
    result.iacc = kNaN;
    // Every figure starts as NaN with a range of 0 dB. Bands start as copies of this, so a skipped
    // band stays NaN.
    result.broadband = {kNaN, kNaN, kNaN, 0.0};
    result.bands.fill(result.broadband);

    float peak = 0.0f;
    for (std::size_t i = 0; i < numSamples; ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    result.peakDb =
        peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -std::numeric_limits<double>::infinity();
    // An all-zero response keeps peakDb at -inf and everything else NaN. A positive peak also
    // guarantees that the onset loop stops before numSamples.
    if (peak <= 0.0f)
        return result;

    // The onset, as room acoustics measures it: a pre-delay or a slow build-up must not count as decay.
    std::size_t onset = 0;
    while (onset < numSamples && std::abs(left[onset]) < kOnsetFraction * peak &&
           std::abs(right[onset]) < kOnsetFraction * peak)
        ++onset;
    result.onsetSeconds = static_cast<double>(onset) / sampleRate;

    result.broadband = decayTimes(energyFrom(left, right, numSamples, onset), sampleRate);

    for (std::size_t b = 0; b < kNumOctaveBands; ++b)
    {
        const double centre = kOctaveCentresHz[b];
        // A band is skipped when its upper edge reaches 0.45 of the rate. At 16 kHz the 8 kHz
        // band's edge, about 11314 Hz, is above 7200 Hz and is skipped; the 4 kHz edge, about 5657
        // Hz, is kept.
        if (centre * std::sqrt(2.0) >= 0.45 * sampleRate)
            continue;
        // Filtered from the start, so that the filters have settled by the onset.
        const auto bandLeft = octaveBand(left, numSamples, sampleRate, centre);
        const auto bandRight = octaveBand(right, numSamples, sampleRate, centre);
        result.bands[b] =
            decayTimes(energyFrom(bandLeft.data(), bandRight.data(), numSamples, onset), sampleRate);
        result.bandMeasured[b] = true;
    }

    // 80 ms at 48 kHz is 3840 samples after the onset; a response that ends sooner keeps iacc at
    // NaN.
    const auto tailStart = onset + static_cast<std::size_t>(kTailStartSeconds * sampleRate);
    if (tailStart < numSamples)
        result.iacc = interauralCrossCorrelation(left + tailStart, right + tailStart, numSamples - tailStart,
                                                 sampleRate);
    return result;
}

} // namespace tessmark::analysis
