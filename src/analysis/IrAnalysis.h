#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tessmark::analysis
{

/** Decay times in seconds; NaN where the response has too little dynamic range for the fit (a short or
    noisy response), never a guess. */
struct DecayTimes
{
    double edt;     // 0 .. -10 dB, times 6
    double t20;     // -5 .. -25 dB, times 3
    double t30;     // -5 .. -35 dB, times 2
    double rangeDb; // from the loudest 10 ms of the response to its last 10 ms
};

/** The onset is the first sample of either channel within 20 dB of the response's peak. */
constexpr float kOnsetFraction = 0.1f;

/** Level windows of dynamicRangeDb. */
constexpr double kRangeWindowSeconds = 0.010;

constexpr std::array<double, 7> kOctaveCentresHz{125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
constexpr std::size_t kNumOctaveBands = kOctaveCentresHz.size();

struct IrAnalysis
{
    double sampleRate = 0.0;
    double lengthSeconds = 0.0;
    double onsetSeconds = 0.0; // first sample within 20 dB of the peak; decay curves start here
    double peakDb = 0.0;       // dBFS, both channels
    double iacc = 0.0;         // of the tail (from the onset + 80 ms), lags up to +/- 1 ms; NaN if too short
    DecayTimes broadband{};
    std::array<DecayTimes, kNumOctaveBands> bands{};
    /** Bands above 0.45 times the rate cannot be measured and stay NaN. */
    std::array<bool, kNumOctaveBands> bandMeasured{};
};

/** Analyses a stereo impulse response (right may equal left for a mono one). The decay curves use the
    energy of both channels together. */
IrAnalysis analyseImpulseResponse(const float* left, const float* right, std::size_t numSamples,
                                  double sampleRate);

/** Energy of both channels per sample, from the onset on. */
std::vector<double> energyFrom(const float* left, const float* right, std::size_t numSamples,
                               std::size_t start);

/** Schroeder backward integration in dB relative to the total energy (0 dB at the first sample); -inf
    past the last non-zero sample. */
std::vector<double> schroederCurveDb(const std::vector<double>& energy);
/** The same into curve, which allocates nothing when its capacity suffices. */
void schroederCurveDb(const std::vector<double>& energy, std::vector<double>& curve);

/** Fits a line to the curve between two levels (dB, first crossing of each) and returns the time to
    fall 60 dB at that slope, or NaN when the curve does not reach the lower level. */
double decayTimeFromCurve(const std::vector<double>& curveDb, double sampleRate, double fromDb, double toDb);

/** From the loudest 10 ms of the energy to its last 10 ms, in dB. */
double dynamicRangeDb(const std::vector<double>& energy, double sampleRate);

/** Decay times from energy that starts at the onset. A figure needs 10 dB more dynamic range than its
    fit spans (20 dB for EDT, 35 dB for T20, 45 dB for T30); without it, it is NaN. */
DecayTimes decayTimes(const std::vector<double>& energy, double sampleRate);
/** The same with the memory for the decay curve supplied (it holds the curve afterwards). */
DecayTimes decayTimes(const std::vector<double>& energy, double sampleRate, std::vector<double>& curve);

/** The signal through an octave band-pass (fourth-order Butterworth high- and low-pass at the band
    edges, f / sqrt 2 and f * sqrt 2). */
std::vector<float> octaveBand(const float* signal, std::size_t numSamples, double sampleRate,
                              double centreHz);

/** Maximum of the normalised interaural cross-correlation over lags up to maxLagSeconds. */
double interauralCrossCorrelation(const float* left, const float* right, std::size_t numSamples,
                                  double sampleRate, double maxLagSeconds = 0.001);

} // namespace tessmark::analysis
