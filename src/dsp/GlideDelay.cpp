#include "dsp/GlideDelay.h"

#include <algorithm>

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

void GlideDelay::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
    writeIndexF = 0.0f;
}

} // namespace tessmark
