/*
 * Builds the processor in two layers. The Unattached constructor creates the parameters, engine
 * and audio path with every parameter at its default. The default constructor then adds settings,
 * missing factory presets, the initial preset and the news feed. Audio callbacks forward to the
 * AudioPath. Parameters report changes back through noteParameterChanged, which records the last
 * index and raises the dirty flag.
 */
#include "core/KelvaneAudioProcessor.h"

#include "core/PluginIdentity.h"
#include "core/PresetCatalogue.h"
#include "core/SystemPresets.h"
#include "editor/KelvaneAudioProcessorEditor.h"

#include <limits>

namespace tessmark
{

// Delegates first, so the parameters exist before settings are read and the initial preset sets
// their values.
KelvaneAudioProcessor::KelvaneAudioProcessor() : KelvaneAudioProcessor(Unattached{})
{
    settings->initialiseSettings();
    // After a package install the factory bank lives under /usr/share: an instance in a host (not a
    // tool or a test that builds the processor directly) gives the presets folder what it lacks.
    if (wrapperType != wrapperType_Undefined)
        copyMissingFactoryFolders(findSystemPresetBank(), settings->getPresetsFolder());
    loadInitialPreset(*this);
    lastLoadedPresetIndex = 0.0f;

    // Decided once, before the feed is started; a processor built outside a plug-in format never
    // fetches.
    newsFeedEnabled = !settings->newsfeedDisabled && wrapperType != wrapperType_Undefined;
    if (newsFeedEnabled)
        newsFeed.start(juce::File(settings->settingsPath + newsservice::kStoreFileName),
                       settings->newsService);
}

KelvaneAudioProcessor::KelvaneAudioProcessor(Unattached)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      audioPath(*this, engine), settings(std::make_unique<PluginSettings>())
{
    creationTime = juce::Time::getMillisecondCounter();

    // Created in table order, so parameters[i] matches kParameterSpecs[i] and the index each
    // parameter finds for itself. addParameter takes ownership; the array keeps raw pointers.
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& spec = kParameterSpecs[i];
        auto parameter = std::make_unique<KX_NewFloatParameter>(
            *this, spec.id, spec.name, juce::NormalisableRange<float>(spec.min, spec.max, 0.0f, spec.skew),
            spec.label, spec.defaultPlain);
        parameters[static_cast<size_t>(i)] = parameter.get();
        addParameter(parameter.release());
    }

    auto& type = *parameters[kType];
    // Caps Type at the normalised value of the last algorithm, so a host value of 1.0 selects no
    // algorithm past it.
    type.capTo(type.getRange().convertTo0to1(static_cast<float>(kMaxAlgorithm)));

    engine.attachParameters(parameters);

    parameterLocks.fill(false);
    awaitingFirstPrepare.store(true);

    // Goes through setValue, so setting the defaults also raises the dirty flag and leaves the
    // last-changed index at the last parameter.
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
}

KelvaneAudioProcessor::~KelvaneAudioProcessor() = default;

const juce::String KelvaneAudioProcessor::getName() const
{
    return identity::productName;
}

void KelvaneAudioProcessor::noteParameterChanged(int parameterIndex) noexcept
{
    lastChangedParameterIndex.store(parameterIndex, std::memory_order_relaxed);
    markParametersDirty();
}

juce::String KelvaneAudioProcessor::getLastChangedParameterID() const
{
    const int index = getLastChangedParameterIndex();
    // -1, meaning nothing set yet, or any index outside the table gives an empty ID.
    return index >= 0 && index < kNumParameters ? juce::String(kParameterSpecs[index].id) : juce::String();
}

void KelvaneAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    audioPath.prepareToPlay(sampleRate, maximumExpectedSamplesPerBlock);
}

void KelvaneAudioProcessor::releaseResources()
{
    audioPath.releaseResources();
}

void KelvaneAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    audioPath.processBlock(buffer);
}

void KelvaneAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    audioPath.processBlockBypassed(buffer);
}

double KelvaneAudioProcessor::getTailLengthSeconds() const
{
    return std::numeric_limits<double>::infinity();
}

void KelvaneAudioProcessor::reset()
{
    // Only the oversampler is reset here.
    audioPath.resetOversampler();
}

juce::AudioProcessorEditor* KelvaneAudioProcessor::createEditor()
{
    return new KelvaneAudioProcessorEditor(*this);
}

const juce::String KelvaneAudioProcessor::getProgramName(int)
{
    // Some validators reject a plug-in whose only program has no name.
    return identity::programName;
}

bool KelvaneAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Accepts a stereo output with a stereo or mono input; any other output, or an input that is
    // neither mono nor equal to the output, is rejected.
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    if (output == juce::AudioChannelSet::mono())
        return false;
    if (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo())
        return true;
    return input == output;
}

} // namespace tessmark
