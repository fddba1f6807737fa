#pragma once

#include "engine/networks/FormantNetworkTables.h"
#include "engine/networks/HallNetwork.h"
#include "engine/networks/ReverbNetwork.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** Diffused input through three modulated formant band-passes (each two cascaded biquads, A then B, of
    one design) into a Hall ring of its own.

    Schedule. Per block: the input diffuser, the sums of both channels and their tanh; then the hall's
    ring, which steps this network's input filter in a free lane of its own and hands each chunk back
    (filteredUpTo) for the bands to write the ring's input there. Each chunk goes in runs of kDesignRun
    samples; while Mod moves the bands:

        per run     sine (tableRun) and freeze steps, the bands' input      scalar, state in registers
                    f[k][j] for the three bands                             4 samples per vector (float)
                    designs: per two samples three pairs side by side,      2 lanes of doubles, one
                      {0,1}[j], {0,1}[j+1], {2}[j, j+1] (make<3>)           division each (BandpassDesign)
        per sample  A0 A1 | A2 B0 | B1 B2    three pairs of lanes (SixBands); each B steps one sample
                    j  j  | j  j-1| j-1 j-1  behind its A, with that sample's design
        per run     B outputs -> ((0 + l0 y0) + l1 y1) + l2 y2 -> ring input, 4 samples per vector

    Every sample still gets its own design, as in the plain per-sample path (the same to double
    rounding: BandpassDesign), only a run ahead, as the designs depend on the sine alone. Where every
    tangent argument of a run is at most kShortTanRange (all formants at 22050 Hz and above) the tangent
    is the shorter rational (shortTanRatio), as close to the library's as the long one. Without Mod, once
   the designs match, the same pairs step with fixed designs (shapeSettled: only the sine's phase and the
   freeze step ahead); the first sample after a change goes sample by sample (formantStep). */
class FormantNetwork final : public ReverbNetwork,
                             public FormantState<HallNetwork>,
                             private HallNetwork::Feeder
{
public:
    void prepare(double rate) override;
    void reset() override;
    void updateCoefficients(const EngineValues& values) override;
    void process(float* left, float* right, int n) override;
    /** Mutes this network's input and holds the hall's loop together. */
    void setFreeze(bool on) override { setFrozen(on); }

    /** The formant stage alone: writes the hall's input for n samples of the (already diffused) block.
        Advances the freeze smoother, the LFO and the filter states. */
    void shapeFormants(const float* left, const float* right, float* hallInput, int n);

    double inverseRate = 1.0 / 44100.0;
    // Each band's last frequency (Hz, -1 for none yet) and its ratio to the rate.
    std::array<float, kFormants> lastFrequency{-1.0f, -1.0f, -1.0f};
    std::array<double, kFormants> lastFc{};
    bool avx512 = false; // take the AVX-512 builds: decided at preparation

private:
    /** A band's centre as a fraction of the rate, the same way in every path. */
    double centre(float hz) const { return static_cast<double>(hz) * inverseRate; }
    void designBand(size_t k, double fc);
    /** One sample of the formant stage after the input filter, given the sum of both channels and its
        low-passed tanh: one freeze and sine step and the bands; returns the hall's input. */
    float formantStep(float sum, float lowPassed);
    /** formantStep for sample i of the piece, into the hall's input. */
    void shapeSample(int i);
    void filteredUpTo(int from, int to) override;
    /** One piece of a block (at most kMaxNetworkBlock samples), and the samples the hall hands back: each
        built once for the baseline and once more for AVX-512. */
    void processPiece(float* l, float* r, int m);
    void processPieceAvx512(float* l, float* r, int m);
    void shapeSamples(int from, int to);
    /** Whether no sample would redesign a band: then shapeSettled may take samples from..to-1. */
    bool bandsSettled() const;
    void shapeSettled(int from, int to);
    /** While Mod moves the bands: every sample designs all three, a run of kDesignRun samples at a time
        ahead of the biquads (prepareRun), which then step as shapeSettled's pairs of lanes with them. */
    void shapeModulated(int from, int to);
#if defined(__SSE2__)
    /** Keeps a step's B outputs (B0 in the high lane of fromMixed, B1 and B2 in fromSeconds) in slot. */
    void keep(int slot, __m128d fromMixed, __m128d fromSeconds);
    /** The ring's input at samples base + from .. base + to - 1 of the piece from the kept slots. */
    void shapeKept(int base, int from, int to);
#endif
    void prepareRun(int from, int n);
    /** The bands' input for samples from..from+n-1 of the piece into runInput, stepping the freeze. */
    void runInputs(int from, int n);
    void shapeSamplesAvx512(int from, int to);

    // A piece's sums of both channels, their tanh and the input filter's outputs: kept here rather than on
    // the audio thread's stack.
    std::array<float, kMaxNetworkBlock> pieceSum{}, pieceTanh{}, pieceLowPassed{};
    // The piece's channels, which the bands overwrite with the hall's input once the sums are taken.
    float* hallLeft = nullptr;
    float* hallRight = nullptr;

    // One modulated run: each sample's input to the bands, sine and band frequencies, and the designs
    // (a0, b1, b2) of the first two bands side by side and of the third, sample j in slot j + 1.
    static constexpr int kDesignRun = 32;
    alignas(16) std::array<double, kDesignRun> runInput{};
    alignas(16) std::array<float, kDesignRun + 4> runSine{};
    alignas(16) std::array<std::array<float, kDesignRun + 4>, kFormants> runFrequency{};
    alignas(
        16) std::array<std::array<double, 2 * (kDesignRun + 2)>, 3> firstTwo{}; // an odd run designs one more
    alignas(16) std::array<std::array<double, kDesignRun + 2>, 3> third{};
    // The B biquads' outputs of a run (slot j: sample j - 1 of the run), B1 and B2 side by side.
    alignas(16) std::array<double, kDesignRun + 4> outB0{};
    alignas(16) std::array<double, 2 * (kDesignRun + 4)> outB12{};
};

} // namespace tessmark
