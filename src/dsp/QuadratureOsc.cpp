/*
 * Builds nine one-period wavetables once per process and steps the oscillator through them.
 * sharedTables fills one array on first use, and the table accessor and every oscillator read it
 * through a pointer to its first row. Each step interpolates at the phase or takes the random
 * values. A phase wrap redraws the random pair, except in readQuadrature.
 */
#include "dsp/QuadratureOsc.h"

#include "dsp/ModSeed.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

namespace
{

constexpr int N = KX_QuadratureOsc::kTableSize;

// 9 x 4096 doubles is ~300 KB; with dozens of oscillators in the engine one shared copy is enough.
struct SharedTables
{
    // Rows are contiguous, so row t starts t * N entries past entries[0][0], which is how the
    // oscillators offset into it.
    double entries[KX_QuadratureOsc::kNumTables][N];
};

void buildTables(SharedTables& t)
{
    const double n = static_cast<double>(N);
    const double quarter = n / 4.0;
    const double half = n / 2.0;
    for (int i = 0; i < N; ++i)
    {
        const double x = static_cast<double>(i);
        t.entries[0][i] = std::sin(2.0 * kPi * x / n);
        t.entries[1][i] = std::cos(2.0 * kPi * x / n);

        // Triangle: 0 rising to 1 over the first quarter, falling to -1 by three quarters, then
        // back toward 0; with N = 4096, entry 1024 is 1 and entry 3072 is -1.
        if (x < quarter)
            t.entries[2][i] = x / quarter;
        else if (x < half + quarter)
            t.entries[2][i] = 1.0 - 2.0 * (x - quarter) / half;
        else
            t.entries[2][i] = (x - (half + quarter)) / quarter - 1.0;

        // Ramp up: 0 toward 1 over the first half, then from 1/half - 1 (about -0.9995 at entry
        // 2048) up to 0 at the last entry.
        t.entries[3][i] = x < half ? x / half : (x - (half - 1.0)) / half - 1.0;
        t.entries[4][i] = -t.entries[3][i];
        t.entries[5][i] = x < half ? 1.0 : -1.0;

        const double arg = kPi * x / n;
        // Entry 0 is set to 0 directly because arg is 0 there; later entries fall toward -1 as arg
        // nears pi.
        t.entries[7][i] = i == 0 ? 0.0 : 2.0 * std::sin(arg) / arg - 1.0;
    }

    double r = 0.0;
    for (int i = 0; i < N; ++i)
    {
        // One-pole smoothing of the square with coefficient 0.005, starting from 0, so entry 0 is
        // 0.005.
        r = r + (t.entries[5][i] - r) * 0.005;
        t.entries[6][i] = r;
    }

    for (int i = 0; i < N; ++i)
        t.entries[8][i] = t.entries[7][N - 1 - i];
}

const SharedTables& sharedTables()
{
    static SharedTables tables; // zero-initialised storage, filled once below
    // The static bool's initialiser runs buildTables exactly once, and the language makes
    // concurrent first calls wait for it.
    static const bool built = (buildTables(tables), true);
    (void)built;
    return tables;
}

} // namespace

const double* KX_QuadratureOsc::table(int t)
{
    return sharedTables().entries[t];
}

KX_QuadratureOsc::KX_QuadratureOsc()
    : randomSeed(static_cast<uint64_t>(ModSeed::next())), tables(&sharedTables().entries[0][0])
{
    smoothA = smoothingCoefficient(1.0, sampleRate);
    smoothB = 1.0f - smoothA;
}

void KX_QuadratureOsc::prepare(double fs)
{
    sampleRate = fs;
    smoothA = smoothingCoefficient(1.0, fs);
    smoothB = 1.0f - smoothA;
    // Index step per sample: at 48 kHz a 2 Hz rate gives 4096 * 2 / 48000 ≈ 0.171, one period
    // every 24000 samples.
    increment = static_cast<float>(static_cast<double>(tableSize) * static_cast<double>(rate) / sampleRate);
}

void KX_QuadratureOsc::setRate(double hz)
{
    rate = static_cast<float>(hz);
    increment = static_cast<float>(static_cast<double>(tableSize) * hz / sampleRate);
}

float KX_QuadratureOsc::nextRandomFloat()
{
    randomSeed = (randomSeed * 0x5deece66dULL + 11ULL) & 0xffffffffffffULL;
    const auto bits = static_cast<uint32_t>(randomSeed >> 16);
    // A value near 2^32 can round up to 2^32 when converted to float, giving exactly 1.0; the min
    // keeps the result below 1.
    const float result = static_cast<float>(bits) * (1.0f / 4294967296.0f);
    return std::min(result, 0.99999988f);
}

void KX_QuadratureOsc::advanceScaled(double scale)
{
    if (shape >= 0 && shape < kNumTables)
    {
        const int k = static_cast<int>(phase);
        const double* t = tables + shape * kTableSize;
        const double xm1 = t[wrapIndex(k - 1, tableSize)];
        const double x0 = t[wrapIndex(k, tableSize)];
        const double x1 = t[wrapIndex(k + 1, tableSize)];
        const double x2 = t[wrapIndex(k + 2, tableSize)];
        const auto f = static_cast<double>(phase - static_cast<float>(k));
        const double c1 = (x1 - xm1) * 0.5;
        const double c3 = 1.5 * (x0 - x1) + (x2 - xm1) * 0.5;
        const double c2 = xm1 - x0 + c1 - c3;
        // Hermite cubic that passes through x0 at f = 0 and x1 at f = 1, with slopes taken from
        // the neighbours; any other shape outside 0..10 leaves value as it was.
        value = ((c3 * f + c2) * f + c1) * f + x0;
    }
    else if (shape == rand)
    {
        value = heldBipolar;
    }
    else if (shape == randSmooth)
    {
        smoothCurrent = randomTarget * smoothB + smoothCurrent * smoothA;
        value = static_cast<double>(smoothCurrent);
    }
    advancePhase(static_cast<float>(scale * static_cast<double>(increment)));
}

void KX_QuadratureOsc::readQuadrature()
{
    const int k = static_cast<int>(phase);
    const int k0 = wrapIndex(k, tableSize);
    const int k1 = wrapIndex(k + 1, tableSize);
    const auto f = static_cast<double>(phase - static_cast<float>(k));
    const double* sinT = tables + sine * kTableSize;
    const double* cosT = tables + cosine * kTableSize;
    const double* sqT = tables + square * kTableSize;
    quadSin = guard(f * sinT[k1] + (1.0 - f) * sinT[k0]);
    quadCos = guard(f * cosT[k1] + (1.0 - f) * cosT[k0]);
    quadSquare = guard(f * sqT[k1] + (1.0 - f) * sqT[k0]);
    // The phase moves here without going through advancePhase, so a wrap draws no new random pair;
    // one subtraction is enough while increment stays below tableSize.
    phase += increment;
    if (phase >= static_cast<float>(tableSize))
        phase -= static_cast<float>(tableSize);
}

} // namespace tessmark
