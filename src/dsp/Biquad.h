#pragma once

namespace tessmark
{

/** Double-precision biquad (transposed direct form II) with the usual seven designs. */
struct Biquad
{
    enum Type
    {
        lowpass = 0,
        highpass = 1,
        bandpass = 2,
        notch = 3,
        peak = 4,
        lowShelf = 5,
        highShelf = 6
    };

    int type = lowpass;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
    double Fc = 0.5; // cut-off as a fraction of the sample rate
    double Q = 0.7071;
    double peakGain = 0.0; // dB
    double z1 = 0.0, z2 = 0.0;

    /** One tan and a pow (peak and shelves); a type outside 0..6 leaves the coefficients as they are. */
    void setup(int newType, double newFc, double newQ, double newPeakGain);

    void reset()
    {
        z1 = 0.0;
        z2 = 0.0;
    }

    /** Whether process() would return its input exactly: a design that came out as the identity (a peak
        at 0 dB does) with its state at rest. It then stays at rest, so callers may skip it. */
    bool passesThrough() const noexcept
    {
        return a0 == 1.0 && a1 == b1 && a2 == b2 && z1 == 0.0 && z2 == 0.0;
    }

    /** Five multiplies in double precision. */
    double process(double x)
    {
        const double y = a0 * x + z1;
        z1 = a1 * x + z2 - b1 * y;
        z2 = a2 * x - b2 * y;
        return y;
    }
};

} // namespace tessmark
