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
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

/** How large each group's lanes are: below expm1's reduction bound, just around it, up to where its k
    is -1 (about 0.52), up to 1, beyond 1; tiny (zeros, subnormals, around 2^-55 and 2^-26, where the
    library's tanh is x itself); not finite or huge. */
enum Size
{
    small,
    edge,
    nearOne,
    reduced,
    beyond,
    tiny,
    nonFinite
};

struct GroupCase
{
    const char* name;
    Size steady, busy, riders;
};

// Every way the three groups can fall on either side of the reduction bound (each branch of the
// dispatch), with arguments beyond 1 in any one group (the general path for all).
const GroupCase kCases[] = {
    {"all small", small, small, small},
    {"busy reduced", small, reduced, small},
    {"riders reduced", small, small, reduced},
    {"busy and riders reduced", small, reduced, reduced},
    {"steady reduced", reduced, small, small},
    {"all at the bound", edge, edge, edge},
    {"steady beyond 1", beyond, small, small},
    {"busy beyond 1", small, beyond, reduced},
    {"riders beyond 1", small, reduced, beyond},
    {"busy near one", small, nearOne, small},
    {"all near one", nearOne, nearOne, nearOne},
    {"busy near one riders beyond", small, nearOne, reduced},
    {"tiny", tiny, tiny, tiny},
    {"tiny busy near one", tiny, nearOne, small},
    {"not finite", nonFinite, small, nonFinite},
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
    case nearOne:
        return sign * (bound + (fromBits(0x3f051591u) - bound) * t);
    case tiny:
    {
        const uint32_t bits[] = {0u,
                                 1u,
                                 0x007fffffu,
                                 0x00800000u,
                                 0x24000000u - 1u,
                                 0x24000000u,
                                 0x32800000u - 1u,
                                 0x32800000u,
                                 0x32800001u,
                                 0x33000000u};
        return sign * fromBits(bits[static_cast<size_t>(i + lane * 3) % 10]);
    }
    case nonFinite:
    {
        const float values[] = {INFINITY, NAN, 3.0e38f, 9.0f, 22.5f};
        return sign * values[(i + lane) % 5];
    }
    }
    return 0.0f;
}
} // namespace

/** The chains' outputs against the library: tanh(x) for every vector but the first Ratios, which give
    tanh(x) / x (1 at x = 0), bit for bit. */
template <int Ratios> void checkAgainstLibrary(const GroupCase& c)
{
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
        libraryTanhChains<V, Steady, Ratios>(x, y);
        for (int v = 0; v < V; ++v)
        {
            alignas(16) float out[4];
            _mm_store_ps(out, y[v]);
            for (int lane = 0; lane < 4; ++lane)
            {
                const float a = in[v][lane], t = std::tanh(a);
                const float expected = v >= Ratios ? t : a == 0.0f ? 1.0f : t / a;
                ASSERT_TRUE(sameBits(out[lane], expected))
                    << c.name << ": vector " << v << ", lane " << lane << ", tanh(" << a << ")"
                    << (v < Ratios ? " / x" : "");
            }
        }
    }
}

// Each lane must be the library tanh to the bit, whichever path each group takes.
TEST_P(TanhChains, EveryLaneIsTheLibraryTanh)
{
    checkAgainstLibrary<0>(GetParam());
}

// The same where the chains come out as the ratio their recursions take (the Hall's band-pass step).
TEST_P(TanhChains, RatiosAreTheLibraryTanhOverX)
{
    checkAgainstLibrary<3>(GetParam());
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
