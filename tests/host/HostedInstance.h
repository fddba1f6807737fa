#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tessmark::test
{

/** The one plug-in in `file` (a bundle path or an LV2 URI) through JUCE's hosting, set to stereo in and
    out but not prepared; null when any step fails. */
inline std::unique_ptr<juce::AudioPluginInstance> loadStereo(juce::AudioPluginFormat& format,
                                                             const juce::String& file, double rate, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, file);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], rate, block, error);
    if (instance == nullptr)
        return nullptr;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!instance->setBusesLayout(layout))
        return nullptr;
    return instance;
}

/** As loadStereo, and prepared at `rate` for blocks of `block`. */
inline std::unique_ptr<juce::AudioPluginInstance>
loadStereoPrepared(juce::AudioPluginFormat& format, const juce::String& file, double rate, int block)
{
    auto instance = loadStereo(format, file, rate, block);
    if (instance != nullptr)
        instance->prepareToPlay(rate, block);
    return instance;
}

/** The hosted parameter for one of ours ("FREEZE"), as the instance's format names it; null when none.
    JUCE's VST3 wrapper derives each VST3 ID from a hash of the string ID; its LV2 wrapper names the
    port after the plug-in's URI. */
inline juce::AudioProcessorParameter* findHostedParameter(juce::AudioPluginInstance& instance, const char* id)
{
    const bool lv2 = instance.getPluginDescription().pluginFormatName == "LV2";
    const auto hostedId =
        lv2 ? juce::String("des:" KELVANE_LV2_URI ":") + id
            : juce::String(static_cast<juce::uint32>(juce::String(id).hashCode()) & 0x7fffffffu);
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == hostedId)
                return parameter;
    return nullptr;
}

/** As findHostedParameter, for a parameter that must be there. */
inline juce::AudioProcessorParameter& hostedParameter(juce::AudioPluginInstance& instance, const char* id)
{
    if (auto* found = findHostedParameter(instance, id))
        return *found;
    throw std::runtime_error(std::string("no hosted parameter ") + id);
}

} // namespace tessmark::test
