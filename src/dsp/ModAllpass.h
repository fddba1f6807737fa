#pragma once

#include "dsp/DspMath.h"
#include "dsp/OnePoleSmoother.h"

#include <algorithm>
#include <vector>

namespace tessmark
{

/** Schroeder allpass whose delay glides towards an integer target. With both glide coefficients at
    zero the delay stays 0 and the read lands on the oldest sample: a fixed allpass of the full memory. */
struct ModAllpass
{
    std::vector<float> buffer;
    int capacity = 0;
    int writeIndex = 0;
    OnePoleSmoother glide; // delay in samples; the owner sets its pole

    /** Allocates and zeroes capacitySamples (at least 1); the glide is left to the owner. */
    void prepare(int capacitySamples)
    {
        capacity = capacitySamples > 0 ? capacitySamples : 1;
        buffer.assign(static_cast<size_t>(capacity), 0.0f);
        writeIndex = 0;
    }

    void clear()
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    /** One glide step, one two-tap read, one write. */
    float process(int targetDelay, float x, float g)
    {
        glide.target = static_cast<float>(targetDelay);
        const float d = glide.step();
        const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
        const int m = static_cast<int>(p);
        const float f = p - static_cast<float>(m);
        const float r = f * buffer[static_cast<size_t>(wrapIndex(m + 1, capacity))] +
                        (1.0f - f) * buffer[static_cast<size_t>(wrapIndex(m, capacity))];
        const float v = quantise(x - g * r);
        buffer[static_cast<size_t>(writeIndex)] = v;
        if (++writeIndex >= capacity)
            writeIndex = 0;
        return g * v + r;
    }
};

} // namespace tessmark
