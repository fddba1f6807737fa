#include "engine/networks/GlassNetwork.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"
#include "dsp/FeedbackMix8.h"
#include "dsp/FreezeHold.h"
#include "dsp/GlideDelaySplit.h"
#include "dsp/PreciseTanh.h"
#include "dsp/Primes.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

void GlassNetwork::process(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
    for (int start = 0; start < running;)
    {
        const int len = std::min(kChunk, running - start);
        if (chunkFits(len))
            processChunk(left + start, right + start, len);
        else
            processSamples(left + start, right + start, len);
        start += len;
    }
    if (running < n)
        processHeld(left + running, right + running, n - running);
}

void GlassNetwork::processHeld(float* left, float* right, int n)
{
    for (int start = 0; start < n;)
    {
        const int len = std::min(kChunk, n - start);
        bool fits = true;
        for (size_t i = 0; i < kLines; ++i)
            fits = fits && lines[i].heldRunFits(len);
        if (fits)
            processHeldChunk(left + start, right + start, len);
        else
            processHeldSamples(left + start, right + start, len);
        start += len;
    }
}

void GlassNetwork::processHeldChunk(float* left, float* right, int n)
{
    // processHeldSamples in processChunk's order: every line is read at least n samples after it was
    // written, so the reads and the allpasses run line by line across the chunk; the held loop's output is
    // then the allpasses' output, and the lines' next writes its Hadamard mix. The input filter and the
    // low-passes follow beside.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    float saturated[kChunk];
    for (int s = 0; s < n; ++s)
        saturated[s] = left[s] + right[s];
    preciseTanhN(saturated, saturated, n);

    alignas(16) float readAt[kChunk][kLines], diffusedAt[kChunk][kLines];
    std::array<HeldTap, kLines> taps;
    for (size_t i = 0; i < kLines; ++i)
    {
        lines[i].startHeldTap(taps[i]);
        alignas(16) float column[kChunk];
        int r = taps[i].read;
        for (int s = 0; s < n; ++s)
        {
            readAt[s][i] = taps[i].buffer[r];
            column[s] = guard(readAt[s][i]);
            r = r + 1 == taps[i].capacity ? 0 : r + 1;
        }
        allpasses[i].processSpan(column, n, kGlassLines[i].allpassGain);
        for (int s = 0; s < n; ++s)
            diffusedAt[s][i] = column[s];
    }

    alignas(16) float mixAt[kChunk][kLines];
    for (int s = 0; s < n; ++s)
    {
        satOnePoleRationalStep(inputFilter, saturated[s]);
        // The write of sample s carries the mix of the output before it.
        const float* const before = s == 0 ? output.data() : diffusedAt[s - 1];
        for (size_t i = 0; i < kLines; ++i)
            mixAt[s][i] = before[i];
        hadamard8(mixAt[s]);
        for (size_t i = 0; i < kLines; ++i)
            lowPass[i].lowpass(diffusedAt[s][i]);
    }
    for (size_t i = 0; i < kLines; ++i)
    {
        float in = 0.0f;
        for (int s = 0; s < n; ++s)
        {
            in = mixAt[s][i] * kHadamardScale;
            taps[i].put(0.0f * readAt[s][i] + in);
        }
        lines[i].endHeldTap(taps[i], in, readAt[n - 1][i]);
        output[i] = diffusedAt[n - 1][i];
        mixVector[i] = mixAt[n - 1][i];
    }
    for (int s = 0; s < n; ++s)
    {
        const float* const o = diffusedAt[s];
        const float sum = o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7];
        const float diff = o[0] - o[1] + o[2] - o[3] + o[4] - o[5] + o[6] - o[7];
        left[s] = eqPass ? 0.4f * sum : static_cast<float>(eqL.process(0.4f * sum));
        right[s] = eqPass ? 0.5f * diff : static_cast<float>(eqR.process(0.5f * diff));
    }
}

void GlassNetwork::processHeldSamples(float* left, float* right, int n)
{
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    // The lines as taps whose positions step on together (GlideDelay::processHeld slot for slot).
    std::array<HeldTap, kLines> taps;
    bool tapped = true;
    for (size_t i = 0; i < kLines && tapped; ++i)
        tapped = lines[i].startHeldTap(taps[i]);
    std::array<float, kLines> lastIn{}, lastOut{};
    for (int s = 0; s < n; ++s)
    {
        // The input filter keeps following the muted input, so that a release fades in from where it is;
        // the oscillators and glides wait.
        const float x = left[s] + right[s];
        satOnePoleRationalStep(inputFilter, preciseTanh(x));

        for (size_t i = 0; i < kLines; ++i)
            mixVector[i] = output[i];
        hadamard8(mixVector.data());
        for (size_t i = 0; i < kLines; ++i)
        {
            const float in = mixVector[i] * kHadamardScale;
            float y;
            if (tapped)
            {
                y = taps[i].get();
                taps[i].put(0.0f * y + in);
                lastIn[i] = in;
                lastOut[i] = y;
            }
            else
            {
                y = lines[i].processHeld(in, 0.0f);
            }
            y = allpasses[i].process(guard(y), kGlassLines[i].allpassGain);
            lowPass[i].lowpass(y); // followed but not heard, for the release
            output[i] = y;
        }

        const float sum =
            output[0] + output[1] + output[2] + output[3] + output[4] + output[5] + output[6] + output[7];
        const float diff =
            output[0] - output[1] + output[2] - output[3] + output[4] - output[5] + output[6] - output[7];
        left[s] = eqPass ? 0.4f * sum : static_cast<float>(eqL.process(0.4f * sum));
        right[s] = eqPass ? 0.5f * diff : static_cast<float>(eqR.process(0.5f * diff));
    }
    if (tapped && n > 0)
        for (size_t i = 0; i < kLines; ++i)
            lines[i].endHeldTap(taps[i], lastIn[i], lastOut[i]);
}

bool GlassNetwork::chunkFits(int len) const
{
    const float swing = std::fabs(7.0f * modDepth) + 1.0f;
    for (size_t i = 0; i < kLines; ++i)
    {
        const auto nominal = static_cast<float>(lineLength[i]);
        if (!glidesplit::runFits(lines[i], len, nominal - swing, nominal + swing))
            return false;
    }
    return true;
}

void GlassNetwork::processSamples(float* left, float* right, int n)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    const float depth = 7.0f * modDepth;

    for (int s = 0; s < n; ++s)
    {
        const float x = left[s] + right[s];
        const float frz = freeze.step();
        const float k = 1.0f - frz;
        const float lp = satOnePoleRationalStep(inputFilter, preciseTanh(x));
        const float in = inputGain * k * (x - lp);

        // Line lengths: even lines follow the held bipolar draw mapped to 0..1, odd lines the unipolar
        // draw mapped to -0.125..0.125.
        for (size_t i = 0; i < kLines; ++i)
        {
            auto& osc = lfo[i];
            osc.advanceRandomHold();
            const float value = i % 2 == 0 ? static_cast<float>((osc.heldBipolar + 1.0) / 2.0)
                                           : static_cast<float>(osc.heldUnipolar) * 0.25f - 0.125f;
            lines[i].setDelaySamples(guard(value * depth + static_cast<float>(lineLength[i])));
        }

        if (frz == 0.0f)
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] * decay[i] + in;
        }
        else
        {
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = output[i] + in;
        }

        hadamard8(mixVector.data());

        for (size_t i = 0; i < kLines; ++i)
        {
            float y = guard(lines[i].process(mixVector[i] * kHadamardScale, 0.0f));
            y = allpasses[i].process(y, kGlassLines[i].allpassGain);
            const float l = lowPass[i].lowpass(y);
            output[i] = y * frz + l * k;
        }

        const float sum =
            output[0] + output[1] + output[2] + output[3] + output[4] + output[5] + output[6] + output[7];
        const float diff =
            output[0] - output[1] + output[2] - output[3] + output[4] - output[5] + output[6] - output[7];
        left[s] = eqPass ? 0.4f * sum : static_cast<float>(eqL.process(0.4f * sum));
        right[s] = eqPass ? 0.5f * diff : static_cast<float>(eqR.process(0.5f * diff));
    }
}

namespace
{

/** The eight lines' one-pole low-passes on y, crossfaded with y by the freeze amount (k = 1 - frz): two
    four-wide halves, bit for bit the plain per-line steps. All arrays 16-byte aligned. */
void lowPassLines(const float* y, float* lpS, const float* lpG, const float* lpBigG, float* out, float frz,
                  float k)
{
#if defined(__SSE2__)
    const __m128 frzV = _mm_set1_ps(frz), kV = _mm_set1_ps(k), two = _mm_set1_ps(2.0f);
    for (size_t h = 0; h < 8; h += 4)
    {
        const __m128 yv = _mm_load_ps(y + h), s = _mm_load_ps(lpS + h);
        const __m128 l =
            _mm_mul_ps(_mm_add_ps(s, _mm_mul_ps(_mm_load_ps(lpG + h), yv)), _mm_load_ps(lpBigG + h));
        _mm_store_ps(lpS + h, _mm_sub_ps(_mm_mul_ps(two, l), s));
        _mm_store_ps(out + h, _mm_add_ps(_mm_mul_ps(yv, frzV), _mm_mul_ps(l, kV)));
    }
#else
    for (size_t i = 0; i < 8; ++i)
    {
        const float l = (lpS[i] + lpG[i] * y[i]) * lpBigG[i];
        lpS[i] = 2.0f * l - lpS[i];
        out[i] = y[i] * frz + l * k;
    }
#endif
}

} // namespace

float GlassNetwork::lineTarget(size_t i, float depth) const
{
    // Even lines follow the held bipolar draw mapped to 0..1, odd lines the unipolar draw mapped to
    // -0.125..0.125.
    const auto& osc = lfo[i];
    const float value = i % 2 == 0 ? static_cast<float>((osc.heldBipolar + 1.0) / 2.0)
                                   : static_cast<float>(osc.heldUnipolar) * 0.25f - 0.125f;
    return guard(value * depth + static_cast<float>(lineLength[i]));
}

void GlassNetwork::modulationTargets(float (*targetAt)[kLines], int n, float depth)
{
    // A random-hold oscillator only changes its held draw when its phase wraps, so the line targets stay
    // put in between: the eight phases step as two vectors, and a line that wraps takes its oscillator's
    // own step (with its draw) and a new target. The same phases, draws and targets as one
    // advanceRandomHold per line and sample.
    bool shared = true;
    for (size_t i = 1; i < kLines; ++i)
        shared = shared && lfo[i].tableSize == lfo[0].tableSize;
#if defined(__SSE2__)
    if (shared)
    {
        alignas(16) float phase[kLines], increment[kLines], target[kLines];
        for (size_t i = 0; i < kLines; ++i)
        {
            phase[i] = lfo[i].phase;
            increment[i] = lfo[i].increment;
            target[i] = lineTarget(i, depth);
        }
        const __m128 size = _mm_set1_ps(static_cast<float>(lfo[0].tableSize));
        bool wrappedLast[kLines] = {};
        for (int s = 0; s < n; ++s)
        {
            for (size_t h = 0; h < kLines; h += 4)
            {
                const __m128 next = _mm_add_ps(_mm_load_ps(phase + h), _mm_load_ps(increment + h));
                const int wraps = _mm_movemask_ps(_mm_cmpge_ps(next, size));
                if (wraps != 0)
                {
                    for (size_t j = 0; j < 4; ++j)
                        if ((wraps & (1 << j)) != 0)
                        {
                            auto& osc = lfo[h + j];
                            osc.phase = phase[h + j];
                            osc.advanceRandomHold();
                            target[h + j] = lineTarget(h + j, depth);
                        }
                    _mm_store_ps(phase + h, next);
                    for (size_t j = 0; j < 4; ++j)
                        if ((wraps & (1 << j)) != 0)
                            phase[h + j] = lfo[h + j].phase;
                }
                else
                {
                    _mm_store_ps(phase + h, next);
                }
                for (size_t j = 0; j < 4; ++j)
                    wrappedLast[h + j] = (wraps & (1 << j)) != 0;
                _mm_store_ps(targetAt[s] + h, _mm_load_ps(target + h));
            }
        }
        for (size_t i = 0; i < kLines; ++i)
        {
            lfo[i].phase = phase[i];
            // A step without a draw leaves the held draw as the oscillator's value.
            if (n > 0 && !wrappedLast[i])
                lfo[i].value = lfo[i].heldBipolar;
        }
        return;
    }
#endif
    for (size_t i = 0; i < kLines; ++i)
        for (int s = 0; s < n; ++s)
        {
            lfo[i].advanceRandomHold();
            targetAt[s][i] = lineTarget(i, depth);
        }
}

void GlassNetwork::processChunk(float* left, float* right, int n)
{
    // A 0 dB EQ at rest returns its input exactly: skip it.
    const bool eqPass = eqL.passesThrough() && eqR.passesThrough();
    // Every line is read at least n samples after it was written, so within the chunk a line's reads, and
    // the allpass they feed, depend only on the past: each line's modulation runs first, then the reads four
    // lines wide and each allpass across the chunk, then the eight lines side by side sample by sample
    // (input filter, mix, low-pass), then the writes and the EQs.
    const float depth = 7.0f * modDepth;
    float saturated[kChunk];
    for (int s = 0; s < n; ++s)
        saturated[s] = left[s] + right[s];
    preciseTanhN(saturated, saturated, n);

    alignas(16) float targetAt[kChunk][kLines], readAt[kChunk][kLines], diffusedAt[kChunk][kLines];
    modulationTargets(targetAt, n, depth);
    for (size_t g = 0; g < kLines; g += 4)
    {
        GlideDelay* const four[4] = {&lines[g], &lines[g + 1], &lines[g + 2], &lines[g + 3]};
        glidesplit::readFour(four, targetAt[0] + g, readAt[0] + g, kLines, n);
    }
    for (size_t i = 0; i < kLines; ++i)
    {
        alignas(16) float column[kChunk];
        for (int s = 0; s < n; ++s)
            column[s] = guard(readAt[s][i]);
        allpasses[i].processSpan(column, n, kGlassLines[i].allpassGain);
        for (int s = 0; s < n; ++s)
            diffusedAt[s][i] = column[s];
    }

    // Low-pass, mix and Hadamard transform across the eight lines (loops the compiler runs four lines
    // wide), the writes line by line afterwards, then the two EQs.
    alignas(16) float lpS[kLines], lpG[kLines], lpBigG[kLines], gain[kLines], out[kLines];
    for (size_t i = 0; i < kLines; ++i)
    {
        lpS[i] = lowPass[i].s;
        lpG[i] = lowPass[i].g;
        lpBigG[i] = lowPass[i].G;
        gain[i] = decay[i];
        out[i] = output[i];
    }
    alignas(16) float mixAt[kChunk][kLines];
    float sumAt[kChunk], diffAt[kChunk];
    for (int s = 0; s < n; ++s)
    {
        // The input filter steps here, where the lines' own recursion runs beside its chain of divisions.
        const float x = left[s] + right[s];
        const float frz = freeze.step();
        const float k = 1.0f - frz;
        const float in = inputGain * k * (x - satOnePoleRationalStep(inputFilter, saturated[s]));
        feedbackMix8(out, gain, frz, in, mixAt[s]);
        lowPassLines(diffusedAt[s], lpS, lpG, lpBigG, out, frz, k);

        sumAt[s] = out[0] + out[1] + out[2] + out[3] + out[4] + out[5] + out[6] + out[7];
        diffAt[s] = out[0] - out[1] + out[2] - out[3] + out[4] - out[5] + out[6] - out[7];
    }
    for (size_t i = 0; i < kLines; ++i)
    {
        glidesplit::writeRun(lines[i], &mixAt[0][i], &readAt[0][i], kLines, n, kHadamardScale);
        lowPass[i].s = lpS[i];
        output[i] = out[i];
        mixVector[i] = mixAt[n - 1][i];
    }
    for (int s = 0; s < n; ++s)
    {
        left[s] = eqPass ? 0.4f * sumAt[s] : static_cast<float>(eqL.process(0.4f * sumAt[s]));
        right[s] = eqPass ? 0.5f * diffAt[s] : static_cast<float>(eqR.process(0.5f * diffAt[s]));
    }
}

} // namespace tessmark
