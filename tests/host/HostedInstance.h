#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tessmark::test
{

/** The one plug-in in `file` (a bundle path or an LV2 URI) through JUCE's hosting, set to stereo in and
    out and prepared at `rate` for blocks of `block`; null when any step fails. */
inline std::unique_ptr<juce::AudioPluginInstance>
loadStereoPrepared(juce::AudioPluginFormat& format, const juce::String& file, double rate, int block)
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
    instance->prepareToPlay(rate, block);
    return instance;
}

} // namespace tessmark::test
