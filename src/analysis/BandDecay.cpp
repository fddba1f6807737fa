#include "analysis/BandDecay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessmark::analysis
{
namespace
{
/** Rate of the broadband energy bins: a sixth of a millisecond, where the shortest decay time the fits
    take spans a tenth of a second and more. */
constexpr double kBroadbandBinRate = 6000.0;
/** Rate of the band energy bins and of the curves' points. */
constexpr double kBandBinRate = 1000.0;
/** Mean energy per sample below which a window does not start the response: -120 dB. */
constexpr double kAudibleWindowEnergy = 1.0e-12;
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
    windowBins.reserve(kChunk / window.size + 2);
    records.reserve(kMaxRecords);
    // The analysis works on copies from the onset on; held here, they are touched once, not per render.
    scratchEnergy.reserve(broadband.capacity());
    scratchCurve.reserve(broadband.capacity());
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
    for (int s = 0; s < 2; ++s)
    {
        filters.low[s].design(Section::make(false, lowMid, q[s], rate));
        filters.midHigh[s].design(Section::make(true, lowMid, q[s], rate));
        filters.midLow[s].design(Section::make(false, midHigh, q[s], rate));
        filters.high[s].design(Section::make(true, midHigh, q[s], rate));
    }
}

void DecayAccumulator::addEnergy(std::vector<double>& bins, Bin& bin, const double* energy, std::size_t n)
{
    // Local copies: a running sum kept in the member would pass through memory on every sample.
    double sum = bin.sum;
    std::size_t filled = bin.filled;
    const std::size_t size = bin.size;
    for (std::size_t i = 0; i < n; ++i)
    {
        sum += energy[i];
        if (++filled < size)
            continue;
        if (bins.size() < bins.capacity())
            bins.push_back(sum);
        filled = 0;
        sum = 0.0;
    }
    bin.sum = sum;
    bin.filled = filled;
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
    for (std::size_t done = 0; done < count;)
    {
        const std::size_t n = std::min(kChunk, count - done);
        addChunk(left + done, right + done, n);
        done += n;
    }
}

void DecayAccumulator::addChunk(const float* left, const float* right, std::size_t n)
{
    // The filters run on a copy with their outputs in local arrays: members written every sample would
    // go through memory each time.
    double energy[kChunk], bandEnergy[kNumDecayBands][kChunk];
    auto f = filters;
    for (std::size_t i = 0; i < n; ++i)
    {
        double low[2] = {left[i], right[i]};
        double mid[2] = {low[0], low[1]};
        double high[2] = {low[0], low[1]};
        energy[i] = square(low[0]) + square(low[1]);
        for (int s = 0; s < 2; ++s)
        {
            f.low[s].process(low);
            f.midHigh[s].process(mid);
            f.high[s].process(high);
        }
        for (int s = 0; s < 2; ++s)
            f.midLow[s].process(mid);
        bandEnergy[kLowBand][i] = square(low[0]) + square(low[1]);
        bandEnergy[kMidBand][i] = square(mid[0]) + square(mid[1]);
        bandEnergy[kHighBand][i] = square(high[0]) + square(high[1]);
    }
    filters = f;

    for (std::size_t i = 0; i < n; ++i)
    {
        const float level = std::max(std::abs(left[i]), std::abs(right[i]));
        if (level > peak)
            notePeak(numSamples + i, level);
    }
    addEnergy(broadband, broadbandBin, energy, n);
    addEnergy(windowBins, window, energy, n);
    for (const double w : windowBins)
    {
        // A trace far below any reverb (the dry path's leak at full Mix) is not yet the response, and
        // the silence of a pre-delay after it is not its end.
        if (loudestWindow <= 0.0 && w < kAudibleWindowEnergy * static_cast<double>(window.size))
            continue;
        loudestWindow = std::max(loudestWindow, w);
        lastWindow = w;
    }
    windowBins.clear();
    for (std::size_t b = 0; b < kNumDecayBands; ++b)
        addEnergy(bands[b], bandBins[b], bandEnergy[b], n);
    numSamples += n;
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

    const auto fromOnset = [&](const std::vector<double>& bins, std::size_t binSize)
    {
        const auto first = std::min(onset / binSize, bins.size());
        scratchEnergy.assign(bins.begin() + static_cast<std::ptrdiff_t>(first), bins.end());
        return decayTimes(scratchEnergy, rate / static_cast<double>(binSize), scratchCurve);
    };
    summary.broadband = fromOnset(broadband, broadbandBin.size);

    const std::size_t bandStep = bandBins[0].size;
    summary.curveStepSeconds = static_cast<double>(bandStep) / rate;
    for (std::size_t b = 0; b < kNumDecayBands; ++b)
    {
        summary.bands[b] = fromOnset(bands[b], bandStep);
        summary.curvesDb[b].assign(scratchCurve.begin(), scratchCurve.end());
    }
    return summary;
}

std::size_t DecayAccumulator::getReservedBytes() const
{
    std::size_t bytes =
        (broadband.capacity() + scratchEnergy.capacity() + scratchCurve.capacity()) * sizeof(double) +
        records.capacity() * sizeof(Record);
    for (const auto& band : bands)
        bytes += band.capacity() * sizeof(double);
    return bytes;
}

} // namespace tessmark::analysis
