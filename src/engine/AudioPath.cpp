#include "engine/AudioPath.h"

#include "core/KelvaneAudioProcessor.h"
#include "dsp/DspMath.h"
#include "dsp/FastMath.h"
#include "engine/OversamplerDesign.h"
#include "engine/ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessmark
{
namespace
{
/** Settings of the audio path in one place. */
struct PathConstants
{
    static constexpr double mixSmoothingSeconds = 0.01;
    static constexpr double activeSmoothingSeconds = 0.03;
    static constexpr double preDelayCapacityMs = 1501.0;
    static constexpr double preDelayGlideSeconds = 0.1;
    static constexpr double limiterAttackSeconds = 0.001;
    static constexpr double limiterReleaseSeconds = 0.130;
    static constexpr double limiterGainSmoothingSeconds = 0.2;
    static constexpr double dcBlockerHz = 5.0;
    static constexpr float gateSilence = 0.0001f;
    static constexpr float fadeSilence = 0.001f;
    static constexpr float switchThreshold = 0.001f; // below it pre-delay and diffusion are bypassed
    static constexpr float oversamplerTransitionUp = 0.06f, oversamplerStopbandUp = -70.0f;
    static constexpr float oversamplerTransitionDown = 0.075f, oversamplerStopbandDown = -60.0f;
    // Longer than the longest pre-delay (1.5 s) plus the longest network line (0.5 s): a sound still
    // travelling through the lines must have surfaced before the path may call the tail dead.
    static constexpr double idleHoldSeconds = 2.5;
    static constexpr float idleLevel = 1.0e-6f; // -120 dBFS
};

float onePole(double seconds, double fs)
{
    return smoothingCoefficient(seconds, fs);
}

/** Steps a smoother as often as it would have been stepped, stopping once it no longer moves: in single
    precision it settles a little off its target, and a path that never rested settles in the same place. */
void advanceSmoother(OnePoleSmoother& smoother, int64_t steps)
{
    for (int64_t i = 0; i < steps; ++i)
    {
        const float before = smoother.current;
        if (smoother.step() == before)
            break;
    }
}
} // namespace

AudioPath::AudioPath(KelvaneAudioProcessor& owner, ReverbEngine& reverbEngine)
    : processor(owner), engine(reverbEngine)
{
    oversampler.addOversamplingStage(
        juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, PathConstants::oversamplerTransitionUp,
        PathConstants::oversamplerStopbandUp, PathConstants::oversamplerTransitionDown,
        PathConstants::oversamplerStopbandDown);
    oversampler.setUsingIntegerLatency(false);
    // JUCE's oversampler gives the latency figure; the same filters run in halfBand, both channels at once.
    upDesign = halfBandDesign(PathConstants::oversamplerTransitionUp, PathConstants::oversamplerStopbandUp);
    downDesign =
        halfBandDesign(PathConstants::oversamplerTransitionDown, PathConstants::oversamplerStopbandDown);

    preDelayL.prepare(fsHost, PathConstants::preDelayCapacityMs, PathConstants::preDelayGlideSeconds);
    preDelayR.prepare(fsHost, PathConstants::preDelayCapacityMs, PathConstants::preDelayGlideSeconds);
    activeFadeSmoother.target = 1.0f;
}

int AudioPath::getOversamplerLatency() const
{
    return juce::roundToInt(oversampler.getLatencyInSamples());
}

void AudioPath::saveParameterValues(float* normalisedValues) const
{
    for (int i = 0; i < kNumParameters; ++i)
        normalisedValues[i] = processor.getParameter(i).getValue();
}

void AudioPath::pushParameterValues(const float* normalisedValues)
{
    for (int i = 0; i < kNumParameters; ++i)
    {
        auto& parameter = processor.getParameter(i);
        // A value that stays as it is is only re-applied, never announced: JUCE's VST3 wrapper queues an
        // announcement made off its message thread and hands it to the host after the next block, where
        // it would overwrite whatever the host set after preparing us with this stale value.
        if (parameter.getValue() == normalisedValues[i])
            parameter.setValue(normalisedValues[i]);
        else
            parameter.setValueNotifyingHost(normalisedValues[i]);
    }
}

void AudioPath::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = std::max(1, maximumBlockSize);
    idle = false;
    quietRun = 0;
    idleHoldSamples = static_cast<int64_t>(std::ceil(PathConstants::idleHoldSeconds * sampleRate));
    halfBand.prepare(upDesign, downDesign, preparedBlockSize);
    wetBuffer.setSize(2, preparedBlockSize);
    dryBuffer.setSize(2, preparedBlockSize);

    // The rate is stored before the engine is prepared, so that the first preparation (and an HQ switch
    // inside the refresh below) already runs at the host's rate.
    const bool rateChanged = sampleRate != fsHost;
    fsHost = sampleRate;
    const double factor = hqActive ? 2.0 : 1.0;

    if (processor.awaitingFirstPrepare.load())
    {
        // Every parameter keeps what it holds: its default, the initial preset's or a restored state's
        // value, or what the host set since. Nothing is reset or announced here: JUCE's VST3 wrapper hands
        // an announcement made off its message thread to the host only after the next block, and the
        // host's echo of it would undo whatever the host or a restore set in between.
        prepareEngine(sampleRate * factor);
        refreshParameters();
        processor.reset();
        processor.awaitingFirstPrepare.store(false);
    }
    else if (rateChanged)
    {
        float values[kNumParameters];
        saveParameterValues(values);
        prepareEngine(sampleRate * factor);
        refreshParameters();
        processor.reset();
        pushParameterValues(values);
    }

    engine.updateCoefficients();
    prepared = true;
}

void AudioPath::prepareEngine(double engineRate)
{
    fsEngine = engineRate;
    engine.prepare(engineRate);

    preDelayL.prepare(engineRate, PathConstants::preDelayCapacityMs, PathConstants::preDelayGlideSeconds);
    preDelayR.prepare(engineRate, PathConstants::preDelayCapacityMs, PathConstants::preDelayGlideSeconds);
    preDelayL.glide.target = 0.0f;
    preDelayR.glide.target = 0.0f;

    mixSmoother.setPole(onePole(PathConstants::mixSmoothingSeconds, engineRate));
    mixSmoother.current = 0.0f;
    mixSmoother.target = 0.5f;

    const float activePole = onePole(PathConstants::activeSmoothingSeconds, engineRate);
    activeSmoother.setPole(activePole);
    activeSmoother.current = 0.0f;
    activeFadeSmoother.setPole(activePole);
    activeFadeSmoother.current = 0.0f;

    limiter.attack = std::exp(-1.0f / static_cast<float>(PathConstants::limiterAttackSeconds * engineRate));
    limiter.release = std::exp(-1.0f / static_cast<float>(PathConstants::limiterReleaseSeconds * engineRate));
    limiter.gainPole.setPole(onePole(PathConstants::limiterGainSmoothingSeconds, engineRate));
    limiter.env = 0.0f;
    limiter.grSmoothed = 0.0f;

    const double cap = engineRate < 44100.0 ? 0.43 * engineRate : 19000.0;
    for (auto* dc : {&dcBlockL, &dcBlockR})
    {
        dc->sampleRate = engineRate; // the state is kept across preparations
        dc->setCutoffUnclamped(std::min(cap, PathConstants::dcBlockerHz));
    }
}

void AudioPath::refreshParameters()
{
    const bool hq = static_cast<int>(processor.getParameter(kHQ).getValue()) != 0;
    if (hq != hqActive)
    {
        // Re-preparing allocates on the audio thread; an HQ switch is a deliberate, rare event.
        hqActive = hq;
        halfBand.reset();
        float values[kNumParameters];
        saveParameterValues(values);
        prepareEngine(fsHost * (hq ? 2.0 : 1.0));
        pushParameterValues(values);
    }

    if (!processor.consumeParametersDirty())
        return;

    engine.mapParameters();

    activeTarget = processor.getParameter(kActive).getValue();
    activeOn = activeTarget > 0.5f;
    activeSmoother.target = activeTarget;

    const float preDelaySamples =
        processor.getParameter(kPreDelay).getPlainValue() * static_cast<float>(fsEngine) / 1000.0f;
    preDelayL.glide.target = preDelaySamples;
    preDelayR.glide.target = preDelaySamples;

    const auto& values = engine.getValues();
    preDelayNormalised = values.preDelay;
    diffuseNormalised = values.diffuse;
    limitOn = processor.getParameter(kLimit).getValue() > 0.5f;
    freezeOn = processor.getParameter(kFreeze).getValue() > 0.5f;
    mixSmoother.target = values.mix * (activeOn ? 1.0f : 0.0f);

    engine.updateCoefficients();
}

void AudioPath::releaseResources()
{
    engine.getInputDiffuser().clear();
}

void AudioPath::processBlockBypassed(juce::AudioBuffer<float>& buffer)
{
    const int numIn = processor.getMainBusNumInputChannels();
    const int numSamples = buffer.getNumSamples();

    for (auto* target : {&buffer, &wetBuffer})
    {
        const int channels = target->getNumChannels();
        const int samples = std::min(numSamples, target->getNumSamples());
        if (!target->hasBeenCleared())
            for (int ch = std::max(0, numIn); ch < channels; ++ch)
                target->clear(ch, 0, samples);
        if (numIn == 1 && channels >= 2 && samples > 0)
            target->copyFrom(1, 0, *target, 0, 0, samples);
    }
}

void AudioPath::processBlock(juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numIn = processor.getMainBusNumInputChannels();
    const int numOut = processor.getMainBusNumOutputChannels();

    if (!buffer.hasBeenCleared())
        for (int ch = std::min(numIn, 2); ch < std::min(numOut, numChannels); ++ch)
            buffer.clear(ch, 0, numSamples);
    if (numIn == 1 && numOut == 2 && numChannels >= 2 && numSamples > 0)
        buffer.copyFrom(1, 0, buffer, 0, 0, numSamples);

    // A host that never prepared us gets its audio back untouched rather than a crash.
    if (!prepared || numChannels == 0)
        return;

    if (auto* playHead = processor.getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            bpm = position->getBpm().orFallback(120.0);
            const auto signature =
                position->getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature{});
            timeSigNumerator = signature.numerator;
            timeSigDenominator = signature.denominator;
            const bool playing = position->getIsPlaying();
            if (playing && !wasPlaying)
                engine.reset();
            wasPlaying = playing;
        }
    }

    refreshParameters();

    const int latency = hqActive ? getOversamplerLatency() : 0;
    if (latency != processor.getLatencySamples())
        processor.setLatencySamples(latency);

    // Hosts have been seen to send NaN or infinity; inside the loops they would silence the reverb
    // until the next reset, so they count as silence. Written as a select, the check runs four samples
    // at a time (a NaN fails the comparison).
    for (int ch = 0; ch < std::min(numChannels, 2); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int n = 0; n < numSamples; ++n)
            data[n] = std::fabs(data[n]) <= std::numeric_limits<float>::max() ? data[n] : 0.0f;
    }

    const bool stereo = numOut == 2 && (numIn == 1 || numIn == 2) && numChannels >= 2;
    const int inputChannels = std::min(numChannels, 2);
    if (idle && !mayIdle())
        leaveIdle();

    for (int start = 0; start < numSamples;)
    {
        if (idle)
        {
            // The input is exactly silent and so is the output; the first sound wakes the path at its
            // own sample, so nothing of the onset is lost and the block size does not matter.
            const float* left = buffer.getReadPointer(0);
            const float* right = buffer.getReadPointer(inputChannels - 1);
            int wake = start;
            while (wake < numSamples && left[wake] == 0.0f && right[wake] == 0.0f)
                ++wake;
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.clear(ch, start, wake - start);
            idleSamples += wake - start;
            if (wake == numSamples)
                break;
            leaveIdle();
            start = wake;
        }

        int length = std::min(preparedBlockSize, numSamples - start);
        if (mayIdle()) // end the chunk where the quiet run would reach the hold, so idling starts there
            length = static_cast<int>(std::min<int64_t>(length, idleHoldSamples - quietRun));
        processChunk(buffer, start, length, stereo);
        start += length;

        if (mayIdle() && quietRun >= idleHoldSamples)
            enterIdle();
    }
}

void AudioPath::setIdleAllowed(bool allowed) noexcept
{
    idleAllowed = allowed;
    quietRun = 0;
    if (idle && !allowed)
        leaveIdle();
}

void AudioPath::countQuietSamples(int length, int copied)
{
    if (!mayIdle())
    {
        quietRun = 0;
        return;
    }

    // Backwards from the end of the chunk: while the reverb sounds this stops at the first sample.
    const float* wet[2] = {wetBuffer.getReadPointer(0), wetBuffer.getReadPointer(1)};
    const float* dry[2] = {dryBuffer.getReadPointer(0), dryBuffer.getReadPointer(1)};
    int n = length;
    for (; n > 0; --n)
    {
        const int i = n - 1;
        const bool quiet = std::abs(wet[0][i]) < PathConstants::idleLevel &&
                           std::abs(wet[1][i]) < PathConstants::idleLevel && dry[0][i] == 0.0f &&
                           (copied < 2 || dry[1][i] == 0.0f);
        if (!quiet)
            break;
    }
    quietRun = n == 0 ? quietRun + length : static_cast<int64_t>(length - n);
}

void AudioPath::enterIdle()
{
    // Nothing is cleared: what is left in the lines is below -120 dBFS and simply waits, so that the first
    // sound after the rest meets exactly the state it would have met had the silence been skipped.
    // Loops can hold far more than reaches the output; clearing them would change the resumed tail.
    idle = true;
    idleSamples = 0;
}

void AudioPath::leaveIdle()
{
    idle = false;
    quietRun = 0;
    // The smoothers stood still while idle: they take the steps they missed (until they settle), so a
    // parameter moved meanwhile stands where it would have stood.
    const int64_t engineSamples = idleSamples * (hqActive ? 2 : 1);
    advanceSmoother(mixSmoother, idleSamples);
    advanceSmoother(activeSmoother, engineSamples);
    if (preDelayNormalised > PathConstants::switchThreshold)
    {
        advanceSmoother(preDelayL.glide, engineSamples);
        advanceSmoother(preDelayR.glide, engineSamples);
    }
    idleSamples = 0;
}

void AudioPath::processChunk(juce::AudioBuffer<float>& buffer, int start, int length, bool stereo)
{
    const int copied = stereo ? 2 : 1;
    dryBuffer.setSize(2, length, false, false, true);
    wetBuffer.setSize(2, length, false, false, true);
    for (int ch = 0; ch < copied; ++ch)
    {
        dryBuffer.copyFrom(ch, 0, buffer, ch, start, length);
        wetBuffer.copyFrom(ch, 0, buffer, ch, start, length);
    }
    if (!stereo)
        wetBuffer.copyFrom(1, 0, wetBuffer, 0, 0, length); // the mono input feeds both sides of the chain

    runWetChain(length);

    for (int ch = 2; ch < buffer.getNumChannels() && !stereo; ++ch)
        buffer.copyFrom(ch, start, wetBuffer, 0, 0, length);

    const float halfPi = juce::MathConstants<float>::halfPi;
    float* out[2] = {buffer.getWritePointer(0, start),
                     copied > 1 ? buffer.getWritePointer(1, start) : nullptr};
    const float* wet[2] = {wetBuffer.getReadPointer(0), wetBuffer.getReadPointer(1)};
    const float* dry[2] = {dryBuffer.getReadPointer(0), dryBuffer.getReadPointer(1)};
    for (int n = 0; n < length; ++n)
    {
        // A settled smoother repeats its angle; the sine and cosine are then taken from the last sample.
        const float before = mixSmoother.current;
        const float theta = mixSmoother.step() * halfPi;
        if (theta != mixGains.theta || !mixGains.valid)
            mixGains = {theta, std::sin(theta), std::cos(theta), true};
        if (mixSmoother.current == before)
        {
            // Every later step repeats this one: the rest of the block mixes with constant gains.
            for (int ch = 0; ch < copied; ++ch)
                for (int m = n; m < length; ++m)
                    out[ch][m] = wet[ch][m] * mixGains.wet + dry[ch][m] * mixGains.dry;
            break;
        }
        for (int ch = 0; ch < copied; ++ch)
            out[ch][n] = wet[ch][n] * mixGains.wet + dry[ch][n] * mixGains.dry;
    }

    countQuietSamples(length, copied);
}

void AudioPath::runWetChain(int length)
{
    juce::ScopedNoDenormals noDenormals;

    float* const hostLeft = wetBuffer.getWritePointer(0);
    float* const hostRight = wetBuffer.getWritePointer(1);
    float* left = hostLeft;
    float* right = hostRight;
    int n = length;
    if (hqActive)
    {
        halfBand.upsample(hostLeft, hostRight, length);
        left = halfBand.oversampledLeft();
        right = halfBand.oversampledRight();
        n = 2 * length;
    }

    gateInput(left, right, n);

    if (preDelayNormalised > PathConstants::switchThreshold)
    {
        // Channel by channel: once the glide rests, each line reads and writes in runs.
        preDelayL.processSpan(left, n);
        preDelayR.processSpan(right, n);
    }

    if (diffuseNormalised > PathConstants::switchThreshold)
        engine.getInputDiffuser().process(left, right, n, diffuseNormalised);

    engine.process(left, right, n);
    const bool finite = applyOutputStage(left, right, n);

    // Last line of defence: a network that blew up must not reach the host, and must not stay blown up.
    if (!finite)
    {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        engine.reset();
        dcBlockL.reset();
        dcBlockR.reset();
    }

    if (hqActive)
        halfBand.downsample(hostLeft, hostRight, length);
}

void AudioPath::gateInput(float* left, float* right, int length)
{
    if (length == 0)
        return;

    float g = activeSmoother.current;
    for (int i = 0; i < length; ++i)
    {
        const float before = g;
        g = activeSmoother.step();
        if (g == before)
        {
            // Settled: every later step repeats this value, so the rest of the block is one gain (and the
            // usual gain of exactly 1 leaves it as it is).
            if (g != 1.0f)
                for (int j = i; j < length; ++j)
                {
                    left[j] *= g;
                    right[j] *= g;
                }
            break;
        }
        left[i] *= g;
        right[i] *= g;
    }

    if (g >= PathConstants::gateSilence)
        return;

    // Input faded out: once the (host-rate) wet copy is silent, the tails are dropped.
    activeFadeSmoother.target = 0.0f;
    const int hostLength = wetBuffer.getNumSamples();
    if (wetBuffer.hasBeenCleared() || wetBuffer.getMagnitude(0, hostLength) < PathConstants::fadeSilence)
    {
        engine.reset();
        activeFadeSmoother.target = 1.0f;
    }
    else
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = wetBuffer.getWritePointer(ch);
            for (int i = 0; i < hostLength; ++i)
                data[i] *= activeFadeSmoother.step();
        }
    }
}

bool AudioPath::applyOutputStage(float* left, float* right, int length)
{
    // The DC blockers' recursions step in the same loops as the saturation, whose independent work hides
    // their latency; whether everything stayed finite is gathered on the way, without a branch. They step
    // on copies, so that their states stay in registers rather than going through memory the channels
    // might share, and go back at the end.
    bool finite = true;
    TptOnePole dcL = dcBlockL, dcR = dcBlockR;
    const auto blockDc = [&](int i)
    {
        left[i] = dcL.highpass(left[i]);
        right[i] = dcR.highpass(right[i]);
        finite = finite & (std::fabs(left[i]) <= std::numeric_limits<float>::max()) &
                 (std::fabs(right[i]) <= std::numeric_limits<float>::max());
    };

    if (!limitOn)
    {
        // The rational tanh (relative error about 4e-7, below -120 dB) instead of two library calls per
        // frame, which cost as much as a light network.
        int i = 0;
#if defined(__SSE2__)
        // Four frames at a time, in registers from load to store: both DC blockers step as the two low
        // lanes of one vector ({left, right}, each lane TptOnePole::highpass operation for operation), and
        // the finiteness of the outputs is gathered four wide.
        const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 inRange = _mm_castsi128_ps(_mm_set1_epi32(-1));
        const __m128 g = _mm_setr_ps(dcL.g, dcR.g, dcL.g, dcR.g);
        const __m128 G = _mm_setr_ps(dcL.G, dcR.G, dcL.G, dcR.G);
        const __m128 twoG = _mm_setr_ps(2.0f * dcL.G, 2.0f * dcR.G, 2.0f * dcL.G, 2.0f * dcR.G);
        __m128 state = _mm_setr_ps(dcL.s, dcR.s, 0.0f, 0.0f);
        const auto highpass = [&](__m128 x)
        {
            const __m128 v = _mm_add_ps(state, _mm_mul_ps(g, x));
            const __m128 lp = _mm_mul_ps(v, G);
            state = _mm_sub_ps(_mm_mul_ps(v, twoG), state);
            return _mm_sub_ps(x, lp);
        };
        for (; i + 4 <= length; i += 4)
        {
            const __m128 l = fastTanh4(_mm_loadu_ps(left + i));
            const __m128 r = fastTanh4(_mm_loadu_ps(right + i));
            const __m128 early = _mm_unpacklo_ps(l, r), late = _mm_unpackhi_ps(l, r); // frames 0 1, 2 3
            const __m128 y0 = highpass(early);
            const __m128 y1 = highpass(_mm_movehl_ps(early, early));
            const __m128 y2 = highpass(late);
            const __m128 y3 = highpass(_mm_movehl_ps(late, late));
            const __m128 first = _mm_movelh_ps(y0, y1), second = _mm_movelh_ps(y2, y3);
            const __m128 outL = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 outR = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
            inRange = _mm_and_ps(inRange, _mm_cmple_ps(_mm_and_ps(outL, magnitude), largest));
            inRange = _mm_and_ps(inRange, _mm_cmple_ps(_mm_and_ps(outR, magnitude), largest));
            _mm_storeu_ps(left + i, outL);
            _mm_storeu_ps(right + i, outR);
        }
        alignas(16) float states[4];
        _mm_store_ps(states, state);
        dcL.s = states[0];
        dcR.s = states[1];
        finite = _mm_movemask_ps(inRange) == 0xf;
#endif
        for (; i < length; ++i)
        {
            left[i] = fastTanh(left[i]);
            right[i] = fastTanh(right[i]);
            blockDc(i);
        }
        dcBlockL.s = dcL.s;
        dcBlockR.s = dcR.s;
        return finite;
    }

    const float fourOverPi = 4.0f / juce::MathConstants<float>::pi;
    const float a = limiter.gainPole.a;
    const float b = limiter.gainPole.b;
    for (int i = 0; i < length; ++i)
    {
        const float v = std::abs(left[i] + right[i]);
        const float c = v > limiter.env ? limiter.attack : limiter.release;
        limiter.env = v + (limiter.env - v) * c;
        const float level = limiter.env <= 0.0f ? -60.0f : std::max(-60.0f, 20.0f * std::log10(limiter.env));
        limiter.grTarget = level > 0.0001f ? -2.0f * level : 0.0f;
        limiter.grSmoothed = limiter.grSmoothed * a + limiter.grTarget * b;
        const float gain = limiter.grSmoothed > -100.0f ? std::pow(10.0f, 0.05f * limiter.grSmoothed) : 0.0f;
        left[i] = gain * fourOverPi * std::atan(left[i]);
        right[i] = gain * fourOverPi * std::atan(right[i]);
        blockDc(i);
    }
    dcBlockL.s = dcL.s;
    dcBlockR.s = dcR.s;
    return finite;
}

} // namespace tessmark
