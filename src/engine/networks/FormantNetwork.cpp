#include "engine/networks/FormantNetwork.h"

#include "dsp/BandpassDesign.h"
#include "dsp/CpuFeatures.h"
#include "dsp/FastMath.h"
#include "dsp/PreciseTan.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tessmark
{

using K = FormantConstants;

void FormantNetwork::prepare(double newRate)
{
    inverseRate = 1.0 / newRate;
    lastFrequency.fill(-1.0f); // a new rate: the first sample divides again
    prepareState(newRate, [this](size_t k, double hz) { designBand(k, hz * inverseRate); });
    avx512 = cpu::useAvx512();
}

void FormantNetwork::reset()
{
    resetState();
}

void FormantNetwork::designBand(size_t k, double fc)
{
    // The band-pass of Biquad::setup without the gain terms a band-pass never uses, its tangent from a
    // rational within a few ulp of the library's: the designs come out the same to double rounding, far
    // below the float output. The modulated run designs two bands at a time with the same operations.
    const BandpassDesign d = BandpassDesign::make(fc, inverseQ);
    Biquad& a = bandA[k];
    a.type = Biquad::bandpass;
    a.Fc = fc;
    a.Q = q;
    a.peakGain = 0.0;
    a.a0 = d.a0;
    a.a1 = 0.0;
    a.a2 = -d.a0;
    a.b1 = d.b1;
    a.b2 = d.b2;

    // Both halves of a formant share one design.
    Biquad& b = bandB[k];
    b.type = a.type;
    b.a0 = a.a0;
    b.a1 = a.a1;
    b.a2 = a.a2;
    b.b1 = a.b1;
    b.b2 = a.b2;
    b.Fc = a.Fc;
    b.Q = a.Q;
    b.peakGain = a.peakGain;
}

void FormantNetwork::updateCoefficients(const EngineValues& values)
{
    updateState(values, [this](size_t k, double hz) { designBand(k, hz * inverseRate); });
}

void FormantNetwork::shapeFormants(const float* left, const float* right, float* hallInput, int n)
{
    // The input tanh does not depend on the filters: four at a time over a chunk first.
    constexpr int kChunk = 64;
    alignas(16) float tanhOfSum[kChunk];
    for (int i = 0; i < n; ++i)
    {
        const int c = i % kChunk;
        if (c == 0)
        {
            const int count = std::min(kChunk, n - i);
            for (int j = 0; j < count; ++j)
                tanhOfSum[j] = left[i + j] + right[i + j];
            libraryTanhN(tanhOfSum, count);
        }

        const float lp = satOnePoleLibraryStep(inputFilter, tanhOfSum[c]);
        hallInput[i] = formantStep(left[i] + right[i], lp);
    }
}

float FormantNetwork::formantStep(float sum, float lowPassed)
{
    const float frz = freeze.step();
    // Without modulation the sine is multiplied by zero: only its phase moves on.
    float u = 0.0f;
    if (modDepth != 0.0f)
    {
        lfo.advanceShape(KX_QuadratureOsc::sine);
        u = static_cast<float>(lfo.value);
    }
    else
    {
        lfo.advancePhaseOnly();
    }
    const auto in = static_cast<double>((1.0f - frz) * K::kInputScale * (sum - lowPassed));

    float e = 0.0f;
    for (size_t k = 0; k < kFormants; ++k)
    {
        const float f = frequency[k] + u * frequency[k] * 0.5f * modDepth;
        // Without modulation the frequency, and so the design, stays the same every sample: then neither
        // the division nor the design is repeated.
        if (f != lastFrequency[k])
        {
            lastFrequency[k] = f;
            lastFc[k] = centre(f);
        }
        const double fc = lastFc[k];
        if (fc != bandA[k].Fc || q != bandA[k].Q)
            designBand(k, fc);
        const auto y = static_cast<float>(bandB[k].process(bandA[k].process(in)));
        e += levelGain[k] * y;
    }
    return K::kOutputGain * e;
}

void FormantNetwork::shapeSample(int i)
{
    const auto j = static_cast<size_t>(i);
    hallLeft[i] = hallRight[i] = formantStep(pieceSum[j], pieceLowPassed[j]);
}

void FormantNetwork::filteredUpTo(int from, int to)
{
#if KELVANE_AVX512_PATH
    if (avx512)
    {
        shapeSamplesAvx512(from, to);
        return;
    }
#endif
    shapeSamples(from, to);
}

bool FormantNetwork::bandsSettled() const
{
    // Without modulation every sample asks for the same frequencies: once the designs match them, no
    // sample redesigns a band.
    if (modDepth != 0.0f)
        return false;
    for (size_t k = 0; k < kFormants; ++k)
        if (!(lastFrequency[k] == frequency[k] && lastFc[k] == bandA[k].Fc && q == bandA[k].Q))
            return false;
    return true;
}

KELVANE_INLINE_BODY void FormantNetwork::shapeSamples(int from, int to)
{
#if defined(__SSE2__)
    if (to > from && modDepth != 0.0f)
    {
        shapeModulated(from, to);
        return;
    }
    if (to > from && bandsSettled())
    {
        shapeSettled(from, to);
        return;
    }
#endif
    for (int i = from; i < to; ++i)
        shapeSample(i);
}

#if defined(__SSE2__)
namespace
{

/** The six band biquads as three pairs of lanes, {A0, A1}, {A2, B0} and {B1, B2}: each formant's second
    biquad (B) runs a step behind its first (A), so that all six step side by side, not two after two. At
    each step the A lanes take a sample and its designs, the B lanes the sample before and its designs. */
struct SixBands
{
    BandpassLanes2 firsts, mixed, seconds;
    __m128d firstOut = _mm_setzero_pd(), mixedOut = _mm_setzero_pd();

    SixBands(const std::array<Biquad, 3>& a, const std::array<Biquad, 3>& b)
    {
        firsts.z1 = _mm_setr_pd(a[0].z1, a[1].z1);
        firsts.z2 = _mm_setr_pd(a[0].z2, a[1].z2);
        mixed.z1 = _mm_setr_pd(a[2].z1, b[0].z1);
        mixed.z2 = _mm_setr_pd(a[2].z2, b[0].z2);
        seconds.z1 = _mm_setr_pd(b[1].z1, b[2].z1);
        seconds.z2 = _mm_setr_pd(b[1].z2, b[2].z2);
    }

    void store(std::array<Biquad, 3>& a, std::array<Biquad, 3>& b) const
    {
        _mm_storel_pd(&a[0].z1, firsts.z1);
        _mm_storeh_pd(&a[1].z1, firsts.z1);
        _mm_storel_pd(&a[0].z2, firsts.z2);
        _mm_storeh_pd(&a[1].z2, firsts.z2);
        _mm_storel_pd(&a[2].z1, mixed.z1);
        _mm_storeh_pd(&b[0].z1, mixed.z1);
        _mm_storel_pd(&a[2].z2, mixed.z2);
        _mm_storeh_pd(&b[0].z2, mixed.z2);
        _mm_storel_pd(&b[1].z1, seconds.z1);
        _mm_storeh_pd(&b[2].z1, seconds.z1);
        _mm_storel_pd(&b[1].z2, seconds.z2);
        _mm_storeh_pd(&b[2].z2, seconds.z2);
    }

    /** The first step: the A biquads alone (the B lane of the mixed pair keeps its state). */
    void first(__m128d in, const BandpassDesign2& firstD, const BandpassDesign2& mixedD)
    {
        const __m128d z1 = mixed.z1, z2 = mixed.z2;
        firstOut = firsts.process(in, firstD);
        mixedOut = mixed.process(in, mixedD);
        mixed.z1 = _mm_move_sd(z1, mixed.z1);
        mixed.z2 = _mm_move_sd(z2, mixed.z2);
    }

    /** A full step: B0's output in the high lane of fromMixed, B1's and B2's in fromSeconds. */
    void step(__m128d in, const BandpassDesign2& firstD, const BandpassDesign2& mixedD,
              const BandpassDesign2& secondD, __m128d& fromMixed, __m128d& fromSeconds)
    {
        const __m128d fromFirsts = firsts.process(in, firstD);
        fromMixed = mixed.process(_mm_unpacklo_pd(in, firstOut), mixedD);
        fromSeconds = seconds.process(_mm_shuffle_pd(firstOut, mixedOut, 1), secondD);
        firstOut = fromFirsts;
        mixedOut = fromMixed;
    }

    /** The last step: the B biquads alone (the A lane of the mixed pair keeps its state). */
    void last(const BandpassDesign2& mixedD, const BandpassDesign2& secondD, __m128d& fromMixed,
              __m128d& fromSeconds)
    {
        const __m128d z1 = mixed.z1, z2 = mixed.z2;
        fromMixed = mixed.process(_mm_unpacklo_pd(_mm_setzero_pd(), firstOut), mixedD);
        mixed.z1 = _mm_move_sd(mixed.z1, z1);
        mixed.z2 = _mm_move_sd(mixed.z2, z2);
        fromSeconds = seconds.process(_mm_shuffle_pd(firstOut, mixedOut, 1), secondD);
    }
};

BandpassDesign2 designsOf(const Biquad& lo, const Biquad& hi)
{
    return {_mm_setr_pd(lo.a0, hi.a0), _mm_setr_pd(lo.b1, hi.b1), _mm_setr_pd(lo.b2, hi.b2)};
}

} // namespace

KELVANE_INLINE_BODY void FormantNetwork::keep(int slot, __m128d fromMixed, __m128d fromSeconds)
{
    const auto j = static_cast<size_t>(slot);
    _mm_storeh_pd(&outB0[j], fromMixed);
    _mm_store_pd(&outB12[2 * j], fromSeconds);
}

KELVANE_INLINE_BODY void FormantNetwork::shapeKept(int base, int from, int to)
{
    // Each sample's ((0 + l0 y0) + l1 y1) + l2 y2 in single precision, times the output gain: four at a
    // time, then one by one, with the same operations in the same order.
    const __m128 l0 = _mm_set1_ps(levelGain[0]), l1 = _mm_set1_ps(levelGain[1]),
                 l2 = _mm_set1_ps(levelGain[2]);
    const __m128 gain = _mm_set1_ps(K::kOutputGain);
    float* const left = hallLeft + base;
    float* const right = hallRight + base;
    int j = from;
    for (; j + 4 <= to; j += 4)
    {
        const auto u = static_cast<size_t>(j);
        const __m128 y0 =
            _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(&outB0[u])), _mm_cvtpd_ps(_mm_loadu_pd(&outB0[u + 2])));
        const __m128d v0 = _mm_load_pd(&outB12[2 * u]), v1 = _mm_load_pd(&outB12[2 * u + 2]);
        const __m128d v2 = _mm_load_pd(&outB12[2 * u + 4]), v3 = _mm_load_pd(&outB12[2 * u + 6]);
        const __m128 y1 =
            _mm_movelh_ps(_mm_cvtpd_ps(_mm_unpacklo_pd(v0, v1)), _mm_cvtpd_ps(_mm_unpacklo_pd(v2, v3)));
        const __m128 y2 =
            _mm_movelh_ps(_mm_cvtpd_ps(_mm_unpackhi_pd(v0, v1)), _mm_cvtpd_ps(_mm_unpackhi_pd(v2, v3)));
        __m128 e = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(l0, y0));
        e = _mm_add_ps(e, _mm_mul_ps(l1, y1));
        e = _mm_add_ps(e, _mm_mul_ps(l2, y2));
        e = _mm_mul_ps(gain, e);
        _mm_storeu_ps(left + j, e);
        _mm_storeu_ps(right + j, e);
    }
    for (; j < to; ++j)
    {
        const auto u = static_cast<size_t>(j);
        const float y[3] = {static_cast<float>(outB0[u]), static_cast<float>(outB12[2 * u]),
                            static_cast<float>(outB12[2 * u + 1])};
        float e = 0.0f;
        for (size_t k = 0; k < kFormants; ++k)
            e += levelGain[k] * y[k];
        left[j] = right[j] = K::kOutputGain * e;
    }
}

KELVANE_INLINE_BODY void FormantNetwork::shapeSettled(int from, int to)
{
    // The designs stand still: the pairs take the same ones every step. The sine, multiplied by zero,
    // only steps its phase.
    SixBands bands(bandA, bandB);
    const BandpassDesign2 firstD = designsOf(bandA[0], bandA[1]);
    const BandpassDesign2 mixedD = designsOf(bandA[2], bandB[0]);
    const BandpassDesign2 secondD = designsOf(bandB[1], bandB[2]);
    __m128d fromMixed, fromSeconds;
    for (int start = from; start < to; start += kDesignRun)
    {
        const int n = std::min(kDesignRun, to - start);
        lfo.phaseRun(n);
        runInputs(start, n);
        // Step j gives the B outputs of sample start + j - 1: slot j, kept for shapeKept.
        int j = 0;
        if (start == from)
        {
            bands.first(_mm_set1_pd(runInput[0]), firstD, mixedD);
            j = 1;
        }
        for (; j < n; ++j)
        {
            bands.step(_mm_set1_pd(runInput[static_cast<size_t>(j)]), firstD, mixedD, secondD, fromMixed,
                       fromSeconds);
            keep(j, fromMixed, fromSeconds);
        }
        const int first = start == from ? 1 : 0;
        if (start + n < to)
        {
            shapeKept(start - 1, first, n);
            continue;
        }
        bands.last(mixedD, secondD, fromMixed, fromSeconds);
        keep(n, fromMixed, fromSeconds);
        shapeKept(start - 1, first, n + 1);
    }
    bands.store(bandA, bandB);
}

KELVANE_INLINE_BODY void FormantNetwork::runInputs(int from, int n)
{
    // The smoother steps in a copy, which stays in registers.
    OnePoleSmoother smoother = freeze;
    const bool frozenStill = smoother.settled();
    for (int j = 0; j < n; ++j)
    {
        const float frz = frozenStill ? smoother.current : smoother.step();
        const auto i = static_cast<size_t>(from + j);
        runInput[static_cast<size_t>(j)] =
            static_cast<double>((1.0f - frz) * K::kInputScale * (pieceSum[i] - pieceLowPassed[i]));
    }
    freeze = smoother;
}

KELVANE_INLINE_BODY void FormantNetwork::prepareRun(int from, int n)
{
    // The freeze and the sine do not depend on the signal: their steps for the run come first.
    lfo.tableRun(KX_QuadratureOsc::sine, runSine.data(), n);
    runInputs(from, n);
    // Past the run the sine reads zero: the pair design for the third band may take one sample more.
    for (size_t j = static_cast<size_t>(n); j < runSine.size(); ++j)
        runSine[j] = 0.0f;

    // Each band's frequency for every sample, four samples at a time.
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 depth = _mm_set1_ps(modDepth);
    __m128 highest = _mm_setzero_ps(); // of their magnitudes
    for (size_t k = 0; k < kFormants; ++k)
    {
        const __m128 centre = _mm_set1_ps(frequency[k]);
        for (int j = 0; j < n; j += 4)
        {
            const __m128 u = _mm_load_ps(runSine.data() + j);
            const __m128 f = _mm_add_ps(centre, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(u, centre), half), depth));
            _mm_store_ps(runFrequency[k].data() + j, f);
            highest = _mm_max_ps(highest, _mm_andnot_ps(_mm_set1_ps(-0.0f), f));
        }
    }
    // Whether every design's tangent is in the rational's range, so that no lane needs checking: the
    // argument grows with the frequency, and the highest one is checked the way a lane would be.
    alignas(16) float most[4];
    _mm_store_ps(most, highest);
    const double top = kPi * centre(std::max(std::max(most[0], most[1]), std::max(most[2], most[3])));
    const bool checkRange = !(top <= kPreciseTanRange);

    // The designs of sample j go to slot j + 1 (slot 0 holds the sample before the run): the first two
    // bands side by side, the third two samples at a time, so two samples take three pairs of designs.
    const __m128d toCentre = _mm_set1_pd(inverseRate);
    const __m128d inverseQV = _mm_set1_pd(inverseQ);
    // At the usual rates every tangent argument is small enough for the shorter rational.
    const auto designAll = [&](auto shortRange)
    {
        for (int j = 0; j < n; j += 2)
        {
            const auto ju = static_cast<size_t>(j);
            const __m128 f0 =
                _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&runFrequency[0][ju])));
            const __m128 f1 =
                _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&runFrequency[1][ju])));
            const __m128 f2 =
                _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&runFrequency[2][ju])));
            const __m128 f01 = _mm_unpacklo_ps(f0, f1); // {f0[j], f1[j], f0[j + 1], f1[j + 1]}
            const __m128d fc[3] = {_mm_mul_pd(_mm_cvtps_pd(f01), toCentre),
                                   _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f01, f01)), toCentre),
                                   _mm_mul_pd(_mm_cvtps_pd(f2), toCentre)};
            BandpassDesign2 d[3];
            BandpassDesign2::make<3, decltype(shortRange)::value>(fc, inverseQV, d, checkRange);
            const size_t slot = 2 * (ju + 1);
            _mm_store_pd(&firstTwo[0][slot], d[0].a0);
            _mm_store_pd(&firstTwo[1][slot], d[0].b1);
            _mm_store_pd(&firstTwo[2][slot], d[0].b2);
            _mm_store_pd(&firstTwo[0][slot + 2], d[1].a0);
            _mm_store_pd(&firstTwo[1][slot + 2], d[1].b1);
            _mm_store_pd(&firstTwo[2][slot + 2], d[1].b2);
            _mm_storeu_pd(&third[0][ju + 1], d[2].a0);
            _mm_storeu_pd(&third[1][ju + 1], d[2].b1);
            _mm_storeu_pd(&third[2][ju + 1], d[2].b2);
        }
    };
    if (top <= kShortTanRange)
        designAll(std::true_type{});
    else
        designAll(std::false_type{});
}

KELVANE_INLINE_BODY void FormantNetwork::shapeModulated(int from, int to)
{
    SixBands bands(bandA, bandB);
    // Slot 0 before the first run: the bands' designs as they stand (only the B biquads would read them,
    // and the first step leaves those alone).
    for (size_t c = 0; c < 3; ++c)
    {
        const auto coefficient = [c](const Biquad& b) { return c == 0 ? b.a0 : c == 1 ? b.b1 : b.b2; };
        firstTwo[c][0] = coefficient(bandA[0]);
        firstTwo[c][1] = coefficient(bandA[1]);
        third[c][0] = coefficient(bandA[2]);
    }

    __m128d fromMixed, fromSeconds;
    for (int start = from; start < to; start += kDesignRun)
    {
        const int n = std::min(kDesignRun, to - start);
        prepareRun(start, n);
        for (int j = 0; j < n; ++j)
        {
            // This sample's designs for the A biquads, the last sample's for the B ones.
            const auto now = static_cast<size_t>(2 * (j + 1));
            const auto before = static_cast<size_t>(2 * j);
            const auto slot = static_cast<size_t>(j);
            BandpassDesign2 firstD, mixedD, secondD;
            __m128d* const f[3] = {&firstD.a0, &firstD.b1, &firstD.b2};
            __m128d* const m[3] = {&mixedD.a0, &mixedD.b1, &mixedD.b2};
            __m128d* const s[3] = {&secondD.a0, &secondD.b1, &secondD.b2};
            for (size_t c = 0; c < 3; ++c)
            {
                *f[c] = _mm_load_pd(firstTwo[c].data() + now);
                *m[c] = _mm_loadh_pd(_mm_load_sd(third[c].data() + slot + 1), firstTwo[c].data() + before);
                *s[c] = _mm_loadh_pd(_mm_load_sd(firstTwo[c].data() + before + 1), third[c].data() + slot);
            }
            const __m128d in = _mm_set1_pd(runInput[slot]);
            if (start == from && j == 0)
            {
                bands.first(in, firstD, mixedD);
                continue;
            }
            bands.step(in, firstD, mixedD, secondD, fromMixed, fromSeconds);
            keep(j, fromMixed, fromSeconds); // sample start + j - 1
        }
        // The run's last designs become the next run's sample before.
        const auto last = static_cast<size_t>(2 * n);
        for (size_t c = 0; c < 3; ++c)
        {
            firstTwo[c][0] = firstTwo[c][last];
            firstTwo[c][1] = firstTwo[c][last + 1];
            third[c][0] = third[c][static_cast<size_t>(n)];
        }
        const int first = start == from ? 1 : 0;
        if (start + n < to)
        {
            shapeKept(start - 1, first, n);
            continue;
        }

        // The last step, with the last sample's designs.
        for (size_t k = 0; k < kFormants; ++k)
            lastFrequency[k] = runFrequency[k][static_cast<size_t>(n - 1)];
        BandpassDesign2 mixedD, secondD;
        mixedD = {_mm_setr_pd(third[0][0], firstTwo[0][0]), _mm_setr_pd(third[1][0], firstTwo[1][0]),
                  _mm_setr_pd(third[2][0], firstTwo[2][0])};
        secondD = {_mm_setr_pd(firstTwo[0][1], third[0][0]), _mm_setr_pd(firstTwo[1][1], third[1][0]),
                   _mm_setr_pd(firstTwo[2][1], third[2][0])};
        bands.last(mixedD, secondD, fromMixed, fromSeconds);
        keep(n, fromMixed, fromSeconds);
        shapeKept(start - 1, first, n + 1);
    }
    bands.store(bandA, bandB);

    // The bands keep the last sample's designs, as the per-sample path leaves them.
    for (size_t k = 0; k < kFormants; ++k)
    {
        lastFc[k] = centre(lastFrequency[k]);
        designBand(k, lastFc[k]);
    }
}
#endif

#if KELVANE_AVX512_PATH
KELVANE_AVX512_BUILD void FormantNetwork::shapeSamplesAvx512(int from, int to)
{
    shapeSamples(from, to);
}

KELVANE_AVX512_BUILD void FormantNetwork::processPieceAvx512(float* l, float* r, int m)
{
    processPiece(l, r, m);
}
#endif

void FormantNetwork::process(float* left, float* right, int n)
{
    // The engine hands at most kMaxNetworkBlock samples; longer blocks go through in pieces all the same.
    for (int start = 0; start < n; start += kMaxNetworkBlock)
    {
        const int m = std::min(kMaxNetworkBlock, n - start);
#if KELVANE_AVX512_PATH
        if (avx512)
        {
            processPieceAvx512(left + start, right + start, m);
            continue;
        }
#endif
        processPiece(left + start, right + start, m);
    }
}

KELVANE_INLINE_BODY void FormantNetwork::processPiece(float* l, float* r, int m)
{
    diffuser.process(l, r, m, diffuseAmount);

    for (int i = 0; i < m; ++i)
        pieceSum[static_cast<size_t>(i)] = l[i] + r[i];
    libraryTanhN(pieceSum.data(), pieceTanh.data(), m);
    // The input filter steps inside the hall's ring, beside the ring's own input filter, and the hall
    // hands its samples back chunk by chunk, for the bands to write the hall's input there.
    filter = &inputFilter;
    saturated = pieceTanh.data();
    filtered = pieceLowPassed.data();
    hallLeft = l;
    hallRight = r;
    hall.processWithLoopGain(l, r, m, hallGain, this);
}

} // namespace tessmark
