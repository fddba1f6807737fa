#pragma once

#include "dsp/FourTaps.h"
#include "dsp/GlideDelay.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** GlideDelay::process in two halves, for networks that run a line's reads ahead of its writes: the
    reads of a run of len samples never touch a slot the run writes while the delay stays more than len
    samples from both ends of the memory (runFits). The same steps and rounding as process(). */
namespace glidesplit
{

/** Whether the delay stays within [len + 8, capacity - len - 8] for a run of len samples, given the
    lowest and highest target the run can set. */
inline bool runFits(const GlideDelay& line, int len, float lowestTarget, float highestTarget)
{
    const auto lo = static_cast<float>(len + 8);
    const auto hi = static_cast<float>(line.capacity - len - 8);
    const float cur = line.glide.current;
    return cur >= lo && cur <= hi && lowestTarget >= lo && highestTarget <= hi;
}

/** The interpolated read d samples behind write position wi (the value writeIndex has at that sample),
    as GlideDelay::process reads for a delay above 0.0001. */
inline float readAt(const GlideDelay& line, int wi, float d)
{
    const float p = wrapPosition(static_cast<float>(wi) - d, static_cast<float>(line.capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    return f * line.buffer[static_cast<size_t>(wrapIndex(m, line.capacity))] +
           (1.0f - f) * line.buffer[static_cast<size_t>(wrapIndex(m - 1, line.capacity))];
}

/** The read half at write position wi: one glide step and the interpolated read. Requires a delay above
    0.0001 (runFits). */
inline float read(GlideDelay& line, int wi)
{
    return readAt(line, wi, guard(line.glide.step()));
}

/** writeIndex after one more sample. */
inline int advance(const GlideDelay& line, int wi)
{
    return (wi >= line.capacity ? wi - line.capacity : wi) + 1;
}

/** writeIndex after `ahead` more samples (fewer than the capacity). */
inline int aheadOf(const GlideDelay& line, int ahead)
{
    const int w = line.writeIndex + ahead;
    return w > line.capacity ? w - line.capacity : w;
}

/** The write half: x is the sample's input, y what its read returned. */
inline void write(GlideDelay& line, float x, float y)
{
    const float xq = quantiseInput(x);
    line.lastInput = xq;
    line.lastOutput = y;
    const int w = line.writeIndex >= line.capacity ? line.writeIndex - line.capacity : line.writeIndex;
    line.buffer[static_cast<size_t>(w)] = 0.0f * y + xq;
    line.writeIndex = w + 1;
    line.writeIndexF = static_cast<float>(line.writeIndex);
}

/** write() for count samples in a row: sample s takes in x[s * stride] * scale, and its read returned
    y[s * stride]. The same memory and state as count calls of write(). */
inline void writeRun(GlideDelay& line, const float* x, const float* y, int stride, int count, float scale)
{
    if (count <= 0)
        return;
    float* const memory = line.buffer.data();
    const int capacity = line.capacity;
    int w = line.writeIndex >= capacity ? line.writeIndex - capacity : line.writeIndex;
    for (int s = 0; s < count;)
    {
        const int stretch = std::min(count - s, capacity - w);
        for (int k = 0; k < stretch; ++k)
        {
            const size_t at = static_cast<size_t>((s + k) * stride);
            memory[w + k] = 0.0f * y[at] + quantiseInput(x[at] * scale);
        }
        s += stretch;
        w += stretch;
        if (s < count)
            w = 0;
    }
    const size_t last = static_cast<size_t>((count - 1) * stride);
    line.lastInput = quantiseInput(x[last] * scale);
    line.lastOutput = y[last];
    line.writeIndex = w;
    line.writeIndexF = static_cast<float>(w);
}

/** Whether the glide has come to rest at its target: one more step leaves it where it is, so every read of
    a run is at the same delay. */
inline bool restsAt(const GlideDelay& line)
{
    return line.glide.settled();
}

/** The read of the sample `ahead` writes from now for a glide at rest (restsAt), with a delay that stays
    clear of the pass-through threshold and of the slots written meanwhile (runFits). */
inline float readAheadAtRest(const GlideDelay& line, int ahead)
{
    return readAt(line, aheadOf(line, ahead), guard(line.glide.current));
}

#if defined(__SSE2__)
/** readAt for the four samples `ahead` .. `ahead` + 3 writes from now, each at its own delay: the same
    arithmetic, for delays inside the memory (a position then needs at most one wrap). */
inline __m128 readFourAhead(const GlideDelay& line, int ahead, __m128 delays)
{
    const int capacity = line.capacity;
    const __m128 capF = _mm_set1_ps(static_cast<float>(capacity));
    const __m128i capI = _mm_set1_epi32(capacity), oneI = _mm_set1_epi32(1);
    // The write positions as aheadOf: at most one memory past the start.
    __m128i w = _mm_add_epi32(_mm_set1_epi32(line.writeIndex + ahead), _mm_setr_epi32(0, 1, 2, 3));
    w = _mm_sub_epi32(w, _mm_and_si128(_mm_cmpgt_epi32(w, capI), capI));
    // wrapPosition for a delay inside the memory: only a position below 0 wraps.
    __m128 p = _mm_sub_ps(_mm_cvtepi32_ps(w), delays);
    p = _mm_add_ps(p, _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), capF));
    const __m128i m = _mm_cvttps_epi32(p);
    const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
    // wrapIndex of m (which rounding may have brought to the capacity) and of m - 1 (maybe -1).
    const __m128i i0 = _mm_sub_epi32(m, _mm_andnot_si128(_mm_cmplt_epi32(m, capI), capI));
    const __m128i below = _mm_sub_epi32(m, oneI);
    const __m128i i1 = _mm_add_epi32(below, _mm_and_si128(_mm_cmplt_epi32(below, _mm_setzero_si128()), capI));
    __m128 newer, older;
    loadFourTaps(line.buffer.data(), i0, i1, -1, newer, older);
    return _mm_add_ps(_mm_mul_ps(f, newer), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), older));
}
#endif

/** readAheadAtRest(line, ahead + s) into out[s] for count samples, four at a time. */
inline void readRunAtRest(const GlideDelay& line, int ahead, float* out, int count)
{
    int s = 0;
#if defined(__SSE2__)
    const __m128 d = _mm_set1_ps(guard(line.glide.current));
    for (; s + 4 <= count; s += 4)
        _mm_storeu_ps(out + s, readFourAhead(line, ahead + s, d));
#endif
    for (; s < count; ++s)
        out[s] = readAheadAtRest(line, ahead + s);
}

/** read() and advance() for four lines side by side over count samples, the lanes of one vector where the
    lines share a capacity (line by line otherwise): lane j's delay target at sample s is
    targets[s * stride + j], its read goes to out[s * stride + j]. Every line must fit the run (runFits);
    the write positions start at the lines' own. Leaves each glide at its last target, as the plain steps
    do; the memories are not written. With `ahead`, the reads start that many writes past the lines'
    write positions (writes still to come, as in readRunAtRest). */
inline void readFour(GlideDelay* const lines[4], const float* targets, float* out, int stride, int count,
                     int ahead = 0)
{
#if defined(__SSE2__)
    const int capacity = lines[0]->capacity;
    bool shared = true;
    for (int j = 1; j < 4; ++j)
        shared = shared && lines[j]->capacity == capacity;
    if (shared && count > 0)
    {
        alignas(16) float current[4], a[4], b[4];
        alignas(16) int wi[4];
        const float* memory[4];
        for (int j = 0; j < 4; ++j)
        {
            current[j] = lines[j]->glide.current;
            a[j] = lines[j]->glide.a;
            b[j] = lines[j]->glide.b;
            wi[j] = aheadOf(*lines[j], ahead);
            memory[j] = lines[j]->buffer.data();
        }
        __m128 cur = _mm_load_ps(current);
        __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(wi));
        const __m128 pa = _mm_load_ps(a), pb = _mm_load_ps(b);
        const __m128 capF = _mm_set1_ps(static_cast<float>(capacity)), one = _mm_set1_ps(1.0f);
        const __m128i capI = _mm_set1_epi32(capacity), oneI = _mm_set1_epi32(1);
        const __m128 guardF = _mm_set1_ps(kGuardThreshold);
        // One step down or up brings an index at most one memory off back in range (wrapIndex).
        const auto wrapOnce = [&](__m128i v)
        {
            const __m128i above = _mm_cmpgt_epi32(v, _mm_sub_epi32(capI, oneI));
            const __m128i below = _mm_cmplt_epi32(v, _mm_setzero_si128());
            return _mm_add_epi32(_mm_sub_epi32(v, _mm_and_si128(above, capI)), _mm_and_si128(below, capI));
        };
        for (int s = 0; s < count; ++s)
        {
            const __m128 target = _mm_loadu_ps(targets + s * stride);
            cur = _mm_add_ps(_mm_mul_ps(target, pb), _mm_mul_ps(cur, pa));
            const __m128 d = _mm_andnot_ps(_mm_cmple_ps(cur, guardF), cur);
            // The delay stays inside the memory (runFits): only a position below 0 needs wrapping.
            __m128 pos = _mm_sub_ps(_mm_cvtepi32_ps(w), d);
            pos = _mm_add_ps(pos, _mm_and_ps(_mm_cmplt_ps(pos, _mm_setzero_ps()), capF));
            const __m128i m = _mm_cvttps_epi32(pos);
            const __m128 f = _mm_sub_ps(pos, _mm_cvtepi32_ps(m));
            alignas(16) int m0[4], m1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(m0), wrapOnce(m));
            _mm_store_si128(reinterpret_cast<__m128i*>(m1), wrapOnce(_mm_sub_epi32(m, oneI)));
            const __m128 newer =
                _mm_set_ps(memory[3][m0[3]], memory[2][m0[2]], memory[1][m0[1]], memory[0][m0[0]]);
            const __m128 older =
                _mm_set_ps(memory[3][m1[3]], memory[2][m1[2]], memory[1][m1[1]], memory[0][m1[0]]);
            _mm_storeu_ps(out + s * stride,
                          _mm_add_ps(_mm_mul_ps(f, newer), _mm_mul_ps(_mm_sub_ps(one, f), older)));
            // advance()
            w = _mm_add_epi32(_mm_sub_epi32(w, _mm_andnot_si128(_mm_cmplt_epi32(w, capI), capI)), oneI);
        }
        _mm_store_ps(current, cur);
        for (int j = 0; j < 4; ++j)
        {
            lines[j]->glide.current = current[j];
            lines[j]->glide.target = targets[(count - 1) * stride + j];
        }
        return;
    }
#endif
    for (int j = 0; j < 4; ++j)
    {
        GlideDelay& line = *lines[j];
        int wi = aheadOf(line, ahead);
        for (int s = 0; s < count; ++s)
        {
            line.glide.target = targets[s * stride + j];
            out[s * stride + j] = read(line, wi);
            wi = advance(line, wi);
        }
    }
}

} // namespace glidesplit
} // namespace tessmark
