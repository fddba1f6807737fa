#pragma once

#include "analysis/ButterworthBiquad.h"
#include "analysis/IrAnalysis.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessmark::analysis
{

/** The decay display's three bands: low up to 500 Hz, mid from 500 Hz to 2 kHz, high above 2 kHz. */
enum DecayBand
{
    kLowBand,
    kMidBand,
    kHighBand,
    kNumDecayBands
};

struct DecayBandEdges
{
    static constexpr double lowMidHz = 500.0;
    static constexpr double midHighHz = 2000.0;
};

/** What the decay display shows of one impulse response. */
struct DecaySummary
{
    bool silent = true;            // nothing came out: no curves, no figures
    double onsetSeconds = 0.0;     // from the impulse to the onset: the curves start there
    double curveStepSeconds = 0.0; // between two points of a curve
    double lengthSeconds = 0.0;    // of the measured response, from the impulse
    DecayTimes broadband{};
    std::array<DecayTimes, kNumDecayBands> bands{};
    /** Schroeder backward integration per band in dB, 0 dB at the onset, one point per step. */
    std::array<std::vector<float>, kNumDecayBands> curvesDb;
};

/** Measures a stereo impulse response while it is being rendered, block by block, in memory reserved
    once for the longest response: the broadband energy in bins of a few samples (the decay times fit
    lines over tenths of seconds and more), the three bands' energies in bins of a millisecond, and the
    onset as analyseImpulseResponse finds it. The figures come from the same decayTimes and
    schroederCurveDb the renderer's analysis uses. */
class DecayAccumulator
{
public:
    /** Reserves room for maxSeconds at sampleRate (allocates). */
    void prepare(double sampleRate, double maxSeconds);
    /** Starts a new response; keeps the memory. */
    void restart();
    void add(const float* left, const float* right, std::size_t numSamples);

    std::size_t getNumSamples() const noexcept { return numSamples; }
    bool isFull() const noexcept { return numSamples >= capacitySamples; }
    /** How far the last complete 10 ms window lies below the loudest so far, in dB; 0 before any sound. */
    double getDropDb() const;
    /** Decay times and band curves of what was added (allocates the copies it analyses). */
    DecaySummary summarise() const;
    std::size_t getReservedBytes() const;

private:
    struct Bin
    {
        std::size_t size = 1;
        std::size_t filled = 0;
        double sum = 0.0;
    };
    struct Record
    {
        std::size_t index;
        float level;
    };
    /** One section run on both channels at once: the two lanes share coefficients, and the compiler
        takes them as one vector. */
    struct StereoSection
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1[2] = {0.0, 0.0}, z2[2] = {0.0, 0.0};

        void design(const ButterworthBiquad& f)
        {
            b0 = f.b0;
            b1 = f.b1;
            b2 = f.b2;
            a1 = f.a1;
            a2 = f.a2;
            z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
        }
        void process(double (&x)[2])
        {
            for (int c = 0; c < 2; ++c)
            {
                const double y = b0 * x[c] + z1[c];
                z1[c] = b1 * x[c] - a1 * y + z2[c];
                z2[c] = b2 * x[c] - a2 * y;
                x[c] = y;
            }
        }
    };
    struct BandFilters
    {
        StereoSection low[2], midHigh[2], midLow[2], high[2];
    };

    static constexpr std::size_t kChunk = 256;
    void addChunk(const float* left, const float* right, std::size_t n);
    static void addEnergy(std::vector<double>& bins, Bin& bin, const double* energy, std::size_t n);
    void notePeak(std::size_t index, float level);
    std::size_t onsetSample() const;

    double rate = 0.0;
    std::size_t capacitySamples = 0;
    std::size_t numSamples = 0;
    float peak = 0.0f;
    std::vector<Record> records; // rising peaks, from which the onset follows once the peak is known
    std::vector<double> broadband;
    Bin broadbandBin;
    std::array<std::vector<double>, kNumDecayBands> bands;
    std::array<Bin, kNumDecayBands> bandBins;
    BandFilters filters;
    Bin window;
    std::vector<double> windowBins; // the windows one chunk completes
    mutable std::vector<double> scratchEnergy, scratchCurve;
    double loudestWindow = 0.0, lastWindow = 0.0;
};

} // namespace tessmark::analysis
