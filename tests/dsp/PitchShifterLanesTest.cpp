#include "dsp/PitchShifterLanes.h"
#include "dsp/ModSeed.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace tessmark;

namespace
{

/** Four shifters with their own interval plans: a steady shift, one that parks on 0 every few samples,
    one gliding through a vibrato (a speed that moves every sample) and a downward one. */
struct Plan
{
    std::array<std::vector<float>, 4> semitones, speed, input;
};

Plan makePlan(int n)
{
    Plan p;
    for (int j = 0; j < 4; ++j)
    {
        p.semitones[static_cast<size_t>(j)].resize(static_cast<size_t>(n));
        p.speed[static_cast<size_t>(j)].resize(static_cast<size_t>(n));
        p.input[static_cast<size_t>(j)].resize(static_cast<size_t>(n));
    }
    uint32_t seed = 7u;
    for (int i = 0; i < n; ++i)
    {
        const auto t = static_cast<float>(i);
        const float s[4] = {12.0f, (i / 300) % 3 == 0 ? 0.0f : 7.0f, 5.0f + 0.5f * std::sin(0.001f * t),
                            -12.0f};
        for (size_t j = 0; j < 4; ++j)
        {
            seed = seed * 1664525u + 1013904223u;
            const auto k = static_cast<size_t>(i);
            p.semitones[j][k] = s[j];
            p.speed[j][k] = s[j] != 0.0f ? 1.0f - std::pow(2.0f, s[j] / 12.0f) : 0.0f;
            p.input[j][k] = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * (i < n / 2 ? 1.5f : 0.01f);
        }
    }
    return p;
}

} // namespace

// The side-by-side step must be each shifter's own step bit for bit, whatever each lane does: a shift,
// parking on 0 semitones, a moving speed, the glide in from preparation and a chunked call pattern; with
// the oscillators in lock (as prepared together), with each lane's oscillators at a phase of its own, and
// with a tap held less than two samples deep, where each sample reads what the one before it wrote; and
// with the inputs handed in ahead of the steps (processUnsaturatedLanes4Beside).
TEST(PitchShifterLanes, MatchesFourPlainShiftersBitForBit)
{
    enum Case
    {
        inLock,
        ownPhases,
        shallowTap
    };
    for (const Case setup : {inLock, ownPhases, shallowTap})
        for (const double fs : {22050.0, 48000.0, 192000.0})
        {
            const int n = static_cast<int>(fs); // a second: every oscillator wraps at least once
            const Plan plan = makePlan(n);
            ModSeed::setFixed(0x1234);
            std::array<PitchShifter, 4> lanes, plain;
            ModSeed::clear();
            for (size_t j = 0; j < 4; ++j)
            {
                for (auto* s : {&lanes[j], &plain[j]})
                {
                    s->prepare(fs);
                    s->shiftMix = j == 3 ? 0.5f : 1.0f;
                    s->oscA.setSeed(static_cast<int64_t>(j + 1));
                    s->oscB.setSeed(static_cast<int64_t>(j + 11));
                    if (setup == ownPhases)
                    {
                        s->oscA.phase = 37.25f * static_cast<float>(j);
                        s->oscB.phase = 91.5f * static_cast<float>(3 - j);
                    }
                    if (setup == shallowTap && j == 1)
                    {
                        s->tapB.glide.current = 0.5f;
                        s->tapB.glide.a = 1.0f;
                        s->tapB.glide.b = 0.0f;
                    }
                }
            }

            std::array<std::vector<float>, 4> outLanes, outPlain;
            for (size_t j = 0; j < 4; ++j)
            {
                outLanes[j].resize(static_cast<size_t>(n));
                outPlain[j].resize(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                {
                    const auto k = static_cast<size_t>(i);
                    if (plan.semitones[j][k] != 0.0f)
                        plain[j].speed = plan.speed[j][k];
                    else
                        plain[j].setInterval(0.0f);
                    outPlain[j][k] = plain[j].processUnsaturated(0.5f * plan.input[j][k]);
                }
            }

            PitchShifter* const shifters[4] = {&lanes[0], &lanes[1], &lanes[2], &lanes[3]};
            for (int start = 0; start < n;)
            {
                const int len = std::min(n - start, 1 + (start * 7) % 64);
                const auto at = static_cast<size_t>(start);
                const float* const semis[4] = {&plan.semitones[0][at], &plan.semitones[1][at],
                                               &plan.semitones[2][at], &plan.semitones[3][at]};
                const float* const speeds[4] = {&plan.speed[0][at], &plan.speed[1][at], &plan.speed[2][at],
                                                &plan.speed[3][at]};
                const float* const inputs[4] = {&plan.input[0][at], &plan.input[1][at], &plan.input[2][at],
                                                &plan.input[3][at]};
                float* const outs[4] = {&outLanes[0][at], &outLanes[1][at], &outLanes[2][at],
                                        &outLanes[3][at]};
                // Every other call takes its inputs as it goes: they start as NaN and are filled only when
                // asked for, so a step that ran ahead of its input would show.
                if (((start * 7) / 64) % 2 == 0)
                {
                    if (!processUnsaturatedLanes4(shifters, semis, speeds, inputs, 0.5f, outs, len))
                        GTEST_SKIP() << "no four-lane path on this target";
                }
                else
                {
                    std::array<std::vector<float>, 4> lazy;
                    for (auto& v : lazy)
                        v.assign(static_cast<size_t>(len), std::numeric_limits<float>::quiet_NaN());
                    const float* const lazyInputs[4] = {lazy[0].data(), lazy[1].data(), lazy[2].data(),
                                                        lazy[3].data()};
                    int produced = 0;
                    bool inOrder = true;
                    const auto beside = [&](int from, int to)
                    {
                        inOrder = inOrder && from == produced && to > from && to <= len;
                        for (size_t j = 0; j < 4; ++j)
                            for (int i = from; i < to; ++i)
                                lazy[j][static_cast<size_t>(i)] = inputs[j][i];
                        produced = to;
                    };
                    if (!processUnsaturatedLanes4Beside(shifters, semis, speeds, lazyInputs, 0.5f, outs, len,
                                                        beside))
                        GTEST_SKIP() << "no four-lane path on this target";
                    ASSERT_TRUE(inOrder);
                    ASSERT_EQ(produced, len);
                }
                start += len;
            }

            for (size_t j = 0; j < 4; ++j)
            {
                ASSERT_EQ(0, std::memcmp(outLanes[j].data(), outPlain[j].data(),
                                         outPlain[j].size() * sizeof(float)))
                    << "lane " << j << " at " << fs << " Hz"
                    << ", case " << setup;
                EXPECT_EQ(lanes[j].posA, plain[j].posA);
                EXPECT_EQ(lanes[j].posB, plain[j].posB);
                EXPECT_EQ(lanes[j].tapA.writeIndex, plain[j].tapA.writeIndex);
                EXPECT_EQ(lanes[j].tapB.glide.current, plain[j].tapB.glide.current);
                EXPECT_EQ(lanes[j].oscA.phase, plain[j].oscA.phase);
                EXPECT_EQ(lanes[j].oscB.randomSeed, plain[j].oscB.randomSeed);
                EXPECT_EQ(lanes[j].highPass.s, plain[j].highPass.s);
            }
        }
}

// Shifters prepared at different rates cannot share the vector: the call declines and touches nothing.
TEST(PitchShifterLanes, DeclinesShiftersOfDifferentGeometry)
{
    std::array<PitchShifter, 4> s;
    for (size_t j = 0; j < 4; ++j)
        s[j].prepare(j == 2 ? 44100.0 : 48000.0);
    PitchShifter* const shifters[4] = {&s[0], &s[1], &s[2], &s[3]};
    const float zero[1] = {0.0f}, one[1] = {1.0f};
    float out[4][1] = {{-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}};
    const float* const semis[4] = {one, one, one, one};
    const float* const speeds[4] = {zero, zero, zero, zero};
    const float* const inputs[4] = {one, one, one, one};
    float* const outs[4] = {out[0], out[1], out[2], out[3]};
    EXPECT_FALSE(processUnsaturatedLanes4(shifters, semis, speeds, inputs, 0.5f, outs, 1));
    EXPECT_EQ(out[0][0], -1.0f);
    EXPECT_EQ(s[0].tapA.writeIndex, 0);
}
