/*
 * Computes the five biquad coefficients for seven responses from a frequency over the sample rate,
 * a Q and a gain in dB, via the tangent K. The a coefficients weight the input and its two past
 * values; b1 and b2 weight the past outputs. Every known type overwrites all five.
 */
#include "dsp/Biquad.h"

#include "dsp/DspMath.h"

#include <cmath>

namespace tessmark
{

void Biquad::setup(int newType, double newFc, double newQ, double newPeakGain)
{
    type = newType;
    Fc = newFc;
    Q = newQ;
    peakGain = newPeakGain;

    // K stays finite only while Fc is under half the rate; Fc = 0.25 gives K = 1.
    const double K = std::tan(kPi * Fc);
    const double KK = K * K;
    // V is the linear amplitude of the gain's magnitude: 20 dB gives V = 10; the sign picks the
    // branch below.
    const double V = std::pow(10.0, std::fabs(peakGain) / 20.0);
    const double sqrt2 = std::sqrt(2.0);
    const double sqrt2V = std::sqrt(2.0 * V);
    double norm = 0.0;

    switch (type)
    {
    case lowpass:
        norm = 1.0 / (1.0 + K / Q + KK);
        a0 = KK * norm;
        a1 = 2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (KK - 1.0) * norm;
        b2 = (1.0 - K / Q + KK) * norm;
        break;
    case highpass:
        norm = 1.0 / (1.0 + K / Q + KK);
        a0 = norm;
        a1 = -2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (KK - 1.0) * norm;
        b2 = (1.0 - K / Q + KK) * norm;
        break;
    // With Fc = 0.25 and Q = 1: K = 1, norm = 1/3, a0 = 1/3, a2 = -1/3, b1 = 0, b2 = 1/3.
    case bandpass:
        norm = 1.0 / (1.0 + K / Q + KK);
        a0 = K / Q * norm;
        a1 = 0.0;
        a2 = -a0;
        b1 = 2.0 * (KK - 1.0) * norm;
        b2 = (1.0 - K / Q + KK) * norm;
        break;
    case notch:
        norm = 1.0 / (1.0 + K / Q + KK);
        a0 = (1.0 + KK) * norm;
        a1 = 2.0 * (KK - 1.0) * norm;
        a2 = a0;
        b1 = a1;
        b2 = (1.0 - K / Q + KK) * norm;
        break;
    case peak:
        // A boost puts V in the numerator, a cut in the denominator, so a cut of G dB exactly
        // inverts a boost of G dB; at 0 dB a0 = 1, a1 = b1, a2 = b2, a flat response.
        if (peakGain >= 0.0)
        {
            norm = 1.0 / (1.0 + K / Q + KK);
            a0 = (1.0 + V * K / Q + KK) * norm;
            a1 = 2.0 * (KK - 1.0) * norm;
            a2 = (1.0 - V * K / Q + KK) * norm;
            b1 = a1;
            b2 = (1.0 - K / Q + KK) * norm;
        }
        else
        {
            norm = 1.0 / (1.0 + V * K / Q + KK);
            a0 = (1.0 + K / Q + KK) * norm;
            a1 = 2.0 * (KK - 1.0) * norm;
            a2 = (1.0 - K / Q + KK) * norm;
            b1 = a1;
            b2 = (1.0 - V * K / Q + KK) * norm;
        }
        break;
    // The shelves ignore Q and use a fixed sqrt2 damping.
    case lowShelf:
        if (peakGain >= 0.0)
        {
            norm = 1.0 / (1.0 + sqrt2 * K + KK);
            a0 = (1.0 + sqrt2V * K + V * KK) * norm;
            a1 = 2.0 * (V * KK - 1.0) * norm;
            a2 = (1.0 - sqrt2V * K + V * KK) * norm;
            b1 = 2.0 * (KK - 1.0) * norm;
            b2 = (1.0 - sqrt2 * K + KK) * norm;
        }
        else
        {
            norm = 1.0 / (1.0 + sqrt2V * K + V * KK);
            a0 = (1.0 + sqrt2 * K + KK) * norm;
            a1 = 2.0 * (KK - 1.0) * norm;
            a2 = (1.0 - sqrt2 * K + KK) * norm;
            b1 = 2.0 * (V * KK - 1.0) * norm;
            b2 = (1.0 - sqrt2V * K + V * KK) * norm;
        }
        break;
    case highShelf:
        if (peakGain >= 0.0)
        {
            norm = 1.0 / (1.0 + sqrt2 * K + KK);
            a0 = (V + sqrt2V * K + KK) * norm;
            a1 = 2.0 * (KK - V) * norm;
            a2 = (V - sqrt2V * K + KK) * norm;
            b1 = 2.0 * (KK - 1.0) * norm;
            b2 = (1.0 - sqrt2 * K + KK) * norm;
        }
        else
        {
            norm = 1.0 / (V + sqrt2V * K + KK);
            a0 = (1.0 + sqrt2 * K + KK) * norm;
            a1 = 2.0 * (KK - 1.0) * norm;
            a2 = (1.0 - sqrt2 * K + KK) * norm;
            b1 = 2.0 * (KK - V) * norm;
            b2 = (V - sqrt2V * K + KK) * norm;
        }
        break;
    // An unknown type changes no coefficient, though the stored type and parameters are still
    // overwritten.
    default:
        break;
    }
}

} // namespace tessmark
