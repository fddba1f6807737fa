#pragma once

#include "dsp/GlideDelay.h"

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

/** The read half at write position wi (the value writeIndex has at that sample): one glide step and the
    interpolated read. Requires a delay above 0.0001 (runFits). */
inline float read(GlideDelay& line, int wi)
{
    const float d = guard(line.glide.step());
    const float p = wrapPosition(static_cast<float>(wi) - d, static_cast<float>(line.capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    return f * line.buffer[static_cast<size_t>(wrapIndex(m, line.capacity))] +
           (1.0f - f) * line.buffer[static_cast<size_t>(wrapIndex(m - 1, line.capacity))];
}

/** writeIndex after one more sample. */
inline int advance(const GlideDelay& line, int wi)
{
    return (wi >= line.capacity ? wi - line.capacity : wi) + 1;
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

} // namespace glidesplit
} // namespace tessmark
