// Freeze must cost nothing to a network that is never frozen: its output stays what it was, to the bit.
// The digests below were taken from the networks before their frozen tails learned to hold.
#include "dsp/ModSeed.h"
#include "engine/networks/NetworkFactory.h"
#include "engine/networks/ReverbNetwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessmark
{
namespace
{

/** FNV-1a over the bits of both channels of two seconds of output: a second of noise, then the tail, in
    blocks of 441 samples, with the values changed once after 0.7 s. */
uint64_t outputDigest(int algorithm, float mod, double fs)
{
    // Fixing the seed only around construction makes every run build the same network, which the
    // stored digests rely on.
    ModSeed::setFixed(20261213);
    auto network = createNetwork(algorithm);
    ModSeed::clear();
    network->prepare(fs);
    EngineValues v;
    v.time = 0.6f;
    // Decay follows time with exponent 2.5 for algorithm 5 and 4 otherwise: at time 0.6 that is
    // 0.1 + 19999.9 × 0.1296 ≈ 2592 ms, or about 5577 ms for algorithm 5.
    v.decayMs = 0.1f + 19999.9f * std::pow(v.time, algorithm == 5 ? 2.5f : 4.0f);
    v.mod = mod;
    v.tone = 0.8f;
    // Tone 0.8 maps to 100 + 15900 × 0.8^2.5 ≈ 100 + 15900 × 0.572 ≈ 9201 Hz.
    v.toneHz = 100.0f + 15900.0f * std::pow(v.tone, 2.5f);
    v.param1 = 0.6f;
    v.p1Plain = 1.2f;
    v.p1Semitones = 7.0f;
    v.p1ShiftHz = 40.0f;
    v.param2 = 0.4f;
    v.p2Semitones = -5.0f;
    // Algorithms 8 and 9 get 40 here and every other one 80.
    v.p2Plain = algorithm == 8 || algorithm == 9 ? 40.0f : 80.0f;
    network->updateCoefficients(v);

    // The 64-bit FNV offset basis; mixIn XORs in each byte of a float's bits and then multiplies
    // by the FNV prime, so a change to any bit, even 0.0 against -0.0, changes the digest.
    uint64_t hash = 1469598103934665603ull;
    const auto mixIn = [&hash](float x)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        // Bytes are taken low to high by shifting the value, so the digest does not depend on the
        // host's byte order.
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    };

    constexpr int kBlock = 441;
    std::array<float, kBlock> left{}, right{};
    uint32_t seed = 99u;
    const auto total = static_cast<size_t>(2.0 * fs);
    bool changed = false;
    for (size_t start = 0; start < total; start += kBlock)
    {
        // The change lands on the first block that starts at or after 0.7 s: at 88.2 kHz that is
        // exactly sample 61740 (140 blocks), at 48 kHz it is block 77, sample 33957, not 33600.
        if (!changed && start >= static_cast<size_t>(0.7 * fs))
        {
            // Mod 0 becomes 1 while mod 0.5 stays 0.5, so in those cases only the tone and the
            // shift change.
            v.mod = 1.0f - mod;
            v.toneHz = 6000.0f;
            v.p1ShiftHz = 700.0f;
            network->updateCoefficients(v);
            changed = true;
        }
        // At 48 kHz the 96000 samples end in a short block of 303; at 88.2 kHz 176400 is exactly
        // 400 blocks.
        const int n = static_cast<int>(std::min<size_t>(kBlock, total - start));
        for (int i = 0; i < n; ++i)
        {
            const bool loud = start + static_cast<size_t>(i) < static_cast<size_t>(fs);
            // The seed advances for every sample, loud or not, so the noise sequence never depends
            // on where the silence starts; the right channel is drawn second and at half level.
            seed = seed * 1664525u + 1013904223u;
            // seed >> 8 keeps 24 bits, which over 2^23 gives [0, 2), shifted to [-1, 1).
            left[static_cast<size_t>(i)] = loud ? static_cast<float>(seed >> 8) / 8388608.0f - 1.0f : 0.0f;
            seed = seed * 1664525u + 1013904223u;
            right[static_cast<size_t>(i)] =
                loud ? 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) : 0.0f;
        }
        network->process(left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
        {
            mixIn(left[static_cast<size_t>(i)]);
            mixIn(right[static_cast<size_t>(i)]);
        }
    }
    return hash;
}

TEST(UnfrozenOutput, EveryAlgorithmIsBitForBitWhatItWas)
{
    struct Case
    {
        int algorithm;
        float mod;
        double fs;
        uint64_t digest;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0.0f, 48000.0, 0xf9802903dd2d4c07ull},
        {0, 0.5f, 48000.0, 0xc52a6e92f13f4590ull},
        {0, 0.5f, 88200.0, 0x4d5f516c90081cf9ull},
        {1, 0.0f, 48000.0, 0x45cf6f44cc8500dbull},
        {1, 0.5f, 48000.0, 0x95f980b4a75e3c56ull},
        {1, 0.5f, 88200.0, 0x05b4b546b28d95c7ull},
        {2, 0.0f, 48000.0, 0xd5dcc119b41b7f52ull},
        {2, 0.5f, 48000.0, 0xb54ad78a8ca748c3ull},
        {2, 0.5f, 88200.0, 0xc9fcbd27c591108dull},
        {3, 0.0f, 48000.0, 0xca772991de972491ull},
        {3, 0.5f, 48000.0, 0xd7a5710367b84dafull},
        {3, 0.5f, 88200.0, 0x27b65a77dc078d67ull},
        {4, 0.0f, 48000.0, 0x0ba5304750e1f1cbull},
        {4, 0.5f, 48000.0, 0x0ba5304750e1f1cbull},
        {4, 0.5f, 88200.0, 0x438579ffb25d69cfull},
        {5, 0.0f, 48000.0, 0xd733933dc587cd68ull},
        {5, 0.5f, 48000.0, 0x8a1a3034c9a7422full},
        {5, 0.5f, 88200.0, 0xc0ca0f2de6d1ac6eull},
        {6, 0.0f, 48000.0, 0xf651f859bf526e47ull},
        {6, 0.5f, 48000.0, 0xc53246faaaaa4f54ull},
        {6, 0.5f, 88200.0, 0xc3c584b454eb56feull},
        {7, 0.0f, 48000.0, 0xb9eb1ba4f265c0caull},
        {7, 0.5f, 48000.0, 0x8f475dca343c1b5aull},
        {7, 0.5f, 88200.0, 0xdadf3d62762e5c6full},
        {8, 0.0f, 48000.0, 0x2d1b44bfb2372cbdull},
        {8, 0.5f, 48000.0, 0x5e0a5a62e01ce51cull},
        {8, 0.5f, 88200.0, 0x79df3afd4d8c7ab6ull},
        {9, 0.0f, 48000.0, 0x06c3c2760105c7b5ull},
        {9, 0.5f, 48000.0, 0x89903823e4839468ull},
        {9, 0.5f, 88200.0, 0x1bb874420e0f86a5ull},
        {10, 0.0f, 48000.0, 0xede8aff719622de6ull},
        {10, 0.5f, 48000.0, 0x10831f46e45117eaull},
        {10, 0.5f, 88200.0, 0xcb3d60cc07cdb8d0ull},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const auto digest = outputDigest(c.algorithm, c.mod, c.fs);
        EXPECT_EQ(digest, c.digest) << "algorithm " << c.algorithm << ", mod " << c.mod << ", " << c.fs
                                    << " Hz";
    }
}

} // namespace
} // namespace tessmark
