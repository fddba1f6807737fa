// A held tail runs in chunks of its own (lines read ahead, filters following beside the loop): what the host
// hears must not depend on where its blocks cut those chunks, while held or on the release after.
#include "dsp/ModSeed.h"
#include "engine/networks/NetworkFactory.h"
#include "engine/networks/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessmark
{
namespace
{

constexpr double kRate = 48000.0;

/** Both channels of 0.3 s of noise, then, frozen, 1.2 s of held tail (noise still arriving at the muted
    input), then 0.3 s of release; the frozen part in blocks of `block`. */
std::vector<float> heldRender(int algorithm, int block)
{
    ModSeed::setFixed(20261214);
    auto network = createNetwork(algorithm);
    ModSeed::clear();
    network->prepare(kRate);
    EngineValues v;
    v.mod = 0.5f;
    v.p1Semitones = 12.0f;
    v.p1ShiftHz = 40.0f;
    network->updateCoefficients(v);

    std::vector<float> out;
    uint32_t seed = 5u;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    };
    std::vector<float> left(4096), right(4096);
    const auto run = [&](int frames, int size, bool freeze)
    {
        network->setFreeze(freeze);
        for (int done = 0; done < frames;)
        {
            const int n = std::min(size, frames - done);
            for (int i = 0; i < n; ++i)
            {
                left[static_cast<size_t>(i)] = noise();
                right[static_cast<size_t>(i)] = noise();
            }
            network->process(left.data(), right.data(), n);
            out.insert(out.end(), left.begin(), left.begin() + n);
            out.insert(out.end(), right.begin(), right.begin() + n);
            done += n;
        }
    };
    run(14400, 256, false);
    run(57600, block, true);
    run(14400, block, false);
    return out;
}

class HeldBlockSize : public ::testing::TestWithParam<int>
{
};

TEST_P(HeldBlockSize, HeldAndReleasedTailsAreTheSameForAnyBlockSize)
{
    const int algorithm = GetParam();
    const auto reference = heldRender(algorithm, 256);
    for (const int block : {1, 37, 64, 65, 4096})
    {
        const auto other = heldRender(algorithm, block);
        ASSERT_EQ(other.size(), reference.size());
        // Each block is stored left then right: both renders go back to frames before they are compared.
        std::vector<float> a(reference.size()), b(other.size());
        const auto deinterleave = [](const std::vector<float>& in, int size, std::vector<float>& to)
        {
            const size_t frames = in.size() / 2;
            size_t at = 0, frame = 0;
            const auto segment = [&](size_t count, size_t blockSize)
            {
                for (size_t done = 0; done < count;)
                {
                    const size_t n = std::min(blockSize, count - done);
                    for (size_t i = 0; i < n; ++i)
                    {
                        to[2 * (frame + i)] = in[at + i];
                        to[2 * (frame + i) + 1] = in[at + n + i];
                    }
                    at += 2 * n;
                    frame += n;
                    done += n;
                }
            };
            segment(14400, 256);
            segment(57600, static_cast<size_t>(size));
            segment(14400, static_cast<size_t>(size));
            EXPECT_EQ(frame, frames);
        };
        deinterleave(reference, 256, a);
        deinterleave(other, block, b);
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)))
            << "algorithm " << algorithm << ", blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithm, HeldBlockSize, ::testing::Range(0, 11));

} // namespace
} // namespace tessmark
