#pragma once

#include "dsp/DspMath.h"

#include <algorithm>
#include <vector>

namespace tessmark
{

/** Schroeder allpass with an integer delay D <= capacity; D == capacity reads the oldest sample. */
struct FixedAllpass
{
    std::vector<float> buffer;
    int capacity = 0;
    int writeIndex = 0;
    int delay = 0; // D

    /** Allocates and zeroes capacitySamples (at least 1); delay defaults to the full memory. */
    void prepare(int capacitySamples)
    {
        capacity = capacitySamples > 0 ? capacitySamples : 1;
        buffer.assign(static_cast<size_t>(capacity), 0.0f);
        writeIndex = 0;
        delay = capacity;
    }

    void clear()
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    /** One read, one write, no interpolation. */
    float process(float x, float g) { return process(x, g, delay); }

    /** The same step with a delay given per call (chains whose stage delays move). */
    float process(float x, float g, int d)
    {
        const float r = buffer[static_cast<size_t>(wrapIndex(writeIndex - d, capacity))];
        const float v = quantise(x - g * r);
        buffer[static_cast<size_t>(writeIndex)] = v;
        if (++writeIndex >= capacity)
            writeIndex = 0;
        return g * v + r;
    }

    /** process(x[i], g, d) for every sample of a run, in place, for a run no longer than d (and d at most
        the capacity): no read of the run then lands on a slot the run writes before it, so the arithmetic
        runs across samples (the compiler vectorises it) straight on the memory between its wrap points.
        The same steps and rounding as process. */
    void processRun(float* x, int len, float g, int d)
    {
        float* const memory = buffer.data();
        int readAt = wrapIndex(writeIndex - d, capacity);
        int writeAt = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
        int done = 0;
        while (done < len)
        {
            const int stretch = std::min({len - done, capacity - readAt, capacity - writeAt});
            if (readAt == writeAt)
                allpassStretchInPlace(memory + writeAt, x + done, g, stretch);
            else
                allpassStretch(memory + readAt, memory + writeAt, x + done, g, stretch);
            done += stretch;
            readAt = readAt + stretch >= capacity ? 0 : readAt + stretch;
            writeAt = writeAt + stretch >= capacity ? 0 : writeAt + stretch;
        }
        writeIndex = writeAt;
    }

    /** processRun at the allpass's own delay. */
    void processRun(float* x, int len, float g) { processRun(x, len, g, delay); }

    /** process(x[i], g) for every sample in place: as one run where the delay allows it, otherwise step by
        step. */
    void processSpan(float* x, int len, float g)
    {
        if (delay >= len && delay <= capacity)
        {
            processRun(x, len, g);
            return;
        }
        for (int i = 0; i < len; ++i)
            x[i] = process(x[i], g);
    }

    /** The allpass arithmetic over a contiguous stretch: reads r, writes v, x in place. A read may only land
        on a slot that a later step of the stretch writes (never an earlier one), so the forward order
        keeps every read ahead of its write. */
    static void allpassStretch(const float* r, float* v, float* __restrict x, float g, int len)
    {
        for (int i = 0; i < len; ++i)
        {
            const float w = quantise(x[i] - g * r[i]);
            v[i] = w;
            x[i] = g * w + r[i];
        }
    }

    /** The same when the delay is the whole memory: each step reads the slot it then overwrites. */
    static void allpassStretchInPlace(float* rv, float* __restrict x, float g, int len)
    {
        for (int i = 0; i < len; ++i)
        {
            const float r = rv[i];
            const float w = quantise(x[i] - g * r);
            rv[i] = w;
            x[i] = g * w + r;
        }
    }
};

} // namespace tessmark
