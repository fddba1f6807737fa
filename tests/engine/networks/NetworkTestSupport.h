#pragma once

#include "dsp/ModSeed.h"
#include "engine/networks/ReverbNetwork.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessmark::test
{

/** Decay time as the Time parameter maps it (ms), for a normalised Time t. */
inline float decayMsFor(float t, float skew = 0.25f)
{
    return 0.1f + 19999.9f * std::pow(t, 1.0f / skew);
}

struct StereoSignal
{
    std::vector<float> left, right;
};

/** Runs `input` (mono, fed to the channels picked) through a network in blocks of `block` samples and
    returns `length` samples of output. */
inline StereoSignal render(ReverbNetwork& network, const std::vector<float>& input, size_t length,
                           bool feedLeft = true, bool feedRight = true, int block = 512)
{
    StereoSignal out;
    out.left.assign(length, 0.0f);
    out.right.assign(length, 0.0f);
    for (size_t n = 0; n < length; ++n)
    {
        const float x = n < input.size() ? input[n] : 0.0f;
        out.left[n] = feedLeft ? x : 0.0f;
        out.right[n] = feedRight ? x : 0.0f;
    }
    for (size_t start = 0; start < length; start += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min(static_cast<size_t>(block), length - start));
        network.process(out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}

inline std::vector<float> impulse(float amplitude = 1.0f)
{
    return {amplitude};
}

/** Sum of squares over [from, to). */
inline double energy(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t n = from; n < std::min(to, x.size()); ++n)
        e += static_cast<double>(x[n]) * static_cast<double>(x[n]);
    return e;
}

/** T60 in seconds from Schroeder's backward integration: the slope of the energy decay curve between
    -5 dB and -5 - range dB, extrapolated to 60 dB (range 20: T20, 30: T30). Returns 0 when the curve never
    falls that far. */
inline double schroederT60(const std::vector<float>& ir, double fs, double rangeDb = 20.0)
{
    std::vector<double> edc(ir.size() + 1, 0.0);
    for (size_t n = ir.size(); n-- > 0;)
        edc[n] = edc[n + 1] + static_cast<double>(ir[n]) * static_cast<double>(ir[n]);
    const double total = edc[0];
    if (total <= 0.0)
        return 0.0;

    // Least-squares line through the EDC (in dB) between the two levels.
    const double hi = -5.0, lo = -5.0 - rangeDb;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t n = 0; n < ir.size(); ++n)
    {
        const double db = 10.0 * std::log10(std::max(edc[n] / total, 1e-30));
        if (db > hi)
            continue;
        if (db < lo)
            break;
        const double t = static_cast<double>(n) / fs;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    if (count < 2)
        return 0.0;
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx); // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

inline bool allFinite(const StereoSignal& s)
{
    for (size_t n = 0; n < s.left.size(); ++n)
        if (!std::isfinite(s.left[n]) || !std::isfinite(s.right[n]))
            return false;
    return true;
}

inline float peak(const StereoSignal& s)
{
    float p = 0.0f;
    for (size_t n = 0; n < s.left.size(); ++n)
        p = std::max({p, std::abs(s.left[n]), std::abs(s.right[n])});
    return p;
}

} // namespace tessmark::test
