#include "dsp/GlideDelay.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessmark
{

void GlideDelay::prepare(double fs, double capacityMs, double glideSeconds)
{
    prepareSamples(fs, msToSamples(capacityMs, fs), glideSeconds);
}

void GlideDelay::prepareSamples(double fs, int capacitySamples, double glideSeconds)
{
    sampleRate = fs;
    // A zero-length memory would make the write position undefined.
    capacity = capacitySamples > 0 ? capacitySamples : 1;
    buffer.assign(static_cast<size_t>(capacity), 0.0f);
    writeIndex = 0;
    writeIndexF = 0.0f;
    lastInput = 0.0f;
    lastOutput = 0.0f;
    glide.setTime(glideSeconds, fs);
    glide.current = 0.0f;
    glide.target = 0.1f;
    samplesPerMs = static_cast<int>(fs * 0.001);
}

void GlideDelay::processSpan(float* x, int n)
{
    constexpr int kMaxRun = 256;
    const float capacityF = static_cast<float>(capacity);
    int done = 0;
    while (done < n)
    {
        const float d = guard(glide.current);
        // A moving glide, a delay under a sample's ten-thousandth (the input passes straight) or one past
        // the memory (its read wraps more than once) take process's own steps.
        if (!glide.settled() || !(d > 0.0001f) || !(d < capacityF))
        {
            x[done] = process(x[done], 0.0f);
            ++done;
            continue;
        }

        // A settled step stores the value it had, so the glide needs no steps here. The read of sample i
        // sits at least floor(d) slots behind its write: a run of at most that many reads only slots
        // written before the run, or slots the run overwrites later (whose old value process reads too).
        const int run = std::min({n - done, kMaxRun, std::max(1, static_cast<int>(d))});
        // The reads first. The position each read is taken from (r, the write index before the write, as
        // process has it) climbs to the capacity and starts again at 1, so the run goes in stretches over
        // which it climbs by one a sample; over four such samples the two taps are mostly four neighbouring
        // slots each, read as vectors, and otherwise one by one.
        float* const memory = buffer.data();
        float y[kMaxRun];
        for (int i = 0, r = writeIndex; i < run; r = 1)
        {
            const int stretch = std::min(run - i, capacity - r + 1);
            int k = 0;
#if defined(__SSE2__)
            const __m128 dv = _mm_set1_ps(d);
            const __m128 capV = _mm_set1_ps(capacityF);
            const __m128i capI = _mm_set1_epi32(capacity);
            const __m128i ones = _mm_set1_epi32(1);
            const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
            for (; k + 4 <= stretch; k += 4)
            {
                // Lane for lane the arithmetic below: adding or taking 0 leaves a nonzero p as it is, and p
                // is never -0.
                __m128 p = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(r + k), lanes)), dv);
                p = _mm_add_ps(_mm_sub_ps(p, _mm_and_ps(_mm_cmpge_ps(p, capV), capV)),
                               _mm_and_ps(_mm_cmplt_ps(p, _mm_setzero_ps()), capV));
                const __m128i m = _mm_cvttps_epi32(p);
                const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(m));
                const __m128i at = _mm_sub_epi32(m, _mm_and_si128(_mm_cmpeq_epi32(m, capI), capI));
                const __m128i prior = _mm_add_epi32(
                    _mm_sub_epi32(m, ones), _mm_and_si128(_mm_cmpeq_epi32(m, _mm_setzero_si128()), capI));
                const int first = _mm_cvtsi128_si32(at);
                const __m128i neighbours =
                    _mm_and_si128(_mm_cmpeq_epi32(at, _mm_add_epi32(_mm_set1_epi32(first), lanes)),
                                  _mm_cmpeq_epi32(prior, _mm_sub_epi32(at, ones)));
                __m128 a, b;
                if (_mm_movemask_epi8(neighbours) == 0xffff)
                {
                    a = _mm_loadu_ps(memory + first);
                    b = _mm_loadu_ps(memory + first - 1);
                }
                else
                {
                    alignas(16) int atI[4], priorI[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(atI), at);
                    _mm_store_si128(reinterpret_cast<__m128i*>(priorI), prior);
                    a = _mm_setr_ps(memory[atI[0]], memory[atI[1]], memory[atI[2]], memory[atI[3]]);
                    b = _mm_setr_ps(memory[priorI[0]], memory[priorI[1]], memory[priorI[2]],
                                    memory[priorI[3]]);
                }
                _mm_storeu_ps(y + i + k,
                              _mm_add_ps(_mm_mul_ps(f, a), _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), b)));
            }
#endif
            for (; k < stretch; ++k)
            {
                float p = static_cast<float>(r + k) - d; // in (-capacity, capacity]
                p = p >= capacityF ? p - capacityF : (p < 0.0f ? p + capacityF : p);
                const int m = static_cast<int>(p); // 0 .. capacity
                const float f = p - static_cast<float>(m);
                const int at = m >= capacity ? m - capacity : m;
                const int prior = m == 0 ? capacity - 1 : m - 1;
                y[i + k] = f * memory[at] + (1.0f - f) * memory[prior];
            }
            i += stretch;
        }

        // The write of process with its feedback of 0, kept as such: a line fed a non-finite sample once
        // goes on as process's would.
        int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
        for (int i = 0; i < run;)
        {
            const int stretch = std::min(run - i, capacity - w);
            for (int k = 0; k < stretch; ++k)
                memory[w + k] = 0.0f * y[i + k] + quantiseInput(x[done + i + k]);
            i += stretch;
            w += stretch;
            if (i < run)
                w = 0;
        }
        writeIndex = w; // may equal capacity, as after process
        writeIndexF = static_cast<float>(writeIndex);
        lastInput = quantiseInput(x[done + run - 1]);
        lastOutput = y[run - 1];
        std::copy(y, y + run, x + done);
        done += run;
    }
}

void GlideDelay::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    writeIndexF = 0.0f;
}

} // namespace tessmark
