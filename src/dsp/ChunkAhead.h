#pragma once

#include <algorithm>

namespace tessmark
{

/** One chunk of a stereo block and the chunk after it, for networks whose input stage runs a chunk ahead
    of the rest: that stage's recursions for the next chunk then step beside the recursions of this one. */
struct ChunkAhead
{
    int count = 0;     // samples in this chunk
    int nextCount = 0; // samples in the next one, 0 at the end of the block
    const float* nextLeft = nullptr;
    const float* nextRight = nullptr;

    /** The chunk at start of a block of n samples cut into chunks of chunkSize. */
    static ChunkAhead at(const float* left, const float* right, int n, int start, int chunkSize)
    {
        ChunkAhead c;
        c.count = std::min(chunkSize, n - start);
        const int nextStart = start + chunkSize;
        c.nextCount = nextStart < n ? std::min(chunkSize, n - nextStart) : 0;
        if (c.nextCount > 0)
        {
            c.nextLeft = left + nextStart;
            c.nextRight = right + nextStart;
        }
        return c;
    }
};

} // namespace tessmark
