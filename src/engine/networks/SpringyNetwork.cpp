#include "engine/networks/SpringyNetwork.h"

#include "dsp/DspMath.h"
#include "dsp/FastMath.h"
#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

namespace
{

/** Four aligned samples (one time-index row) through stage j: y = -c (x + y4) - x4, in the order the
    single-sample step rounds it. */
#if defined(__SSE2__)
using Quad = __m128;

inline Quad loadQuad(const float* p)
{
    return _mm_loadu_ps(p);
}

inline void storeQuad(float* p, Quad v)
{
    _mm_storeu_ps(p, v);
}

inline Quad stageQuad(Quad x, Quad negC, float* hx, const float* hy)
{
    const Quad y = _mm_sub_ps(_mm_mul_ps(negC, _mm_add_ps(x, _mm_loadu_ps(hy))), _mm_loadu_ps(hx));
    _mm_storeu_ps(hx, x);
    return y;
}

inline Quad splat(float v)
{
    return _mm_set1_ps(v);
}
#else
struct Quad
{
    float v[4];
};

inline Quad loadQuad(const float* p)
{
    return {{p[0], p[1], p[2], p[3]}};
}

inline void storeQuad(float* p, Quad q)
{
    for (int i = 0; i < 4; ++i)
        p[i] = q.v[i];
}

inline Quad stageQuad(Quad x, Quad negC, float* hx, const float* hy)
{
    Quad y;
    for (int i = 0; i < 4; ++i)
    {
        y.v[i] = negC.v[i] * (x.v[i] + hy[i]) - hx[i];
        hx[i] = x.v[i];
    }
    return y;
}

inline Quad splat(float v)
{
    return {{v, v, v, v}};
}
#endif

} // namespace

void DispersiveCascade::processBlock(float* x, int n, float c)
{
    int i = 0;
    // Single samples until the time index is aligned with the history rows.
    while (i < n && phase != 0)
    {
        x[i] = process(x[i], c);
        ++i;
    }

    // Within a group of four no sample depends on another, since every stage looks exactly four samples
    // back. Group g + 1 at stage j needs group g past stage j + 1 (which leaves its stage-j output in row
    // j + 1), so kGroups groups run as a wavefront two stages apart: independent chains that hide the
    // latency of the three-flop stage. About 100 * 3 / 4 vector flops per sample.
    constexpr int kGroups = 4;
    const Quad negC = splat(-c);
    for (; i + 4 * kGroups <= n; i += 4 * kGroups)
    {
        Quad cur[kGroups];
        for (int g = 0; g < kGroups; ++g)
            cur[g] = loadQuad(x + i + 4 * g);
        for (int s = 0; s < kStages + 2 * (kGroups - 1); ++s)
            for (int g = 0; g < kGroups; ++g)
            {
                const int j = s - 2 * g;
                if (j >= 0 && j < kStages)
                {
                    const auto row = static_cast<size_t>(j);
                    cur[g] = stageQuad(cur[g], negC, history[row].data(), history[row + 1].data());
                    if (j == kStages - 1)
                        storeQuad(history[kStages].data(), cur[g]);
                }
            }
        for (int g = 0; g < kGroups; ++g)
            storeQuad(x + i + 4 * g, cur[g]);
    }
    for (; i + 4 <= n; i += 4)
    {
        Quad cur = loadQuad(x + i);
        for (size_t j = 0; j < kStages; ++j)
            cur = stageQuad(cur, negC, history[j].data(), history[j + 1].data());
        storeQuad(history[kStages].data(), cur);
        storeQuad(x + i, cur);
    }
    for (; i < n; ++i)
        x[i] = process(x[i], c);
}

void SpringyNetwork::process(float* left, float* right, int n)
{
    for (int start = 0; start < n; start += kMaxNetworkBlock)
        processPiece(left + start, right + start, std::min(kMaxNetworkBlock, n - start));
}

void SpringyNetwork::processPiece(float* left, float* right, int n)
{
    const int running = freezehold::samplesBeforeHold(freeze, n);
    for (int start = 0; start < running;)
    {
        const int len = std::min(kChunk, running - start);
        if (chunkFitsLineA(len))
            processChunk(left + start, right + start, start, len);
        else
            processSamples(left + start, right + start, start, len);
        start += len;
    }
    if (running < n)
        processHeld(left + running, right + running, running, n - running);

    // The output cascade is outside the loop: run it over the whole block.
    cascadeOut.processBlock(outBuffer.data(), n, dispersion);
    for (int i = 0; i < n; ++i)
    {
        left[i] = outBuffer[static_cast<size_t>(i)];
        right[i] = outBuffer[static_cast<size_t>(i)];
    }
}

bool SpringyNetwork::chunkFitsLineA(int len) const
{
    // Every read of the chunk stays clear of the slots the chunk writes when the delay keeps more than
    // len + 2 samples from both ends of the memory; the glide moves only between current and target.
    const float lo = static_cast<float>(len + 8);
    const float hi = static_cast<float>(lineA.capacity - len - 8);
    const float cur = lineA.glide.current;
    const float tgt = lineA.glide.target;
    return cur >= lo && cur <= hi && tgt >= lo && tgt <= hi;
}

void SpringyNetwork::processSamples(float* left, float* right, int offset, int n)
{
    const float c = dispersion;
    const float time = values.time;
    for (int i = 0; i < n; ++i)
    {
        const float s = left[i] + right[i];
        const float frz = freeze.step();
        const float k = 1.0f - frz;

        const float lp = satOnePoleLibraryStep(inputFilter, libraryTanh(s));
        input = 0.5f * k * (s - lp);

        const float g = frz != 0.0f ? 1.0f : time;
        const float u = libraryTanh(g * feedback + input);

        const float r1 = lineA.process(cascadeIn.process(u, c), 0.0f);
        loopRest(r1, frz, k, offset + i);
    }
}

void SpringyNetwork::processHeld(float* left, float* right, int offset, int n)
{
    for (int start = 0; start < n;)
    {
        const int len = std::min(kChunk, n - start);
        if (lineA.heldRunFits(len))
            processHeldChunk(left + start, right + start, offset + start, len);
        else
            processHeldSamples(left + start, right + start, offset + start, len);
        start += len;
    }
}

void SpringyNetwork::processHeldSamples(float* left, float* right, int offset, int n)
{
    const float c = dispersion;
    for (int i = 0; i < n; ++i)
    {
        // The input filter and the loop's high-pass and low-pass keep running on what they are given, so
        // that a release goes on from where they are; the loop passes them and its saturation by.
        const float s = left[i] + right[i];
        satOnePoleLibraryStep(inputFilter, libraryTanh(s));
        input = 0.0f;

        const float r1 = lineA.processHeld(cascadeIn.process(feedback, c), 0.0f);
        highPass.process(r1);
        const float b = loopAllpassStep(1, loopAllpassStep(0, r1));
        const float r2 = lineB.processHeld(b, 0.0f);
        lowPass.process(r2);
        feedback = loopAllpassStep(3, loopAllpassStep(2, r2));
        outBuffer[static_cast<size_t>(offset + i)] = r2 + r1;
    }
}

void SpringyNetwork::processHeldChunk(float* left, float* right, int offset, int n)
{
    // As processChunk: lineA's reads lie behind everything the chunk writes, so the loop runs ahead and
    // the input cascade follows over the whole chunk, four samples abreast, before lineA's writes.
    alignas(16) float saturated[kChunk];
    for (int i = 0; i < n; ++i)
        saturated[i] = left[i] + right[i];
    libraryTanhN(saturated, n);

    int wi = lineA.writeIndex;
    for (int i = 0; i < n; ++i)
    {
        // The muted input's filter only keeps its state for the release: the rational tanh inside its
        // recursion, as in the running chunk.
        satOnePoleRationalStep(inputFilter, saturated[i]);
        const auto ui = static_cast<size_t>(i);
        cascadeInput[ui] = feedback;
        const float r1 = lineA.heldReadAt(wi);
        lineAOutput[ui] = r1;
        wi = (wi >= lineA.capacity ? wi - lineA.capacity : wi) + 1;

        highPass.process(r1);
        const float b = loopAllpassStep(1, loopAllpassStep(0, r1));
        const float r2 = lineB.processHeld(b, 0.0f);
        lowPass.process(r2);
        feedback = loopAllpassStep(3, loopAllpassStep(2, r2));
        outBuffer[static_cast<size_t>(offset + i)] = r2 + r1;
    }
    input = 0.0f;

    cascadeIn.processBlock(cascadeInput.data(), n, dispersion);
    lineA.writeHeldRun(cascadeInput.data(), lineAOutput.data(), n, 0.0f);
}

void SpringyNetwork::processChunk(float* left, float* right, int offset, int n)
{
    const float time = values.time;
    const auto cap = static_cast<float>(lineA.capacity);
    int wi = lineA.writeIndex;

    // The line reads data at least len samples old, so the loop can run ahead of the input cascade: the
    // line's reads and glide go sample by sample here, its writes follow once the cascade has run.
    // The input's own tanh runs over the chunk first, four at a time; the input filter's recursion steps
    // inside the loop, whose independent work hides its chain of divisions.
    alignas(16) float saturated[kChunk];
    for (int i = 0; i < n; ++i)
        saturated[i] = left[i] + right[i];
    libraryTanhN(saturated, n);

    for (int i = 0; i < n; ++i)
    {
        const float s = left[i] + right[i];
        const float frz = freeze.step();
        const float k = 1.0f - frz;
        input = 0.5f * k * (s - satOnePoleRationalStep(inputFilter, saturated[i]));

        const float g = frz != 0.0f ? 1.0f : time;
        const auto ui = static_cast<size_t>(i);
        cascadeInput[ui] = g * feedback + input; // saturated after the loop, four at a time

        // GlideDelay::process without the write; d stays far above 0.0001 here.
        const float d = guard(lineA.glide.step());
        const float p = wrapPosition(static_cast<float>(wi) - d, cap);
        const int m = static_cast<int>(p);
        const float f = p - static_cast<float>(m);
        const float r1 = f * lineA.buffer[static_cast<size_t>(wrapIndex(m, lineA.capacity))] +
                         (1.0f - f) * lineA.buffer[static_cast<size_t>(wrapIndex(m - 1, lineA.capacity))];
        lineAOutput[ui] = r1;
        wi = (wi >= lineA.capacity ? wi - lineA.capacity : wi) + 1;

        loopRest(r1, frz, k, offset + i);
    }

    libraryTanhN(cascadeInput.data(), n);
    cascadeIn.processBlock(cascadeInput.data(), n, dispersion);
    int w = lineA.writeIndex;
    for (int i = 0; i < n; ++i)
    {
        const auto ui = static_cast<size_t>(i);
        const float xq = quantiseInput(cascadeInput[ui]);
        w = w >= lineA.capacity ? w - lineA.capacity : w;
        lineA.buffer[static_cast<size_t>(w)] = 0.0f * lineAOutput[ui] + xq;
        ++w;
        lineA.lastInput = xq;
    }
    lineA.lastOutput = lineAOutput[static_cast<size_t>(n - 1)];
    lineA.writeIndex = w;
    lineA.writeIndexF = static_cast<float>(w);
}

} // namespace tessmark
