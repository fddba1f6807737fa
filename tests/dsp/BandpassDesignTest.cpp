#include "dsp/BandpassDesign.h"
#include "dsp/Biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessmark
{
namespace
{

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Biquad biquadOf(const BandpassDesign& d)
{
    Biquad b;
    b.type = Biquad::bandpass;
    b.a0 = d.a0;
    b.a1 = 0.0;
    b.a2 = -d.a0;
    b.b1 = d.b1;
    b.b2 = d.b2;
    return b;
}

/** Gain (linear) of a biquad on a unit sine at f (fraction of the rate), once it has settled: the
    output's sine and cosine parts by least squares, exact for a pure tone whatever the window. */
double gainAt(Biquad b, double f)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (int n = 0; n < 80000; ++n)
    {
        const double s = std::sin(2.0 * kPi * f * n);
        const double c = std::cos(2.0 * kPi * f * n);
        const double y = b.process(s);
        if (n < 40000)
            continue;
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double bc = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + bc * bc);
}

struct Case
{
    double fc, q;
};

// From a low formant at a high rate to a high one at the lowest rate, the Q range Formant uses and beyond.
const Case kCases[] = {{119.0 / 192000.0, 4.7071},
                       {238.0 / 96000.0, 0.7071},
                       {730.0 / 48000.0, 2.0},
                       {1100.0 / 44100.0, 4.7071},
                       {3675.0 / 22050.0, 0.7071},
                       {0.3, 10.0},
                       {0.4, 0.5}};

// Each coefficient within a few double steps of Biquad::setup's band-pass: the one division changes the
// rounding only.
TEST(BandpassDesign, AgreesWithTheBiquadSetupToDoubleRounding)
{
    for (const auto& c : kCases)
    {
        Biquad want;
        want.setup(Biquad::bandpass, c.fc, c.q, 0.0);
        const BandpassDesign d = BandpassDesign::make(c.fc, 1.0 / c.q);
        EXPECT_NEAR(d.a0, want.a0, 4e-15 * want.a0) << c.fc;
        EXPECT_NEAR(d.b1, want.b1, 4e-15) << c.fc;
        EXPECT_NEAR(d.b2, want.b2, 4e-15) << c.fc;
        EXPECT_EQ(want.a1, 0.0);
        EXPECT_EQ(want.a2, -want.a0);
#if defined(__SSE2__)
        // With the shorter tangent, where it serves: as close to setup.
        if (kPi * c.fc <= kShortTanRange)
        {
            const __m128d fc = _mm_set1_pd(c.fc);
            BandpassDesign2 pair;
            BandpassDesign2::make<1, true>(&fc, _mm_set1_pd(1.0 / c.q), &pair);
            EXPECT_NEAR(_mm_cvtsd_f64(pair.a0), want.a0, 4e-15 * want.a0) << c.fc;
            EXPECT_NEAR(_mm_cvtsd_f64(pair.b1), want.b1, 4e-15) << c.fc;
            EXPECT_NEAR(_mm_cvtsd_f64(pair.b2), want.b2, 4e-15) << c.fc;
        }
#endif
    }
}

// What the design is for: unit gain at the centre and -3 dB at the band's edges, which the bilinear
// transform places where the warped frequencies are w0 / Q apart around w0 (w1 w2 = w0^2).
TEST(BandpassDesign, UnitGainAtTheCentreAndHalfPowerAtTheEdges)
{
    for (const auto& c : kCases)
    {
        const Biquad b = biquadOf(BandpassDesign::make(c.fc, 1.0 / c.q));
        EXPECT_NEAR(gainAt(b, c.fc), 1.0, 1e-3) << c.fc;
        const double w0 = std::tan(kPi * c.fc);
        const double half = 0.5 * w0 / c.q;
        const double w2 = half + std::sqrt(half * half + w0 * w0);
        const double w1 = w0 * w0 / w2;
        for (const double w : {w1, w2})
        {
            const double f = std::atan(w) / kPi;
            if (f < 0.45)
            {
                EXPECT_NEAR(gainAt(b, f), std::sqrt(0.5), 2e-3) << c.fc << " edge at " << f;
            }
        }
    }
}

#if defined(__SSE2__)
// Two designs side by side give each single design to the bit, in either lane and with either lane
// beyond the rational tangent's range (cut-offs above 0.41 of the rate take the library's tan).
TEST(BandpassDesign, TwoLanesGiveTheSingleDesignsToTheBit)
{
    double fc = 1e-5;
    for (int n = 0; n < 3000; ++n, fc *= 1.0032)
    {
        const double other = 0.49 - fc;
        const double iq = 1.0 / (0.5 + 0.001 * n);
        const BandpassDesign2 two = BandpassDesign2::make(_mm_setr_pd(fc, other), _mm_set1_pd(iq));
        alignas(16) double a0[2], b1[2], b2[2];
        _mm_store_pd(a0, two.a0);
        _mm_store_pd(b1, two.b1);
        _mm_store_pd(b2, two.b2);
        const BandpassDesign lo = BandpassDesign::make(fc, iq);
        const BandpassDesign hi = BandpassDesign::make(other, iq);
        ASSERT_TRUE(sameBits(a0[0], lo.a0) && sameBits(b1[0], lo.b1) && sameBits(b2[0], lo.b2)) << fc;
        ASSERT_TRUE(sameBits(a0[1], hi.a0) && sameBits(b1[1], hi.b1) && sameBits(b2[1], hi.b2)) << other;
        // Where the caller vouches for the range, the unchecked designs are the same.
        if (kPi * std::max(fc, other) <= kPreciseTanRange)
        {
            const BandpassDesign2 unchecked =
                BandpassDesign2::make(_mm_setr_pd(fc, other), _mm_set1_pd(iq), false);
            ASSERT_EQ(_mm_movemask_pd(_mm_cmpeq_pd(unchecked.a0, two.a0)) &
                          _mm_movemask_pd(_mm_cmpeq_pd(unchecked.b1, two.b1)) &
                          _mm_movemask_pd(_mm_cmpeq_pd(unchecked.b2, two.b2)),
                      3)
                << fc;
        }
    }
}

// Each lane is its Biquad, the design changing every step as a modulated band's does.
TEST(BandpassDesign, LanesStepAsTheirBiquads)
{
    Biquad plain[2];
    BandpassLanes2 lanes;
    uint32_t seed = 99u;
    for (int n = 0; n < 20000; ++n)
    {
        const double fc[2] = {(700.0 + 200.0 * std::sin(0.001 * n)) / 48000.0,
                              (2400.0 + 900.0 * std::sin(0.0003 * n)) / 48000.0};
        const double iq[2] = {1.0 / 4.7, 1.0 / 0.7};
        seed = seed * 1664525u + 1013904223u;
        const double x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const BandpassDesign2 d = BandpassDesign2::make(_mm_setr_pd(fc[0], fc[1]), _mm_setr_pd(iq[0], iq[1]));
        alignas(16) double y[2];
        _mm_store_pd(y, lanes.process(_mm_setr_pd(x, -0.5 * x), d));
        for (int k = 0; k < 2; ++k)
        {
            const BandpassDesign one = BandpassDesign::make(fc[k], iq[k]);
            Biquad& b = plain[k];
            b.a0 = one.a0;
            b.a1 = 0.0;
            b.a2 = -one.a0;
            b.b1 = one.b1;
            b.b2 = one.b2;
            const double want = b.process(k == 0 ? x : -0.5 * x);
            ASSERT_TRUE(sameBits(y[k], want) || (y[k] == 0.0 && want == 0.0)) << "sample " << n;
        }
    }
}
#endif

} // namespace
} // namespace tessmark
