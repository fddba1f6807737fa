#pragma once

#include "CommandLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tessmark
{
class KelvaneAudioProcessor;
}

namespace tessmark::render
{

struct Rendered
{
    juce::AudioBuffer<float> audio; // stereo
    bool tailCapped = false;        // an automatic tail ran into its cap
};

/** The plug-in's own processor, run offline: set up like a host would (layout, prepare), configured
    like a user would (state, preset, parameter texts), then fed a whole signal block by block. */
class OfflineReverb
{
public:
    static constexpr int kBlockSize = 512;

    OfflineReverb(double sampleRate, bool monoInput);
    ~OfflineReverb();
    OfflineReverb(const OfflineReverb&) = delete;
    OfflineReverb& operator=(const OfflineReverb&) = delete;

    KelvaneAudioProcessor& getProcessor() noexcept { return *processor; }
    double getSampleRate() const noexcept { return rate; }
    bool isMonoInput() const noexcept { return mono; }

    /** Throw runtimeError for an unreadable file or one that holds no Kelvane state. */
    void loadState(const juce::File& blobFile);
    void loadPreset(const juce::File& presetFile);
    /** Throws usageError for an unknown parameter or a value that does not parse or fit. */
    void apply(const Assignment& assignment);
    void setAlgorithm(int algorithm);
    void setNormalised(int parameterIndex, float value);

    /** The settings as a host would store them. */
    juce::MemoryBlock stateBlob();
    /** The settings as a preset file named presetName, as the plug-in saves one. */
    juce::String presetText(const juce::String& presetName);

    /** Renders the input (mono or stereo) and its tail. Stops early, with runtimeError, when cancel is
        set. progress gets 0..1. */
    Rendered render(const juce::AudioBuffer<float>& input, const TailSpec& tail, double thresholdDb,
                    const std::function<void(double)>& progress, const std::atomic<bool>* cancel);

    /** A single full-scale sample in every input channel. */
    juce::AudioBuffer<float> makeImpulse() const;

private:
    /** Lets the engine take up what was set: the algorithm switch re-ranges Param 1 and Param 2 and the
        Time text follows the new algorithm, so later texts are read the way the plug-in would. */
    void processSilence(int numSamples);
    /** Glides and smoothers reach their targets, then the memories are cleared. */
    void settle();
    double estimatedTailSeconds() const;

    double rate;
    bool mono;
    std::unique_ptr<KelvaneAudioProcessor> processor;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};

} // namespace tessmark::render
