#pragma once

#include "dsp/FixedAllpass.h"

#include <array>

namespace tessmark
{

/** Two independent four-stage allpass chains (left, right) sharing one set of delays unless the owner
    writes the per-side arrays. */
struct AllpassChain4
{
    std::array<FixedAllpass, 4> left;
    std::array<FixedAllpass, 4> right;
    std::array<float, 4> leftDelay{};  // samples
    std::array<float, 4> rightDelay{}; // samples
    std::array<float, 4> leftGain{};
    std::array<float, 4> rightGain{};
    int offset = 0; // added to every stage delay
    double sampleRate = 44100.0;

    /** Allocates and zeroes the eight memories with room for a stage of longestMs rounded up to the next
        prime, plus maxOffset samples. Call before setDelays. */
    void prepare(double fs, double longestMs, int maxOffset = 0);

    /** Stage delays from milliseconds for both sides: ms * fs * 0.001 as float, or with prime set the
        smallest prime above int(ms * fs * 0.001). */
    void setDelays(bool prime, double ms0, double ms1, double ms2, double ms3);

    /** The same four gains on both sides. */
    void setGains(float g0, float g1, float g2, float g3);

    void clear();

    /** Four allpass steps. */
    float processLeft(float x)
    {
        for (size_t j = 0; j < 4; ++j)
            x = left[j].process(x, leftGain[j], static_cast<int>(leftDelay[j] + static_cast<float>(offset)));
        return x;
    }

    /** Four allpass steps. */
    float processRight(float x)
    {
        for (size_t j = 0; j < 4; ++j)
            x = right[j].process(x, rightGain[j],
                                 static_cast<int>(rightDelay[j] + static_cast<float>(offset)));
        return x;
    }

    /** Whether every stage's delay on both sides is at least len samples and within its memory, so that
        runs of len samples may go stage by stage. */
    bool runFits(int len) const
    {
        for (size_t j = 0; j < 4; ++j)
        {
            const auto dl = static_cast<int>(leftDelay[j] + static_cast<float>(offset));
            const auto dr = static_cast<int>(rightDelay[j] + static_cast<float>(offset));
            if (dl < len || dr < len || dl > left[j].capacity || dr > right[j].capacity)
                return false;
        }
        return true;
    }

    /** processLeft over a run in place, stage by stage (runFits(len) must hold): the same values as len
        calls of processLeft. */
    void processLeftRun(float* x, int len)
    {
        for (size_t j = 0; j < 4; ++j)
            left[j].processRun(x, len, leftGain[j],
                               static_cast<int>(leftDelay[j] + static_cast<float>(offset)));
    }

    /** The same on the right. */
    void processRightRun(float* x, int len)
    {
        for (size_t j = 0; j < 4; ++j)
            right[j].processRun(x, len, rightGain[j],
                                static_cast<int>(rightDelay[j] + static_cast<float>(offset)));
    }
};

} // namespace tessmark
