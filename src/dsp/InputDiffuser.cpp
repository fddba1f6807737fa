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
    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        float l = inL;
        float r = inR;
        for (size_t j = 0; j < 4; ++j)
        {
            l = leftStages[j].process(l, kGain);
            r = rightStages[j].process(r, kGain);
        }
        const float e = std::clamp(amount + amountSmoother.step(), 0.0f, 1.0f);
        left[i] = inL * (1.0f - e) + l * e;
        right[i] = inR * (1.0f - e) + r * e;
    }
}

} // namespace tessmark
