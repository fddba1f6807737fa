#pragma once

#include "core/KX_NewFloatParameter.h"
#include "core/ParameterTable.h"
#include "core/PluginSettings.h"
#include "engine/AudioPath.h"
#include "engine/ReverbEngine.h"
#include "news/KX_NewsfeedProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace tessmark
{

/** The object the host creates: parameters, engine and audio path, and the state that ties presets, the
    host's saved state and the editor together. */
class KelvaneAudioProcessor : public juce::AudioProcessor
{
public:
    KelvaneAudioProcessor();
    /** A processor that only renders: the parameters at their defaults, no settings file read or
        written, no preset loaded, no news fetched. The editor's decay display runs one on the side. */
    struct Unattached
    {
    };
    explicit KelvaneAudioProcessor(Unattached);
    ~KelvaneAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    //==============================================================================
    KX_NewFloatParameter& getParameter(int index) const { return *parameters[static_cast<size_t>(index)]; }
    const std::array<KX_NewFloatParameter*, kNumParameters>& getParameterObjects() const
    {
        return parameters;
    }

    /** The algorithm the Type parameter selects now (0..10). */
    int getCurrentAlgorithm() const { return parameters[kType]->getRoundedPlainValue(); }

    /** Called by every parameter's setValue, on whatever thread changed it. */
    void noteParameterChanged(int parameterIndex) noexcept;

    /** ID of the parameter whose value was set last; empty before any. */
    juce::String getLastChangedParameterID() const;
    int getLastChangedParameterIndex() const noexcept
    {
        return lastChangedParameterIndex.load(std::memory_order_relaxed);
    }

    bool consumeParametersDirty() noexcept
    {
        return parametersDirty.exchange(false, std::memory_order_acq_rel);
    }
    void markParametersDirty() noexcept { parametersDirty.store(true, std::memory_order_release); }

    const ReverbEngine& getEngine() const noexcept { return engine; }
    ReverbEngine& getEngine() noexcept { return engine; }
    AudioPath& getAudioPath() noexcept { return audioPath; }

    //==============================================================================
    // State and preset files (message thread). None of these needs the editor.
    static constexpr const char* kStateTag = "Kelvane_Preset";

    /** Adds the state attributes to an element tagged kStateTag. */
    void writeStateXml(juce::XmlElement& xml) const;
    /** Applies a state or preset element; anything not tagged kStateTag changes nothing. */
    void restoreStateXml(const juce::XmlElement& xml);
    /** Restores a preset file; false (and nothing changed) when it is unreadable or not a preset. */
    bool loadPresetFile(const juce::File& file);
    /** Names the preset after the file and writes the state without the editor size, atomically;
        false when the file could not be written (a previous file is then left as it was). */
    bool savePresetFile(const juce::File& file);

    PluginSettings& getSettings() noexcept { return *settings; }
    const PluginSettings& getSettings() const noexcept { return *settings; }
    juce::File getPresetsFolder() const { return settings->getPresetsFolder(); }

    /** The news store; started at construction when newsFeedEnabled. Message thread. */
    KX_NewsfeedProcessor& getNewsFeed() noexcept { return newsFeed; }
    const KX_NewsfeedProcessor& getNewsFeed() const noexcept { return newsFeed; }

    //==============================================================================
    // Shared with presets, the host state and the editor (message thread unless noted).
    juce::String presetName;
    float lastLoadedPresetIndex = 0.0f;
    /** Full path of the preset file whose values were loaded last; empty after a host state. Indices
        shift whenever files are added or removed, and two folders may hold presets of the same name,
        so the editor finds the loaded preset by this path. */
    juce::String loadedPresetPath;
    int currentWidth = 650;
    int currentHeight = 448;
    bool presetFileInProgress = false;
    std::atomic<bool> awaitingFirstPrepare{true}; // cleared by the first prepareToPlay (audio thread)
    juce::uint32 lastSetStateTime = 0;
    /** Counts the states and preset files restored and the presets saved, so an open editor sees a
        host's restore (or undo) on its next tick. */
    std::atomic<juce::uint32> stateGeneration{0};
    juce::uint32 creationTime = 0;
    int stateVersion[3] = {0, 0, 0};
    std::array<bool, 100> parameterLocks{};
    /** Decided once at construction: not switched off in the settings, and built by a plug-in format
        (tools and test programs that build a processor directly fetch nothing). */
    bool newsFeedEnabled = false;

private:
    ReverbEngine engine;
    AudioPath audioPath;
    std::unique_ptr<PluginSettings> settings;
    std::array<KX_NewFloatParameter*, kNumParameters> parameters{};
    std::atomic<bool> parametersDirty{true};
    std::atomic<int> lastChangedParameterIndex{-1};
    // Last, so that it goes first: its thread must be stopped before anything else is torn down.
    KX_NewsfeedProcessor newsFeed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvaneAudioProcessor)
};

} // namespace tessmark
