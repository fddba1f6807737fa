#pragma once

#include "ScratchFolders.h"
#include "core/KelvaneAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <ostream>
#include <vector>

namespace juce
{
/** Lets test failures show the strings rather than the array's bytes. */
inline void PrintTo(const StringArray& strings, std::ostream* out)
{
    *out << "[" << strings.joinIntoString(" | ") << "]";
}
} // namespace juce

namespace tessmark::test
{

/** Wraps XML text the way a host hands a saved state back. */
inline juce::MemoryBlock stateBlob(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (const auto xml = juce::parseXML(xmlText))
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

inline void restore(KelvaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

inline std::array<float, kNumParameters> parameterValues(const KelvaneAudioProcessor& processor)
{
    std::array<float, kNumParameters> values{};
    for (int i = 0; i < kNumParameters; ++i)
        values[static_cast<size_t>(i)] = processor.getParameter(i).getValue();
    return values;
}

/** Normalised values that differ from every default; Type 0.07 is Shimmer. */
constexpr std::array<float, kNumParameters> kDistinctValues{1.0f,  0.07f, 0.37f, 0.61f, 0.23f, 0.44f, 0.81f,
                                                            0.12f, 0.93f, 0.27f, 0.0f,  1.0f,  1.0f};

inline void setValues(KelvaneAudioProcessor& processor, const std::array<float, kNumParameters>& values)
{
    for (int i = 0; i < kNumParameters; ++i)
        processor.getParameter(i).setValueNotifyingHost(values[static_cast<size_t>(i)]);
}

inline std::vector<juce::String> attributeNames(const juce::XmlElement& xml)
{
    std::vector<juce::String> names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.push_back(xml.getAttributeName(i));
    return names;
}

/** Writes a preset file by hand, as an old version or another user might have. */
inline void writePreset(const juce::File& file, const juce::String& attributes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Kelvane_Preset " + attributes +
                         "/>\r\n");
}

} // namespace tessmark::test
