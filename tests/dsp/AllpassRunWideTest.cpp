#include "dsp/AllpassRunWide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tessmark
{
namespace
{

std::vector<float> noise(int n, uint32_t seed)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

} // namespace

// The four-wide run against the plain one over a long signal in runs of every length up to the delay:
// the delay the whole memory (each step reads the slot it overwrites), the shortest that goes four wide and
// the ones below it, delays that leave the read ahead of or behind the write, and write positions that wrap
// inside a run. Output and memory to the bit.
TEST(AllpassRunWide, IsThePlainRunBitForBit)
{
    struct Case
    {
        int capacity, delay;
        float gain;
    };
    const Case cases[] = {{97, 97, 0.7f}, {97, 4, -0.6f},  {97, 5, 0.5f},       {97, 3, 0.6f},
                          {1, 1, 0.5f},   {64, 63, 0.75f}, {2399, 1103, 0.45f}, {131, 70, -0.8f}};
    for (const auto& c : cases)
    {
        FixedAllpass plain, wide;
        plain.prepare(c.capacity);
        wide.prepare(c.capacity);
        const auto in = noise(20000, static_cast<uint32_t>(c.capacity * 31 + c.delay));
        std::vector<float> a = in, b = in;
        int start = 0;
        for (int len = 1; start < static_cast<int>(in.size()); len = len % c.delay + 1)
        {
            const int run = std::min(len, static_cast<int>(in.size()) - start);
            plain.processRun(a.data() + start, run, c.gain, c.delay);
            allpasswide::processRun(wide, b.data() + start, run, c.gain, c.delay);
            start += run;
        }
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
            << "capacity " << c.capacity << ", delay " << c.delay;
        EXPECT_EQ(std::memcmp(plain.buffer.data(), wide.buffer.data(), plain.buffer.size() * sizeof(float)),
                  0)
            << "capacity " << c.capacity << ", delay " << c.delay;
        EXPECT_EQ(plain.writeIndex, wide.writeIndex);
    }
}

} // namespace tessmark
