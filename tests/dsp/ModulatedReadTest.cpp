#include "dsp/ModulatedRead.h"
#include "SignalMeasure.h"
#include "dsp/DspMath.h"
#include "dsp/GlideDelaySplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace tessmark;

#if defined(__SSE2__)
namespace
{
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/** The allpass convention read sample by sample (the branch allpass's own): the slot at m and the next. */
float plainAllpassRead(const std::vector<float>& memory, int w, float d)
{
    const int capacity = static_cast<int>(memory.size());
    const float p = wrapPosition(static_cast<float>(w) - d, static_cast<float>(capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    const int m1 = m + 1 >= capacity ? m + 1 - capacity : m + 1;
    const int m0 = m >= capacity ? m - capacity : m;
    return f * memory[static_cast<size_t>(m1)] + (1.0f - f) * memory[static_cast<size_t>(m0)];
}

struct ReadCase
{
    const char* name;
    int capacity;
    int start;   // write position of the first sample (lane 0; the others further on)
    float delay; // lane 0's first delay
    float speed; // delay change per sample
    int count;
};

// Slow glides (nearly every group reads consecutive slots), a fast sweep (groups whose whole-sample delay
// steps inside them), runs across the memory's end (the write position wrapping, and one equal to the
// capacity), delays reaching up to the memory's size, and runs that end in a short group.
const ReadCase kCases[] = {
    {"slow glide", 4801, 17, 1300.25f, 0.004f, 128},
    {"fast sweep", 4801, 900, 40.5f, 0.37f, 127},
    {"across the end", 997, 990, 23.75f, -0.01f, 130},
    {"write position at the capacity", 997, 997, 500.0f, 0.02f, 64},
    {"delay near the memory size", 512, 3, 509.9f, -0.003f, 33},
    {"one sample", 300, 299, 12.5f, 0.0f, 1},
    {"five samples", 300, 150, 299.5f, 0.0f, 5},
};

class ModulatedRead : public ::testing::TestWithParam<ReadCase>
{
};
} // namespace

// readLanes must give, lane by lane and sample by sample, exactly the read a delay takes one sample at a
// time, in both conventions: GlideDelay's (the slot at m and the one before, glidesplit::readAt) and the
// branch allpass's (m and the one after).
TEST_P(ModulatedRead, LanesReadAsTheSampleBySampleReadToTheBit)
{
    const ReadCase& c = GetParam();
    std::vector<std::vector<float>> memories(4, std::vector<float>(static_cast<size_t>(c.capacity)));
    uint32_t seed = 5u;
    for (auto& memory : memories)
        for (auto& v : memory)
        {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        }
    const float* memory[4] = {memories[0].data(), memories[1].data(), memories[2].data(), memories[3].data()};
    int start[4];
    std::vector<float> delay(static_cast<size_t>(4 * c.count));
    for (int j = 0; j < 4; ++j)
    {
        start[j] = (c.start + 7 * j) % (c.capacity + 1); // may equal the capacity, as a line's may
        for (int s = 0; s < c.count; ++s)
        {
            const float d = c.delay - 2.5f * static_cast<float>(j) + c.speed * static_cast<float>(s);
            delay[static_cast<size_t>(4 * s + j)] =
                std::min(std::max(d, 0.5f), static_cast<float>(c.capacity) - 1.0f);
        }
    }
    std::vector<float> outLine(delay.size()), outAllpass(delay.size());
    const auto* d = reinterpret_cast<const float(*)[4]>(delay.data());
    modread::readLanes<0>(memory, c.capacity, start, d, reinterpret_cast<float(*)[4]>(outLine.data()),
                          c.count);
    modread::readLanes<1>(memory, c.capacity, start, d, reinterpret_cast<float(*)[4]>(outAllpass.data()),
                          c.count);

    for (int j = 0; j < 4; ++j)
    {
        GlideDelay line;
        line.prepareSamples(48000.0, c.capacity, 0.1);
        line.buffer = memories[static_cast<size_t>(j)];
        int w = start[j];
        for (int s = 0; s < c.count; ++s)
        {
            const size_t at = static_cast<size_t>(4 * s + j);
            ASSERT_TRUE(sameBits(outLine[at], glidesplit::readAt(line, w, delay[at])))
                << c.name << ", line " << j << ", sample " << s;
            const int wAllpass = w >= c.capacity ? w - c.capacity : w;
            ASSERT_TRUE(sameBits(outAllpass[at],
                                 plainAllpassRead(memories[static_cast<size_t>(j)], wAllpass, delay[at])))
                << c.name << ", allpass " << j << ", sample " << s;
            w = glidesplit::advance(line, w);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModulatedRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param)
                         {
                             std::string name = param.param.name;
                             for (auto& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

// What is heard: a sine written into a memory and read at a delay that grows steadily comes out lower by
// the Doppler factor (1 - delay growth per sample), and at its own pitch when the delay stands still.
TEST(ModulatedReadDoppler, AGrowingDelayLowersASineByTheDopplerFactor)
{
    constexpr double fs = 48000.0, f0 = 1000.0;
    constexpr int capacity = 16384, length = 12000;
    for (const float growth : {0.0f, 0.05f, 0.1f})
    {
        std::vector<float> memory(capacity);
        for (int i = 0; i < capacity; ++i)
            memory[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * test::kTestPi * f0 * i / fs));
        // Read behind a write position moving through the written sine (nothing is written meanwhile).
        const float* lanes[4] = {memory.data(), memory.data(), memory.data(), memory.data()};
        const int start[4] = {capacity / 2, capacity / 2, capacity / 2, capacity / 2};
        std::vector<float> delay(4 * length), out(4 * length);
        for (int s = 0; s < length; ++s)
            for (int j = 0; j < 4; ++j)
                delay[static_cast<size_t>(4 * s + j)] = 100.0f + growth * static_cast<float>(s);
        // Stay inside what was written: the read position w - d only moves forward from 100 samples back.
        modread::readLanes<0>(lanes, capacity, start, reinterpret_cast<const float(*)[4]>(delay.data()),
                              reinterpret_cast<float(*)[4]>(out.data()), length / 2);
        std::vector<double> heard(static_cast<size_t>(length / 2));
        for (int s = 0; s < length / 2; ++s)
            heard[static_cast<size_t>(s)] = out[static_cast<size_t>(4 * s + 2)];
        const double expected = f0 * (1.0 - static_cast<double>(growth));
        const double atExpected = test::amplitudeAt(heard, fs, expected);
        EXPECT_NEAR(atExpected, 1.0, 0.05) << "growth " << growth;
        if (growth > 0.0f)
        {
            EXPECT_LT(test::amplitudeAt(heard, fs, f0), 0.1 * atExpected) << "growth " << growth;
        }
    }
}
#endif
