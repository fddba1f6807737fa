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
};

} // namespace tessmark
