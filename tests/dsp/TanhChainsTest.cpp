#include "dsp/TanhChains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace tessmark;

#if defined(__SSE2__)
namespace
{
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

/** How large each group's lanes are: below expm1's reduction bound, just around it, up to 1, beyond 1. */
enum Size
{
    small,
    edge,
    reduced,
    beyond
};

struct GroupCase
{
    const char* name;
    Size steady, busy, riders;
};

// Every way the three groups can fall on either side of the reduction bound (each branch of the
// dispatch), with arguments beyond 1 in any one group (the general path for all).
const GroupCase kCases[] = {
    {"all small", small, small, small},          {"busy reduced", small, reduced, small},
    {"riders reduced", small, small, reduced},   {"busy and riders reduced", small, reduced, reduced},
    {"steady reduced", reduced, small, small},   {"all at the bound", edge, edge, edge},
    {"steady beyond 1", beyond, small, small},   {"busy beyond 1", small, beyond, reduced},
    {"riders beyond 1", small, reduced, beyond},
};

class TanhChains : public ::testing::TestWithParam<GroupCase>
{
};

float valueOf(Size size, int i, int lane)
{
    const float bound = fromBits(0x3e317218u); // about 0.173: expm1's reduction starts above twice this
    const float t = static_cast<float>((i * 7 + lane * 13) % 1000) / 1000.0f; // 0 .. 0.999
    const float sign = (i + lane) % 2 == 0 ? 1.0f : -1.0f;
    switch (size)
    {
    case small:
        return sign * bound * t;
    case edge:
        return sign * fromBits(0x3e317218u - 2u + static_cast<uint32_t>((i + lane) % 5));
    case reduced:
        return sign * (bound + (0.999f - bound) * t);
    case beyond:
        return sign * (1.0f + 3.0f * t);
    }
    return 0.0f;
}
} // namespace

// Each lane must be the library tanh to the bit, whichever path each group takes.
TEST_P(TanhChains, EveryLaneIsTheLibraryTanh)
{
    const GroupCase& c = GetParam();
    constexpr int V = 5, Steady = 2;
    for (int i = 0; i < 2000; ++i)
    {
        __m128 x[V], y[V];
        alignas(16) float in[V][4];
        for (int v = 0; v < V; ++v)
        {
            const Size size = v < Steady ? c.steady : v == Steady ? c.busy : c.riders;
            for (int lane = 0; lane < 4; ++lane)
                // One lane of a group carries its size; the others stay small, as a mixed vector would.
                in[v][lane] = lane == (i % 4) ? valueOf(size, i, lane) : valueOf(small, i + v, lane);
            x[v] = _mm_load_ps(in[v]);
        }
        libraryTanhChains<V, Steady>(x, y);
        for (int v = 0; v < V; ++v)
        {
            alignas(16) float out[4];
            _mm_store_ps(out, y[v]);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_TRUE(sameBits(out[lane], std::tanh(in[v][lane])))
                    << c.name << ": vector " << v << ", lane " << lane << ", tanh(" << in[v][lane] << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, TanhChains, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GroupCase>& param)
                         {
                             std::string name = param.param.name;
                             for (auto& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });
#endif
