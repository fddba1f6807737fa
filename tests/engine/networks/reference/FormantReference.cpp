/*
 * Builds a stereo block from a diffuser, a bank of modulated band-pass formants summed to mono,
 * and a Hall ring that turns that mono feed into stereo. process cuts the block into chunks,
 * diffuses each in place, lets shapeFormants write the hall input, copies it to both channels and
 * runs the hall at hallGain. designBand is the one place band coefficients are set. prepare and
 * updateCoefficients pass it each formant frequency as a fraction of rate, and shapeFormants calls
 * it again whenever modulation moves a centre.
 */
#include "engine/networks/reference/FormantReference.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using K = FormantConstants;

void FormantNetwork::prepare(double newRate)
{
    prepareState(newRate, [this](size_t k, double hz) { designBand(k, hz / rate); });
}

void FormantNetwork::reset()
{
    resetState();
}

void FormantNetwork::designBand(size_t k, double fc)
{
    // Only bandA is designed. bandB receives copies of its coefficients and design fields, so each
    // formant is two identical sections in cascade, while bandB keeps its own filter state.
    bandA[k].setup(Biquad::bandpass, fc, q, 0.0);
    // Both halves of a formant share one design; copying saves the second tangent.
    bandB[k].type = bandA[k].type;
    bandB[k].a0 = bandA[k].a0;
    bandB[k].a1 = bandA[k].a1;
    bandB[k].a2 = bandA[k].a2;
    bandB[k].b1 = bandA[k].b1;
    bandB[k].b2 = bandA[k].b2;
    bandB[k].Fc = bandA[k].Fc;
    bandB[k].Q = bandA[k].Q;
    bandB[k].peakGain = bandA[k].peakGain;
}

void FormantNetwork::updateCoefficients(const EngineValues& values)
{
    updateState(values, [this](size_t k, double hz) { designBand(k, hz / rate); });
}

void FormantNetwork::shapeFormants(const float* left, const float* right, float* hallInput, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float frz = freeze.step();
        lfo.advanceShape(KX_QuadratureOsc::sine);
        const auto u = static_cast<float>(lfo.value);
        const float s = left[i] + right[i];
        const float lp = inputFilter.process(std::tanh(s));
        // Subtracting the low-passed, tanh-shaped sum leaves a high-passed input, and (1 - frz)
        // fades it to nothing as freeze reaches 1.
        const auto in = static_cast<double>((1.0f - frz) * K::kInputScale * (s - lp));

        float e = 0.0f;
        for (size_t k = 0; k < kFormants; ++k)
        {
            // The centre moves by u times half of modDepth times its frequency. For example, 800
            // Hz with u = 1 and modDepth = 1 gives 1200 Hz.
            const float f = frequency[k] + u * frequency[k] * 0.5f * modDepth;
            // The normalised fc is compared below with the design's stored Fc and Q, so a band is
            // redesigned only when modulation or q has changed it.
            const double fc = static_cast<double>(f) / rate;
            // Without modulation the design would come out the same every sample.
            if (fc != bandA[k].Fc || q != bandA[k].Q)
                designBand(k, fc);
            const auto y = static_cast<float>(bandB[k].process(bandA[k].process(in)));
            e += levelGain[k] * y;
        }
        hallInput[i] = K::kOutputGain * e;
    }
}

void FormantNetwork::process(float* left, float* right, int n)
{
    // The engine hands at most kMaxNetworkBlock samples; longer blocks go through in pieces all the same.
    for (int start = 0; start < n; start += kMaxNetworkBlock)
    {
        // The last chunk takes whatever is left. With a limit of 128, a 300-sample block runs as
        // 128, 128 and 44.
        const int m = std::min(kMaxNetworkBlock, n - start);
        float* l = left + start;
        float* r = right + start;
        diffuser.process(l, r, m, diffuseAmount);

        std::array<float, kMaxNetworkBlock> hallL;
        std::array<float, kMaxNetworkBlock> hallR;
        shapeFormants(l, r, hallL.data(), m);
        // The hall gets the same mono feed on both channels and processes them in place; its
        // result then replaces the block.
        std::copy(hallL.begin(), hallL.begin() + m, hallR.begin());
        hall.processWithLoopGain(hallL.data(), hallR.data(), m, hallGain);
        std::copy(hallL.begin(), hallL.begin() + m, l);
        std::copy(hallR.begin(), hallR.begin() + m, r);
    }
}

} // namespace tessmark::reference
