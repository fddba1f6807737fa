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

BodeNetwork::BodeNetwork()
{
    // Shifters start without effect (amount 0) until the first coefficient update.
    for (auto& s : shifter)
    {
        s.amount = 0.0f;
        s.balance = 1.0f;
    }
    setDecay(EngineValues{}.decayMs);
}

void BodeNetwork::setDecay(float decayMs)
{
    const double t60 = static_cast<double>(decayMs) / 1000.0;
    for (size_t i = 0; i < kLines; ++i)
        decay[i] = static_cast<float>(std::pow(10.0, -3.0 * K::kDelaySeconds[i] / t60));
}

void BodeNetwork::prepare(double newRate)
{
    rate = newRate;
    freeze.setTime(K::kFreezeSeconds, rate);
    freeze.current = 0.0f;

    inputFilter.prepare(rate);
    inputFilter.setCutoff(std::min(K::kInputFilterHz, cutoffCap(rate)));

    for (size_t i = 0; i < kLines; ++i)
    {
        line[i].prepare(rate, K::kLineCapacityMs, K::kLineGlideSeconds);
        line[i].setDelayMs(K::kDelaySeconds[i] * 1000.0);
        lowPass[i].prepare(rate);
        lowPass[i].setCutoff(toneHz);
        lfo[i].prepare(rate);
        lfo[i].setRate(1.0 / K::kModPeriodSeconds[i]);
        shifter[i].prepare(rate);
    }
    preShift.fill(0.0f);
    postShift.fill(0.0f);
    mixVector.fill(0.0f);
}

void BodeNetwork::reset()
{
    for (size_t i = 0; i < kLines; ++i)
    {
        line[i].clear();
        lowPass[i].reset();
        shifter[i].clear();
    }
    inputFilter.reset();
    preShift.fill(0.0f);
    postShift.fill(0.0f);
    mixVector.fill(0.0f);
}

void BodeNetwork::updateCoefficients(const EngineValues& values)
{
    setDecay(values.decayMs);
    inputGain = K::kInputGain;
    modDepth = values.mod;
    // Clamped like every other cut-off: below 44.1 kHz the top Tone settings lie at or above Nyquist,
    // where tan() turns the line filters unstable.
    toneHz = values.toneHz;
    const double modScale = 1.0 - 0.5 * static_cast<double>(values.mod);
    for (size_t i = 0; i < kLines; ++i)
    {
        lowPass[i].setCutoff(toneHz);
        lfo[i].setRate(1.0 / (K::kModPeriodSeconds[i] * modScale));
        shifter[i].setShift(values.p1ShiftHz);
        shifter[i].balance = values.param2;
        shifter[i].amount = K::kShiftAmount;
    }
}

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
