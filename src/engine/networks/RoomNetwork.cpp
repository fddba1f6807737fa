#include "engine/networks/RoomNetwork.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace tessmark
{

using RC = RoomConstants;

namespace
{
// The input high-passes run this many samples ahead of the combs.
constexpr int kChunk = 64;
} // namespace

template <bool LoopAllpass> CombRoomNetwork<LoopAllpass>::CombRoomNetwork()
{
    for (auto& osc : oscillators)
        osc.shape = KX_QuadratureOsc::rand;
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::prepare(double sampleRate)
{
    rate = sampleRate;
    const double rightExtraMs = RC::rightExtraSamples * 1000.0 / rate;

    capacity = std::max(1, msToSamples(RC::combCapacityMs, rate));
    memory.assign(static_cast<size_t>(kLines) * static_cast<size_t>(capacity), 0.0f);
    writeIndex = 0;
    OnePoleSmoother pole;
    pole.setTime(RC::baseGlideSeconds, rate);
    baseA = pole.a;
    baseB = pole.b;
    pole.setTime(RC::modGlideSeconds, rate);
    modA = pole.a;
    modB = pole.b;
    pole.setTime(RC::totalGlideSeconds, rate);
    totalA = pole.a;
    totalB = pole.b;
    for (size_t i = 0; i < RC::baseMs.size(); ++i)
    {
        delayMs[i] = static_cast<float>(RC::baseMs[i]);
        delayMs[i + RC::kCombs] = static_cast<float>(RC::baseMs[i] + rightExtraMs);
    }
    previousRead.fill(0.0f);
    previousResult.fill(0.0f);
    // The prepared base delays come from the exact milliseconds, not their float copies.
    for (size_t i = 0; i < RC::baseMs.size(); ++i)
    {
        baseSamples[i] = msToSamples(RC::baseMs[i], rate);
        baseSamples[i + RC::kCombs] = msToSamples(RC::baseMs[i] + rightExtraMs, rate);
        baseTarget[i] = static_cast<float>(baseSamples[i]);
        baseTarget[i + RC::kCombs] = static_cast<float>(baseSamples[i + RC::kCombs]);
    }

    for (auto& osc : oscillators)
    {
        osc.prepare(rate);
        osc.setRate(RC::preparedModHz);
    }
    freeze.setTime(0.001, rate);
    freeze.reset(0.0f);

    outputAllpassL.prepare(msToSamples(RC::outputAllpassCapacityMs, rate));
    outputAllpassR.prepare(msToSamples(RC::outputAllpassCapacityMs, rate));
    outputAllpassL.delay = msToSamples(RC::outputAllpassMs, rate);
    outputAllpassR.delay = outputAllpassL.delay;

    const double inputHz = std::min(RC::preparedInputFilterHz, cutoffCap(rate));
    inputFilterL.prepare(rate);
    inputFilterR.prepare(rate);
    inputFilterL.setCutoffUnclamped(inputHz);
    inputFilterR.setCutoffUnclamped(inputHz);
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::reset()
{
    std::fill(memory.begin(), memory.end(), 0.0f);
    writeIndex = 0;
    outputAllpassL.clear();
    outputAllpassR.clear();
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::updateCoefficients(const EngineValues& values)
{
    inputGain = RC::runningInputGain;
    size = 0.7f + 0.3f * values.param1;
    const double s = static_cast<double>(size);
    const double rightExtraMs = RC::rightExtraSamples * 1000.0 / rate;
    // The whole bank decays by 60 dB in s * decayMs: the size lengthens the combs and the decay alike.
    const double t60Seconds = s * static_cast<double>(values.decayMs) / 1000.0;

    for (size_t i = 0; i < RC::baseMs.size(); ++i)
    {
        delayMs[i] = static_cast<float>(s * RC::baseMs[i]);
        delayMs[i + RC::kCombs] = static_cast<float>(s * (RC::baseMs[i] + rightExtraMs));
    }
    for (size_t j = 0; j < kLines; ++j)
    {
        baseSamples[j] = msToSamples(static_cast<double>(delayMs[j]), rate);
        if constexpr (!LoopAllpass)
            baseTarget[j] = static_cast<float>(baseSamples[j]);
        feedbackGain[j] = decayGain(baseSamples[j], rate, t60Seconds);
    }

    damping = 1.0f - values.tone;

    const double modHz = 0.5 + 1.5 * static_cast<double>(values.mod);
    for (auto& osc : oscillators)
        osc.setRate(modHz);
    modDepth = values.mod;

    inputFilterL.setCutoff(static_cast<double>(values.p2Plain));
    inputFilterR.setCutoff(static_cast<double>(values.p2Plain));
}

template <bool LoopAllpass>
void CombRoomNetwork<LoopAllpass>::combStep(float inL, float inR, float frz, float& sumL, float& sumR)
{
    const double leftWander = RC::leftWanderMs * rate * 0.001;
    const double rightWander = RC::rightWanderMs * rate * 0.001;
    const bool frozen = frz != 0.0f;
    const float dEff = damping * (1.0f - frz);
    const float depth = modDepth;

    alignas(16) std::array<float, kLines> wander;
    for (size_t i = 0; i < RC::kCombs; ++i)
    {
        auto& osc = oscillators[i];
        osc.advanceRandomHold();
        const double m = osc.value;
        wander[i] = static_cast<float>(static_cast<int>(m * leftWander));
        wander[i + RC::kCombs] = static_cast<float>(static_cast<int>(m * rightWander));
    }

    // The three glides of every line, side by side (the compiler packs these).
    alignas(16) std::array<float, kLines> delay;
    for (size_t j = 0; j < kLines; ++j)
    {
        modCurrent[j] = wander[j] * modB + modCurrent[j] * modA;
        float t;
        if constexpr (LoopAllpass)
            t = guard(modCurrent[j] * depth) + static_cast<float>(baseSamples[j]);
        else
        {
            baseCurrent[j] = baseTarget[j] * baseB + baseCurrent[j] * baseA;
            t = baseCurrent[j] + modCurrent[j] * depth;
        }
        totalCurrent[j] = t * totalB + totalCurrent[j] * totalA;
        delay[j] = guard(totalCurrent[j]);
    }

    // Reads one sample behind the nominal delay, as a glide delay does; then the loop filter and write.
    const auto cap = static_cast<float>(capacity);
    const auto wF = static_cast<float>(writeIndex);
    const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
    float* const lines = memory.data();
    alignas(16) std::array<float, kLines> reads;
    const auto step = [&](size_t j, float in)
    {
        float* line = lines + j * static_cast<size_t>(capacity);
        const float p = wrapPosition(wF - delay[j], cap);
        const int m = static_cast<int>(p);
        const float f = p - static_cast<float>(m);
        const int m0 = m >= capacity ? m - capacity : m; // wrapIndex for m in [0, capacity]
        const int m1 = m == 0 ? capacity - 1 : m - 1;
        float r = f * line[m0] + (1.0f - f) * line[m1];

        if constexpr (LoopAllpass)
        {
            const float a = RC::loopAllpassCoefficient * r + previousRead[j] -
                            RC::loopAllpassCoefficient * previousResult[j];
            previousRead[j] = r;
            previousResult[j] = a;
            r = a;
        }

        dampState[j] = r * (1.0f - dEff) + dampState[j] * dEff;
        const float g = frozen ? 1.0f : feedbackGain[j];
        line[w] = quantise(dampState[j] * g + in);
        reads[j] = r;
    };
    for (size_t j = 0; j < RC::kCombs; ++j)
        step(j, inL);
    for (size_t j = RC::kCombs; j < kLines; ++j)
        step(j, inR);

    for (size_t i = 0; i < RC::kCombs; ++i)
        sumL += RC::combOutputGain * reads[i];
    for (size_t i = 0; i < RC::kCombs; i += 2)
    {
        sumR += RC::combOutputGain * reads[i + RC::kCombs];
        sumR += -RC::combOutputGain * reads[i + RC::kCombs + 1];
    }
    writeIndex = w + 1;
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::process(float* xL, float* xR, int n)
{
    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min(kChunk, n - start);
        float* l = xL + start;
        float* r = xR + start;

        // The raw sample minus its saturated low-pass: a high-pass at Param 2. Nothing feeds back into it,
        // so it runs over the chunk first, both channels in step.
        alignas(16) float tanhL[kChunk], tanhR[kChunk], frz[kChunk], inL[kChunk], inR[kChunk];
        for (int s = 0; s < m; ++s)
        {
            tanhL[s] = fastTanh(l[s]);
            tanhR[s] = fastTanh(r[s]);
        }
        for (int s = 0; s < m; ++s)
        {
            frz[s] = freeze.step();
            const float hpL = l[s] - satOnePoleStep(inputFilterL, tanhL[s]);
            const float hpR = r[s] - satOnePoleStep(inputFilterR, tanhR[s]);
            inL[s] = hpL * inputGain * (1.0f - frz[s]);
            inR[s] = hpR * inputGain * (1.0f - frz[s]);
        }

        for (int s = 0; s < m; ++s)
        {
            float sumL = 0.0f, sumR = 0.0f;
            combStep(inL[s], inR[s], frz[s], sumL, sumR);
            l[s] = outputAllpassL.process(sumL, RC::outputAllpassGain);
            r[s] = outputAllpassR.process(sumR, RC::outputAllpassGain);
        }
    }
}

template class CombRoomNetwork<false>;
template class CombRoomNetwork<true>;

} // namespace tessmark
