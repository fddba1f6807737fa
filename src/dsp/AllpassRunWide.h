#pragma once

#include "dsp/FixedAllpass.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

/** FixedAllpass::processRun four samples per vector: the same operations on every sample in the same
    order, so the same values and memory. Within a stretch a sample's read lands on a slot that the stretch
    writes at least d samples later, or never; with d of four or more, the four reads of a vector come
    before any of them is written, as they do sample by sample. Shorter delays take the plain run. */
namespace allpasswide
{

/** The allpass arithmetic over a contiguous stretch: reads r, writes v (r == v, or v at least four
    slots after r, or v before r), x in place. */
inline void stretch(const float* r, float* v, float* __restrict x, float g, int len)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 gv = _mm_set1_ps(g), grid = _mm_set1_ps(0.1f);
    for (; i + 4 <= len; i += 4)
    {
        const __m128 rv = _mm_loadu_ps(r + i);
        // quantise(x - g r), as DspMath's quantise: (w + 0.1) - 0.1.
        const __m128 w =
            _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_loadu_ps(x + i), _mm_mul_ps(gv, rv)), grid), grid);
        _mm_storeu_ps(v + i, w);
        _mm_storeu_ps(x + i, _mm_add_ps(_mm_mul_ps(gv, w), rv));
    }
#endif
    for (; i < len; ++i)
    {
        const float ri = r[i];
        const float w = quantise(x[i] - g * ri);
        v[i] = w;
        x[i] = g * w + ri;
    }
}

/** ap.processRun(x, len, g, d), four samples at a time (len <= d <= capacity, as processRun requires). */
inline void processRun(FixedAllpass& ap, float* x, int len, float g, int d)
{
    if (d < 4)
    {
        ap.processRun(x, len, g, d);
        return;
    }
    float* const memory = ap.buffer.data();
    int readAt = wrapIndex(ap.writeIndex - d, ap.capacity);
    int writeAt = ap.writeIndex >= ap.capacity ? ap.writeIndex - ap.capacity : ap.writeIndex;
    int done = 0;
    while (done < len)
    {
        const int run = std::min({len - done, ap.capacity - readAt, ap.capacity - writeAt});
        stretch(memory + readAt, memory + writeAt, x + done, g, run);
        done += run;
        readAt = readAt + run >= ap.capacity ? 0 : readAt + run;
        writeAt = writeAt + run >= ap.capacity ? 0 : writeAt + run;
    }
    ap.writeIndex = writeAt;
}

} // namespace allpasswide

} // namespace tessmark
