/*
 * Compares HalfBandOversampler, prepared from halfBandDesign coefficients, with JUCE's
 * dsp::Oversampling fed the same signals, judging by raw float bits rather than closeness. For
 * each of three designs, 40 blocks of random length go up through both; the upsampled signal is
 * then altered identically in both before it comes down again. JUCE works in place on an
 * AudioBuffer, while HalfBandOversampler takes separate left and right arrays and exposes its
 * doubled buffers for writing, which is how the altered signal reaches it. A reset followed by an
 * impulse then shows that both return to the same rest state.
 */
#include "dsp/HalfBandOversampler.h"
#include "engine/OversamplerDesign.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace tessmark
{
namespace
{

// Reading the bits through memcpy is stricter than ==: 0.0f and -0.0f count as different.
bool sameBits(float a, float b)
{
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Both channels and both branches side by side must compute exactly what JUCE's own two-times polyphase
// IIR oversampler computes with the same design, up and down, across blocks of changing length, for the
// audio path's design and for designs of other lengths.
TEST(HalfBandOversampler, MatchesJuceBitForBit)
{
    struct Spec
    {
        // Transition width and stopband level in dB for the up and down filters, in the order
        // addOversamplingStage takes them.
        float widthUp, stopUp, widthDown, stopDown;
    };
    const Spec specs[] = {
        {0.06f, -70.0f, 0.075f, -60.0f}, {0.1f, -40.0f, 0.02f, -90.0f}, {0.2f, -30.0f, 0.2f, -30.0f}};
    for (const auto& spec : specs)
    {
        // Two channels with a single half-band stage, so the factor is two.
        juce::dsp::Oversampling<float> reference(2);
        reference.addOversamplingStage(juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                       spec.widthUp, spec.stopUp, spec.widthDown, spec.stopDown);
        constexpr int kMaxBlock = 300;
        // Both are sized for the longest block the random lengths can produce.
        reference.initProcessing(kMaxBlock);
        HalfBandOversampler ours;
        ours.prepare(halfBandDesign(spec.widthUp, spec.stopUp), halfBandDesign(spec.widthDown, spec.stopDown),
                     kMaxBlock);

        std::mt19937 rng(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::uniform_int_distribution<int> length(1, kMaxBlock);
        for (int block = 0; block < 40; ++block)
        {
            const int n = length(rng);
            juce::AudioBuffer<float> buffer(2, n);
            std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                left[static_cast<size_t>(i)] = noise(rng);
                right[static_cast<size_t>(i)] = 0.3f * noise(rng);
                buffer.setSample(0, i, left[static_cast<size_t>(i)]);
                buffer.setSample(1, i, right[static_cast<size_t>(i)]);
            }
            juce::dsp::AudioBlock<float> hostBlock(buffer);
            // The upsampled block holds 2 * n samples per channel, compared sample by sample with
            // ours.
            auto up = reference.processSamplesUp(hostBlock);
            ours.upsample(left.data(), right.data(), n);
            for (int i = 0; i < 2 * n; ++i)
            {
                ASSERT_TRUE(sameBits(up.getSample(0, i), ours.oversampledLeft()[i])) << "up, block " << block;
                ASSERT_TRUE(sameBits(up.getSample(1, i), ours.oversampledRight()[i]))
                    << "up, block " << block;
                // Something for the way down that differs from what came up.
                const float l = up.getSample(0, i) * 0.8f + 0.01f * static_cast<float>(i % 7);
                const float r = -up.getSample(1, i);
                up.setSample(0, i, l);
                up.setSample(1, i, r);
                ours.oversampledLeft()[i] = l;
                ours.oversampledRight()[i] = r;
            }
            // Downsampling writes back into `buffer` through hostBlock, where it is compared with
            // our left and right arrays.
            reference.processSamplesDown(hostBlock);
            ours.downsample(left.data(), right.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE(sameBits(buffer.getSample(0, i), left[static_cast<size_t>(i)]))
                    << "down, block " << block;
                ASSERT_TRUE(sameBits(buffer.getSample(1, i), right[static_cast<size_t>(i)]))
                    << "down, block " << block;
            }
        }

        // After a reset both start from rest again.
        reference.reset();
        ours.reset();
        juce::AudioBuffer<float> buffer(2, 8);
        buffer.clear();
        // Impulses of opposite sign on the two channels.
        buffer.setSample(0, 0, 1.0f);
        buffer.setSample(1, 0, -1.0f);
        std::vector<float> left(8, 0.0f), right(8, 0.0f);
        left[0] = 1.0f;
        right[0] = -1.0f;
        juce::dsp::AudioBlock<float> hostBlock(buffer);
        auto up = reference.processSamplesUp(hostBlock);
        ours.upsample(left.data(), right.data(), 8);
        // After reset only the left channel's 16 upsampled samples are compared.
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(sameBits(up.getSample(0, i), ours.oversampledLeft()[i])) << "after reset";
    }
}

} // namespace
} // namespace tessmark
