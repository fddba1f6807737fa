#pragma once

#include "dsp/DspMath.h"
#include "dsp/ModSource.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** Wavetable LFO with eleven shapes, a sample-and-hold random pair drawn at every period wrap and a
    smoothed random. The nine tables are built once per process and shared read-only. */
class KX_QuadratureOsc : public KX_ModSource
{
public:
    static constexpr int kTableSize = 4096;
    static constexpr int kNumTables = 9;
    static constexpr int kNumShapes = 11;
    static constexpr const char* kShapeNames[kNumShapes] = {
        "Sin",           "Cos",       "Tri",     "Ramp Up", "Ramp Down",  "Square",
        "Square Smooth", "Blip Down", "Blip Up", "Rand",    "Rand Smooth"};

    enum Shape
    {
        sine = 0,
        cosine = 1,
        triangle = 2,
        rampUp = 3,
        rampDown = 4,
        square = 5,
        squareSmooth = 6,
        blipDown = 7,
        blipUp = 8,
        rand = 9,
        randSmooth = 10
    };

    /** Seeds the generator from ModSeed::next(). */
    KX_QuadratureOsc();

    /** One period of table t (0..8), kTableSize entries; shared by every oscillator. */
    static const double* table(int t);

    /** Sets sampleRate and the smoothed-random pole a(1.0), and recomputes the increment from the
        current rate. Phase and held values stay. */
    void prepare(double fs);
    /** rate = hz; increment = tableSize * hz / sampleRate. */
    void setRate(double hz);
    /** Replaces the generator state (tests, reproducible renders). */
    void setSeed(int64_t seed) { randomSeed = static_cast<uint64_t>(seed); }

    /** One linear-interpolated step of the given shape (two table reads). Inline: the networks call it
        every sample with a constant shape. */
    void advanceShape(int shapeIndex)
    {
        if (shapeIndex >= 0 && shapeIndex < kNumTables)
        {
            const int k = static_cast<int>(phase);
            const int k0 = wrapIndex(k, tableSize);
            const int k1 = wrapIndex(k + 1, tableSize);
            const auto f = static_cast<double>(phase - static_cast<float>(k));
            const double* t = tables + shapeIndex * kTableSize;
            value = f * t[k1] + (1.0 - f) * t[k0];
        }
        else if (shapeIndex == rand)
        {
            value = heldBipolar;
        }
        else if (shapeIndex == randSmooth)
        {
            smoothCurrent = randomTarget * smoothB + smoothCurrent * smoothA;
            value = static_cast<double>(smoothCurrent);
        }
        advancePhase(increment);
    }
    /** advanceShape with the shape field. */
    void advance() override { advanceShape(shape); }
    /** One Hermite-interpolated step (four table reads), the phase moving by scale * increment. */
    void advanceScaled(double scale) override;
    double getOutput() override { return unipolar ? (value + 1.0) * 0.5 : value; }

    /** Linear reads of Sin, Cos and Square at the phase into quadSin/quadCos/quadSquare, then a phase
        step without random draws (six table reads). */
    void readQuadrature();

    /** The phase step that ends every advanceShape (drawing on a wrap), for callers that read the
        tables themselves. */
    void advancePhaseOnly() { advancePhase(increment); }

    /** advanceShape(randSmooth) count times, out[j] taking the value of step j: the state stays in registers
        between draws, so the steps form one short chain instead of one through memory. */
    void smoothRandomRun(float* out, int count) { smoothRandomSteps(out, count); }

    /** The same steps without the values (out may be null), for a random that is multiplied by zero. */
    void smoothRandomSteps(float* out, int count)
    {
        float current = smoothCurrent, p = phase;
        const auto size = static_cast<float>(tableSize);
        for (int j = 0; j < count; ++j)
        {
            current = randomTarget * smoothB + current * smoothA;
            if (out != nullptr)
                out[j] = current;
            p += increment;
            if (p >= size)
            {
                p -= size;
                drawPair();
            }
        }
        smoothCurrent = current;
        if (count > 0)
            value = static_cast<double>(current);
        phase = p;
    }

    /** advanceShape(shapeIndex) count times for a table shape (0..8), out[j] taking step j's value in
        single precision: the phase stays in a register between steps instead of going through memory. */
    void tableRun(int shapeIndex, float* out, int count)
    {
        const double* t = tables + shapeIndex * kTableSize;
        const int size = tableSize;
        const float inc = increment;
        float p = phase;
        double v = value;
#if defined(__SSE2__)
        // With the phase in [0, size) all along (the usual case), the phases come first as a chain of
        // their own, then the reads and interpolations four at a time: the same operations per step.
        if (p >= 0.0f && inc >= 0.0f && inc < static_cast<float>(size) && count >= 4)
        {
            constexpr int kPart = 64;
            alignas(16) float phases[kPart];
            alignas(16) int at[2][kPart];
            const __m128i sizeV = _mm_set1_epi32(size);
            for (int start = 0; start < count; start += kPart)
            {
                const int m = count - start < kPart ? count - start : kPart;
                for (int j = 0; j < m; ++j)
                {
                    phases[j] = p;
                    p += inc;
                    if (p >= static_cast<float>(size))
                    {
                        p -= static_cast<float>(size);
                        drawPair();
                    }
                }
                int j = 0;
                for (; j + 4 <= m; j += 4)
                {
                    const __m128 ph = _mm_load_ps(phases + j);
                    const __m128i k = _mm_cvttps_epi32(ph);
                    const __m128 f = _mm_sub_ps(ph, _mm_cvtepi32_ps(k));
                    const __m128i k1 = _mm_add_epi32(k, _mm_set1_epi32(1));
                    _mm_store_si128(reinterpret_cast<__m128i*>(at[0] + j), k);
                    _mm_store_si128(reinterpret_cast<__m128i*>(at[1] + j),
                                    _mm_and_si128(k1, _mm_cmplt_epi32(k1, sizeV)));
                    const __m128d one = _mm_set1_pd(1.0);
                    const __m128d fLo = _mm_cvtps_pd(f), fHi = _mm_cvtps_pd(_mm_movehl_ps(f, f));
                    const __m128d vLo = _mm_add_pd(
                        _mm_mul_pd(fLo, _mm_setr_pd(t[at[1][j]], t[at[1][j + 1]])),
                        _mm_mul_pd(_mm_sub_pd(one, fLo), _mm_setr_pd(t[at[0][j]], t[at[0][j + 1]])));
                    const __m128d vHi = _mm_add_pd(
                        _mm_mul_pd(fHi, _mm_setr_pd(t[at[1][j + 2]], t[at[1][j + 3]])),
                        _mm_mul_pd(_mm_sub_pd(one, fHi), _mm_setr_pd(t[at[0][j + 2]], t[at[0][j + 3]])));
                    _mm_storeu_ps(out + start + j, _mm_movelh_ps(_mm_cvtpd_ps(vLo), _mm_cvtpd_ps(vHi)));
                    v = _mm_cvtsd_f64(_mm_unpackhi_pd(vHi, vHi));
                }
                for (; j < m; ++j)
                {
                    const int k = static_cast<int>(phases[j]);
                    const int k1 = k + 1 < size ? k + 1 : 0;
                    const auto f = static_cast<double>(phases[j] - static_cast<float>(k));
                    v = f * t[k1] + (1.0 - f) * t[k];
                    out[start + j] = static_cast<float>(v);
                }
            }
            value = v;
            phase = p;
            return;
        }
#endif
        for (int j = 0; j < count; ++j)
        {
            const int k = static_cast<int>(p);
            const int k0 = wrapIndex(k, size);
            const int k1 = wrapIndex(k + 1, size);
            const auto f = static_cast<double>(p - static_cast<float>(k));
            v = f * t[k1] + (1.0 - f) * t[k0];
            out[j] = static_cast<float>(v);
            p += inc;
            if (p >= static_cast<float>(size))
            {
                p -= static_cast<float>(size);
                drawPair();
            }
        }
        value = v;
        phase = p;
    }

    /** advancePhaseOnly count times, the phase held in a register between steps. */
    void phaseRun(int count)
    {
        const auto size = static_cast<float>(tableSize);
        const float inc = increment;
        float p = phase;
        for (int j = 0; j < count; ++j)
        {
            p += inc;
            if (p >= size)
            {
                p -= size;
                drawPair();
            }
        }
        phase = p;
    }

    /** The Rand step (identical to advanceShape(rand)): no table read. */
    void advanceRandomHold()
    {
        value = heldBipolar;
        advancePhase(increment);
    }

    /** One juce::Random-style float in [0, 1): 48-bit LCG, top 32 bits scaled by 2^-32. */
    float nextRandomFloat();

    int tableSize = kTableSize;
    int shape = sine;
    bool unipolar = false;
    uint64_t randomSeed = 0; // 48-bit generator state
    double sampleRate = 44100.0;
    float increment = 0.0f;
    float phase = 0.0f;
    float rate = 0.0f;
    double value = 0.0;
    double quadSin = 0.0, quadCos = 0.0, quadSquare = 0.0;
    double heldBipolar = 0.0, heldUnipolar = 0.0;
    float smoothA = 0.0f, smoothB = 1.0f;
    float smoothCurrent = 0.0f;
    float randomTarget = 0.0f;

private:
    void advancePhase(float delta)
    {
        phase += delta;
        if (phase >= static_cast<float>(tableSize))
        {
            phase -= static_cast<float>(tableSize);
            drawPair();
        }
    }

    void drawPair()
    {
        const float r1 = nextRandomFloat();
        const float r2 = nextRandomFloat();
        heldBipolar = 2.0 * static_cast<double>(r1) - 1.0;
        heldUnipolar = static_cast<double>(r2);
        randomTarget = static_cast<float>(heldBipolar);
    }

    const double* tables = nullptr; // kNumTables * kTableSize, shared
};

} // namespace tessmark
