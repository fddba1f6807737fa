#pragma once

#include <cmath>

namespace tessmark
{

/** A delay memory held still (a frozen tail): its read and write positions step on together, one slot a
    sample, so a held read costs an index step instead of the moving read's position arithmetic. The
    slots are the ones the held forms of the delays read and write (whole-sample delay, the same wrap). */
struct HeldTap
{
    float* buffer = nullptr;
    int capacity = 1;
    int read = 0;
    int write = 0;

    /** Writing at `write` (0..capacity-1), reading `delay` whole samples (0..capacity) plus `behind` more
        back. False, leaving the tap as it was, for a delay outside that range (the caller keeps its plain
        held form then). */
    bool start(float* memory, int size, int writePosition, float delay, int behind)
    {
        if (!(delay >= 0.0f && delay <= static_cast<float>(size)) || writePosition < 0 ||
            writePosition >= size)
            return false;
        buffer = memory;
        capacity = size;
        write = writePosition;
        read = ((writePosition - static_cast<int>(delay) - behind) % size + size) % size;
        return true;
    }

    float get() const { return buffer[read]; }

    /** Writes this sample's slot and moves both positions on. */
    void put(float v)
    {
        buffer[write] = v;
        if (++read == capacity)
            read = 0;
        if (++write == capacity)
            write = 0;
    }
};

} // namespace tessmark
