#include "analysis/BandDecay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessmark::analysis
{
namespace
{
/** Rate of the broadband energy bins: a bin is at most a quarter of a millisecond long at 48 kHz. */
constexpr double kBroadbandBinRate = 12000.0;
/** Rate of the band energy bins and of the curves' points. */
constexpr double kBandBinRate = 1000.0;
/** Rising peaks kept for the onset; fewer than this rise within 20 dB of each other in any response. */
constexpr std::size_t kMaxRecords = 4096;

std::size_t binSizeFor(double sampleRate, double binRate)
{
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(sampleRate / binRate)));
}

double square(double x)
{
    return x * x;
}

std::vector<double> from(const std::vector<double>& bins, std::size_t first)
{
    return {bins.begin() + static_cast<std::ptrdiff_t>(std::min(first, bins.size())), bins.end()};
}
} // namespace

void DecayAccumulator::prepare(double sampleRate, double maxSeconds)
{
    rate = sampleRate;
    capacitySamples = static_cast<std::size_t>(std::ceil(maxSeconds * sampleRate));
    broadbandBin.size = binSizeFor(sampleRate, kBroadbandBinRate);
    broadband.reserve(capacitySamples / broadbandBin.size + 1);
    for (std::size_t b = 0; b < kNumDecayBands; ++b)
    {
        bandBins[b].size = binSizeFor(sampleRate, kBandBinRate);
        bands[b].reserve(capacitySamples / bandBins[b].size + 1);
    }
    window.size = std::max<std::size_t>(1, static_cast<std::size_t>(kRangeWindowSeconds * sampleRate));
    records.reserve(kMaxRecords);
    restart();
}

void DecayAccumulator::restart()
{
    numSamples = 0;
    peak = 0.0f;
    records.clear();
    broadband.clear();
    broadbandBin.filled = 0;
    broadbandBin.sum = 0.0;
    for (std::size_t b = 0; b < kNumDecayBands; ++b)
    {
        bands[b].clear();
        bandBins[b].filled = 0;
        bandBins[b].sum = 0.0;
    }
    window.filled = 0;
    window.sum = 0.0;
    loudestWindow = lastWindow = 0.0;

    using Section = ButterworthBiquad;
    constexpr auto& q = Section::kFourthOrderQ;
    const double lowMid = DecayBandEdges::lowMidHz, midHigh = DecayBandEdges::midHighHz;
    for (auto& f : filters)
        for (int s = 0; s < 2; ++s)
        {
            f.low[s] = Section::make(false, lowMid, q[s], rate);
            f.midHigh[s] = Section::make(true, lowMid, q[s], rate);
            f.midLow[s] = Section::make(false, midHigh, q[s], rate);
            f.high[s] = Section::make(true, midHigh, q[s], rate);
        }
}

void DecayAccumulator::addEnergy(std::vector<double>& bins, Bin& bin, double energy)
{
    bin.sum += energy;
    if (++bin.filled < bin.size)
        return;
    if (bins.size() < bins.capacity())
        bins.push_back(bin.sum);
    bin.filled = 0;
    bin.sum = 0.0;
}

void DecayAccumulator::notePeak(std::size_t index, float level)
{
    peak = level;
    if (records.size() == kMaxRecords)
    {
        // Peaks more than 20 dB below this one can no longer be the onset.
        const auto stale = std::find_if(records.begin(), records.end(),
                                        [this](const Record& r) { return r.level >= kOnsetFraction * peak; });
        records.erase(records.begin(), stale);
    }
    if (records.size() < kMaxRecords)
        records.push_back({index, level});
}

void DecayAccumulator::add(const float* left, const float* right, std::size_t count)
{
    count = std::min(count, capacitySamples - std::min(capacitySamples, numSamples));
    for (std::size_t i = 0; i < count; ++i)
    {
        const float level = std::max(std::abs(left[i]), std::abs(right[i]));
        if (level > peak)
            notePeak(numSamples + i, level);

        const double energy = square(left[i]) + square(right[i]);
        addEnergy(broadband, broadbandBin, energy);

        window.sum += energy;
        if (++window.filled == window.size)
        {
            loudestWindow = std::max(loudestWindow, window.sum);
            lastWindow = window.sum;
            window.filled = 0;
            window.sum = 0.0;
        }

        std::array<double, kNumDecayBands> bandEnergy{};
        const float in[2] = {left[i], right[i]};
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = filters[static_cast<std::size_t>(ch)];
            const double x = in[ch];
            const double low = f.low[1].process(f.low[0].process(x));
            const double mid =
                f.midLow[1].process(f.midLow[0].process(f.midHigh[1].process(f.midHigh[0].process(x))));
            const double high = f.high[1].process(f.high[0].process(x));
            bandEnergy[kLowBand] += square(low);
            bandEnergy[kMidBand] += square(mid);
            bandEnergy[kHighBand] += square(high);
        }
        for (std::size_t b = 0; b < kNumDecayBands; ++b)
            addEnergy(bands[b], bandBins[b], bandEnergy[b]);
    }
    numSamples += count;
}

double DecayAccumulator::getDropDb() const
{
    if (loudestWindow <= 0.0)
        return 0.0;
    return lastWindow > 0.0 ? 10.0 * std::log10(loudestWindow / lastWindow)
                            : std::numeric_limits<double>::infinity();
}

std::size_t DecayAccumulator::onsetSample() const
{
    for (const auto& r : records)
        if (r.level >= kOnsetFraction * peak)
            return r.index;
    return 0;
}

DecaySummary DecayAccumulator::summarise() const
{
    DecaySummary summary;
    summary.lengthSeconds = static_cast<double>(numSamples) / rate;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    summary.broadband = {nan, nan, nan, 0.0};
    summary.bands.fill(summary.broadband);
    if (peak <= 0.0f)
        return summary;

    summary.silent = false;
    const std::size_t onset = onsetSample();
    summary.onsetSeconds = static_cast<double>(onset) / rate;

    const std::size_t broadbandStep = broadbandBin.size;
    summary.broadband =
        decayTimes(from(broadband, onset / broadbandStep), rate / static_cast<double>(broadbandStep));

    const std::size_t bandStep = bandBins[0].size;
    summary.curveStepSeconds = static_cast<double>(bandStep) / rate;
    for (std::size_t b = 0; b < kNumDecayBands; ++b)
    {
        const auto energy = from(bands[b], onset / bandStep);
        summary.bands[b] = decayTimes(energy, rate / static_cast<double>(bandStep));
        const auto curve = schroederCurveDb(energy);
        summary.curvesDb[b].assign(curve.begin(), curve.end());
    }
    return summary;
}

std::size_t DecayAccumulator::getReservedBytes() const
{
    std::size_t bytes = broadband.capacity() * sizeof(double) + records.capacity() * sizeof(Record);
    for (const auto& band : bands)
        bytes += band.capacity() * sizeof(double);
    return bytes;
}

} // namespace tessmark::analysis
