#include "engine/networks/reference/BodeReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using K = BodeConstants;

namespace
{

/** In-place fast Walsh-Hadamard transform of size 8, unscaled. */
void hadamard8(std::array<float, 8>& v)
{
    for (size_t h = 1; h < 8; h *= 2)
        for (size_t i = 0; i < 8; i += 2 * h)
            for (size_t j = i; j < i + h; ++j)
            {
                const float a = v[j];
                const float b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
}

} // namespace

void BodeNetwork::process(float* left, float* right, int n)
{
    const auto samplesPerMs = static_cast<float>(rate * 0.001);
    for (int k = 0; k < n; ++k)
    {
        const float s = left[k] + right[k];
        if (freezehold::holding(freeze))
        {
            // A held frozen tail: the modulation waits, the lines are read at whole samples, the low-passes
            // and shifters follow the loop without being in it.
            inputFilter.process(std::tanh(s));
            for (size_t i = 0; i < kLines; ++i)
                mixVector[i] = postShift[i];
            hadamard8(mixVector);
            for (size_t i = 0; i < kLines; ++i)
            {
                const float y = guard(line[i].processHeld(mixVector[i] * K::kMixScale, 0.0f));
                lowPass[i].lowpass(y);
                shifter[i].process(y);
                preShift[i] = y;
                postShift[i] = y;
            }
            left[k] = preShift[0] + preShift[2] + preShift[4] + preShift[6];
            right[k] = 0.5f * preShift[0] + preShift[1] + preShift[3] + preShift[5] + preShift[7];
            continue;
        }
        const float frz = freeze.step();
        const float lp = inputFilter.process(std::tanh(s));
        const float in = inputGain * (1.0f - frz) * (s - lp);

        for (size_t i = 0; i < kLines; ++i)
        {
            lfo[i].readQuadrature();
            const float m = guard(static_cast<float>(lfo[i].quadSin) * K::kModSign[i] * K::kModMs * modDepth);
            line[i].glide.target = (static_cast<float>(K::kDelaySeconds[i] * 1000.0) + m) * samplesPerMs;
            mixVector[i] = (frz == 0.0f ? postShift[i] * decay[i] : postShift[i]) + in;
        }

        hadamard8(mixVector);

        for (size_t i = 0; i < kLines; ++i)
        {
            const float y = guard(line[i].process(mixVector[i] * K::kMixScale, 0.0f));
            const float l = lowPass[i].lowpass(y);
            preShift[i] = l * (1.0f - frz) + y * frz;
            // Each shifted pass adds energy; at the unit gain of a frozen loop that grows without bound,
            // so the shift fades out as the freeze fades in and a frozen tail is held as it is.
            const float shifted = shifter[i].process(preShift[i]);
            postShift[i] = preShift[i] + (shifted - preShift[i]) * (1.0f - frz);
        }

        left[k] = preShift[0] + preShift[2] + preShift[4] + preShift[6];
        right[k] = 0.5f * preShift[0] + preShift[1] + preShift[3] + preShift[5] + preShift[7];
    }
}

} // namespace tessmark::reference
