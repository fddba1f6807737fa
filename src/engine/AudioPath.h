#pragma once

#include "dsp/GlideDelay.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/TptOnePole.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace tessmark
{
class KelvaneAudioProcessor;
class ReverbEngine;

/** Everything between the host's audio calls and the algorithm network: dry and wet copies, the 2x
    oversampler, input gate, pre-delay, input diffusion, saturation or limiter, DC blocker and the
    equal-power mix. */
class AudioPath
{
public:
    AudioPath(KelvaneAudioProcessor& owner, ReverbEngine& engine);

    void prepareToPlay(double sampleRate, int maximumBlockSize);
    void processBlock(juce::AudioBuffer<float>& buffer);
    void processBlockBypassed(juce::AudioBuffer<float>& buffer);
    void releaseResources();
    /** Clears the oversampler's filters and its latency compensation. */
    void resetOversampler() { halfBand.reset(); }

    /** Once per block: the HQ switch, then the full mapping when a parameter changed. */
    void refreshParameters();

    double getHostRate() const noexcept { return fsHost; }
    double getEngineRate() const noexcept { return fsEngine; }
    bool isHqActive() const noexcept { return hqActive; }
    int getOversamplerLatency() const;

    /** True while exactly silent input and a dead tail let the path skip the reverb altogether. */
    bool isIdle() const noexcept { return idle; }
    /** Host samples skipped since the path went idle (0 while it runs). */
    int64_t getIdleSamples() const noexcept { return idle ? idleSamples : 0; }
    /** Off: the path never idles (tests and benchmarks compare against that). */
    void setIdleAllowed(bool allowed) noexcept;

private:
    void prepareEngine(double engineRate);
    void pushParameterValues(const float* normalisedValues);
    void saveParameterValues(float* normalisedValues) const;
    void processChunk(juce::AudioBuffer<float>& buffer, int start, int length, bool stereo);
    void runWetChain(int length);
    void gateInput(float* left, float* right, int length);
    /** Saturation (tanh or limiter) and the DC blockers in place; false when any output is not finite. */
    bool applyOutputStage(float* left, float* right, int length);
    bool mayIdle() const noexcept { return idleAllowed && !freezeOn; }
    void countQuietSamples(int length, int copied);
    void enterIdle();
    void leaveIdle();

    KelvaneAudioProcessor& processor;
    ReverbEngine& engine;

    double fsHost = 44100.0;
    double fsEngine = 44100.0;
    bool hqActive = false;
    bool prepared = false;
    int preparedBlockSize = 0;

    juce::dsp::Oversampling<float> oversampler{2}; // its latency figure only
    HalfBandOversampler halfBand;
    HalfBandOversampler::Design upDesign, downDesign;
    juce::AudioBuffer<float> dryBuffer, wetBuffer;

    OnePoleSmoother mixSmoother, activeSmoother, activeFadeSmoother;
    struct MixGains
    {
        float theta = 0.0f, wet = 0.0f, dry = 1.0f;
        bool valid = false;
    } mixGains;
    float activeTarget = 1.0f;
    bool activeOn = true;
    float lastGate = 0.0f;

    GlideDelay preDelayL, preDelayR;
    float preDelayNormalised = 0.0f;
    float diffuseNormalised = 0.0f;
    bool limitOn = false;

    struct Limiter
    {
        float env = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
        float grTarget = 0.0f;
        float grSmoothed = 0.0f;
        OnePoleSmoother gainPole; // only its coefficient is used
    } limiter;

    TptOnePole dcBlockL, dcBlockR;

    // Idle: entered after idleHoldSamples host samples of exactly silent input with the wet signal below
    // -120 dBFS, counted per sample so that the moment does not depend on the host's block sizes.
    bool idle = false;
    bool idleAllowed = true;
    bool freezeOn = false;
    int64_t quietRun = 0;
    int64_t idleSamples = 0;
    int64_t idleHoldSamples = 0;

    bool wasPlaying = false;
    double bpm = 120.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
};

} // namespace tessmark
