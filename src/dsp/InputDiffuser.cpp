#include "dsp/InputDiffuser.h"

#include <algorithm>

namespace tessmark
{

InputDiffuser::InputDiffuser()
{
    prepare(44100.0);
}

void InputDiffuser::prepare(double fs)
{
    sampleRate = fs;
    const int capacity = msToSamples(kCapacityMs, fs);
    for (size_t j = 0; j < 4; ++j)
    {
        leftStages[j].prepare(capacity);
        leftStages[j].delay = msToSamples(kLeftMs[j], fs);
        rightStages[j].prepare(capacity);
        rightStages[j].delay = msToSamples(kRightMs[j], fs);
    }
    amountSmoother.setTime(0.01, fs);
    amountSmoother.reset(0.0f);
}

void InputDiffuser::clear()
{
    for (auto& stage : leftStages)
        stage.clear();
    for (auto& stage : rightStages)
        stage.clear();
}

void InputDiffuser::process(float* left, float* right, int n, float amount)
{
    // Stage by stage over runs no longer than the shortest delay, each stage one loop across the run (the
    // compiler vectorises it): every read of a run then lands before the run, as sample by sample.
    constexpr int kMaxRun = 128;
    int run = kMaxRun;
    for (size_t j = 0; j < 4; ++j)
        run = std::min({run, leftStages[j].delay, rightStages[j].delay});
    run = std::max(run, 1);
    for (int start = 0; start < n; start += run)
    {
        const int len = std::min(run, n - start);
        float l[kMaxRun], r[kMaxRun];
        std::copy(left + start, left + start + len, l);
        std::copy(right + start, right + start + len, r);
        for (size_t j = 0; j < 4; ++j)
        {
            leftStages[j].processSpan(l, len, kGain);
            rightStages[j].processSpan(r, len, kGain);
        }
        if (amountSmoother.settled())
        {
            // Its target stays 0, so the smoother does not move: one amount for the run, and the mix goes
            // four samples at a time.
            const float e = std::clamp(amount + amountSmoother.current, 0.0f, 1.0f);
            for (int i = 0; i < len; ++i)
            {
                const float inL = left[start + i];
                const float inR = right[start + i];
                left[start + i] = inL * (1.0f - e) + l[i] * e;
                right[start + i] = inR * (1.0f - e) + r[i] * e;
            }
            continue;
        }
        for (int i = 0; i < len; ++i)
        {
            const float e = std::clamp(amount + amountSmoother.step(), 0.0f, 1.0f);
            const float inL = left[start + i];
            const float inR = right[start + i];
            left[start + i] = inL * (1.0f - e) + l[i] * e;
            right[start + i] = inR * (1.0f - e) + r[i] * e;
        }
    }
}

} // namespace tessmark
