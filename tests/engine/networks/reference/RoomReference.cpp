/*
 * Runs two banks of feedback combs per channel into one output allpass each, with an optional
 * first-order allpass inside every comb loop chosen at compile time. prepare gives each line a
 * fixed capacity and its glide times, then runs the shared preparation. updateCoefficients later
 * sets each line's delay and feedback gain. process works one sample at a time: a high-passed
 * input feeds every comb, each oscillator moves its left and right line together, and a held
 * freeze switches to a path that reads whole samples and leaves the oscillators still.
 */
#include "engine/networks/reference/RoomReference.h"

#include "dsp/FreezeHold.h"

#include <algorithm>
#include <cmath>

namespace tessmark::reference
{

using RC = RoomConstants;

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::prepare(double sampleRate)
{
    rate = sampleRate;
    RoomPreparation::forEachComb(rate, 1.0,
                                 [this](size_t j, double baseMs)
                                 {
                                     auto& line = comb(j);
                                     // Every line gets the same capacity, taken from a fixed
                                     // length rather than from its own delay, so later delay
                                     // changes and wander fit without reallocating; the floor of 1
                                     // keeps the buffer non-empty for the reads and the write.
                                     line.capacity = std::max(1, msToSamples(RC::combCapacityMs, rate));
                                     line.buffer.assign(static_cast<size_t>(line.capacity), 0.0f);
                                     line.writeIndex = 0;
                                     line.baseGlide.setTime(RC::baseGlideSeconds, rate);
                                     line.modGlide.setTime(RC::modGlideSeconds, rate);
                                     line.totalGlide.setTime(RC::totalGlideSeconds, rate);
                                     line.totalGlide.target = 0.1f;
                                     line.delayMs = static_cast<float>(baseMs);
                                     line.baseSamples = msToSamples(baseMs, rate);
                                     line.baseGlide.target = static_cast<float>(line.baseSamples);
                                     line.previousRead = 0.0f;
                                     line.previousResult = 0.0f;
                                 });
    RoomPreparation::prepareShared(*this);
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::reset()
{
    for (auto* bank : {&left, &right})
        for (auto& line : *bank)
        {
            std::fill(line.buffer.begin(), line.buffer.end(), 0.0f);
            line.writeIndex = 0;
        }
    outputAllpassL.clear();
    outputAllpassR.clear();
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::updateCoefficients(const EngineValues& values)
{
    RoomPreparation::update(*this, values,
                            [this](size_t j, float ms, int samples, float gain)
                            {
                                auto& line = comb(j);
                                line.delayMs = ms;
                                line.baseSamples = samples;
                                // Room B adds baseSamples directly in process, so only Room A
                                // moves its base glide to the new delay.
                                if constexpr (!LoopAllpass)
                                    line.baseGlide.target = static_cast<float>(samples);
                                line.feedbackGain = gain;
                            });
}

template <bool LoopAllpass>
float CombRoomNetwork<LoopAllpass>::CombLine::process(float in, int wanderSamples, float depth, float dEff,
                                                      bool frozen)
{
    // The whole-sample wander becomes the mod glide's target, so a jump of the held random value
    // is smoothed over modGlideSeconds rather than taken as a step.
    modSamples = wanderSamples;
    modGlide.target = static_cast<float>(modSamples);
    float t;
    // Room A smooths base and wander separately; Room B adds the unsmoothed base to the scaled
    // wander; both pass the sum through the total glide.
    if constexpr (LoopAllpass)
        t = guard(modGlide.step() * depth) + static_cast<float>(baseSamples);
    else
        t = baseGlide.step() + modGlide.step() * depth;
    totalGlide.target = t;
    const float d = guard(totalGlide.step());

    // Read as a glide delay does: one sample behind the nominal delay.
    const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
    const int m = static_cast<int>(p);
    const float f = p - static_cast<float>(m);
    // Linear interpolation between slots m and m - 1: p = 10.25 gives 0.25 of buffer[10] plus 0.75
    // of buffer[9].
    float r = f * buffer[static_cast<size_t>(wrapIndex(m, capacity))] +
              (1.0f - f) * buffer[static_cast<size_t>(wrapIndex(m - 1, capacity))];

    if constexpr (LoopAllpass)
    {
        // Direct-form first-order allpass, y = c x + x[n-1] - c y[n-1], with its two memories kept
        // across samples and shared with the held path.
        const float a =
            RC::loopAllpassCoefficient * r + previousRead - RC::loopAllpassCoefficient * previousResult;
        previousRead = r;
        previousResult = a;
        r = a;
    }

    // One-pole low-pass inside the loop: dEff = 0 passes the read unchanged, larger values keep
    // more of the last state, and as freeze rises dEff falls to 0.
    dampState = r * (1.0f - dEff) + dampState * dEff;
    // The gain jumps to 1 as soon as the freeze smoother leaves 0, while input and damping fade
    // out over its ramp.
    const float g = frozen ? 1.0f : feedbackGain;
    // writeIndex can sit at capacity after the last write, so it is wrapped before writing: with
    // capacity 100, writeIndex 100 writes slot 0 and leaves 1.
    const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
    buffer[static_cast<size_t>(w)] = quantise(dampState * g + in);
    writeIndex = w + 1;
    return r;
}

template <bool LoopAllpass> float CombRoomNetwork<LoopAllpass>::CombLine::processHeld()
{
    // The total glide is read but not stepped, so the delay stays where the freeze left it,
    // rounded to a whole sample; reading the slot before p keeps the same offset as process.
    const float d = std::nearbyint(guard(totalGlide.current));
    const float p = wrapPosition(static_cast<float>(writeIndex) - d, static_cast<float>(capacity));
    float r = buffer[static_cast<size_t>(wrapIndex(static_cast<int>(p) - 1, capacity))];
    if constexpr (LoopAllpass)
    {
        const float a =
            RC::loopAllpassCoefficient * r + previousRead - RC::loopAllpassCoefficient * previousResult;
        previousRead = r;
        previousResult = a;
        r = a;
    }
    // The held read goes back undamped, with no input and unit gain, and becomes dampState so
    // process resumes its low-pass from the last output.
    dampState = r;
    const int w = writeIndex >= capacity ? writeIndex - capacity : writeIndex;
    buffer[static_cast<size_t>(w)] = quantise(r);
    writeIndex = w + 1;
    return r;
}

template <bool LoopAllpass> void CombRoomNetwork<LoopAllpass>::process(float* xL, float* xR, int n)
{
    // Wander ranges in samples, for example 1 ms at 48 kHz gives 48; each oscillator value scales
    // them and the product is truncated to whole samples below.
    const double leftWander = RC::leftWanderMs * rate * 0.001;
    const double rightWander = RC::rightWanderMs * rate * 0.001;

    for (int s = 0; s < n; ++s)
    {
        if (freezehold::holding(freeze))
        {
            // The input filters follow the muted input; the oscillators wait.
            inputFilterL.process(std::tanh(xL[s]));
            inputFilterR.process(std::tanh(xR[s]));
            float sumL = 0.0f, sumR = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                sumL += RC::combOutputGain * left[i].processHeld();
                const float sign = (i % 2 == 0) ? RC::combOutputGain : -RC::combOutputGain;
                sumR += sign * right[i].processHeld();
            }
            xL[s] = outputAllpassL.process(sumL, RC::outputAllpassGain);
            xR[s] = outputAllpassR.process(sumR, RC::outputAllpassGain);
            continue;
        }

        const float frz = freeze.step();
        const bool frozen = frz != 0.0f;

        // The raw sample minus its saturated low-pass: a high-pass at Param 2.
        const float inL = (xL[s] - inputFilterL.process(std::tanh(xL[s]))) * inputGain * (1.0f - frz);
        const float inR = (xR[s] - inputFilterR.process(std::tanh(xR[s]))) * inputGain * (1.0f - frz);
        const float dEff = damping * (1.0f - frz);

        float sumL = 0.0f, sumR = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
        {
            auto& osc = oscillators[i];
            // Comb i of both banks shares oscillator i, so left and right wander together and
            // differ only in their millisecond ranges.
            osc.advanceRandomHold();
            const double m = osc.value;
            sumL += RC::combOutputGain *
                    left[i].process(inL, static_cast<int>(m * leftWander), modDepth, dEff, frozen);
            const float sign = (i % 2 == 0) ? RC::combOutputGain : -RC::combOutputGain;
            sumR += sign * right[i].process(inR, static_cast<int>(m * rightWander), modDepth, dEff, frozen);
        }

        xL[s] = outputAllpassL.process(sumL, RC::outputAllpassGain);
        xR[s] = outputAllpassR.process(sumR, RC::outputAllpassGain);
    }
}

// Both variants are instantiated here, matching the header's extern declarations.
template class CombRoomNetwork<false>;
template class CombRoomNetwork<true>;

} // namespace tessmark::reference
