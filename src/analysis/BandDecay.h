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
    struct ChannelFilters
    {
        ButterworthBiquad low[2], midHigh[2], midLow[2], high[2];
    };

    void addEnergy(std::vector<double>& bins, Bin& bin, double energy);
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
    std::array<ChannelFilters, 2> filters;
    Bin window;
    double loudestWindow = 0.0, lastWindow = 0.0;
};

} // namespace tessmark::analysis
