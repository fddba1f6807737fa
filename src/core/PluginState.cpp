// The processor's saved state: the host's blob and the preset files share one element.
#include "core/AtomicFile.h"
#include "core/KelvaneAudioProcessor.h"
#include "core/PluginIdentity.h"
#include "core/SafeXml.h"

#include <cmath>

namespace tessmark
{
namespace
{
/** A host restores the editor size only within this window after its setStateInformation; a preset
    loaded later carries none. */
constexpr juce::uint32 kEditorSizeWindowMs = 199;

juce::String attributeName(int parameterIndex)
{
    return juce::String(kParameterSpecs[parameterIndex].name).removeCharacters(" ");
}

/** The algorithm a state's Type attribute selects. Versions 1.0 and 1.1 stored a normalised choice
    over ten algorithms, 1.2 over eleven; later ones the algorithm number. */
double readAlgorithm(const juce::XmlElement& xml, const juce::String& name, const int (&version)[3],
                     double normalisedDefault)
{
    const bool normalisedChoice = version[0] == 1 && version[1] >= 0 && version[1] <= 2;
    if (!normalisedChoice)
        return xml.hasAttribute(name) ? safexml::readInt(xml.getStringAttribute(name)) : 0;

    auto v = xml.getDoubleAttribute(name, normalisedDefault);
    v = std::isfinite(v) ? juce::jlimit(0.0, 1.0, v) : normalisedDefault;
    return std::trunc(v * (version[1] == 2 ? 10.0 : 9.0));
}
} // namespace

void KelvaneAudioProcessor::writeStateXml(juce::XmlElement& xml) const
{
    const auto versionParts = juce::StringArray::fromTokens(identity::versionString, ".", "");

    xml.setAttribute("presetName", presetName);
    xml.setAttribute("majorVersion", safexml::readInt(versionParts[0]));
    xml.setAttribute("minorVersion", safexml::readInt(versionParts[1]));
    xml.setAttribute("revisionVersion", safexml::readInt(versionParts[2]));

    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& parameter = *parameters[static_cast<size_t>(i)];
        if (i == kType)
            xml.setAttribute(attributeName(i), parameter.getRoundedPlainValue());
        else
            xml.setAttribute(attributeName(i), static_cast<double>(parameter.getValue()));
    }

    // A preset must not resize the editor of whoever loads it. A host's state always carries the size,
    // whenever it was restored: a state saved again after a restore must come out as it went in.
    if (!presetFileInProgress)
    {
        xml.setAttribute("newCurrentWidth", currentWidth);
        xml.setAttribute("newCurrentHeight", currentHeight);
    }
}

void KelvaneAudioProcessor::restoreStateXml(const juce::XmlElement& xml)
{
    // Exact: XML tags are case-sensitive, and JUCE's hasTagName asserts on a case-only match.
    if (xml.getTagName() != kStateTag)
        return;

    presetName = xml.getStringAttribute("presetName");
    stateGeneration.fetch_add(1);
    stateVersion[0] = safexml::getIntAttribute(xml, "majorVersion", 0);
    stateVersion[1] = safexml::getIntAttribute(xml, "minorVersion", 0);
    stateVersion[2] = safexml::getIntAttribute(xml, "revisionVersion", 0);

    const auto sinceSetState = juce::Time::getMillisecondCounter() - lastSetStateTime;
    if (!presetFileInProgress && sinceSetState <= kEditorSizeWindowMs)
    {
        const int width = safexml::getIntAttribute(xml, "newCurrentWidth", 0);
        const int height = safexml::getIntAttribute(xml, "newCurrentHeight", 0);
        if (width > 0)
            currentWidth = width;
        if (height > 0)
            currentHeight = height;
    }

    const auto restoreValue = [this, &xml](int index)
    {
        if (parameterLocks[static_cast<size_t>(index)])
            return;
        auto& parameter = *parameters[static_cast<size_t>(index)];
        const auto normalisedDefault = static_cast<double>(parameter.getDefaultValue());
        // What a host or a hand-edited file may hold must not reach the parameters as such.
        auto v = xml.getDoubleAttribute(attributeName(index), normalisedDefault);
        v = std::isfinite(v) ? juce::jlimit(0.0, 1.0, v) : normalisedDefault;
        parameter.setValueNotifyingHost(static_cast<float>(v));
    };

    for (int i = 0; i < kNumParameters; ++i)
    {
        if (i == kFreeze)
            continue; // restored with Type

        if (i != kType)
        {
            restoreValue(i);
            continue;
        }

        // Restored even when locked: the other values only make sense with it.
        auto& parameter = *parameters[kType];
        const auto range = parameter.getRange();
        // Clamped before the float conversion: an absurd number must not overflow it.
        const auto algorithm = juce::jlimit(static_cast<double>(range.start), static_cast<double>(range.end),
                                            readAlgorithm(xml, attributeName(kType), stateVersion,
                                                          static_cast<double>(parameter.getDefaultValue())));
        const float normalised = juce::jlimit(0.0f, 1.0f, range.convertTo0to1(static_cast<float>(algorithm)));

        // Type and Freeze are one unit, whenever the audio thread looks: Freeze goes first, then the
        // engine is told to keep it on the switch, and only then does Type change. A block in between
        // at worst holds the old algorithm for a moment; the new one never runs unfrozen when the state
        // says frozen, nor frozen when it says not.
        restoreValue(kFreeze);
        engine.keepFreezeOnSwitchTo(
            juce::jmin(kMaxAlgorithm, juce::roundToInt(range.convertFrom0to1(normalised))));
        parameter.setValueNotifyingHost(normalised);
    }
}

void KelvaneAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::XmlElement xml(kStateTag);
    writeStateXml(xml);
    copyXmlToBinary(xml, destData);
}

void KelvaneAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    lastSetStateTime = juce::Time::getMillisecondCounter();

    if (const auto xml = safexml::parseBinary(data, sizeInBytes))
    {
        // A host's state is no file: the editor finds its preset by name, if at all.
        if (xml->getTagName() == kStateTag)
            loadedPresetPath.clear();
        restoreStateXml(*xml);
    }
}

bool KelvaneAudioProcessor::loadPresetFile(const juce::File& file)
{
    const auto xml = safexml::parseFile(file);
    if (xml == nullptr || xml->getTagName() != kStateTag)
        return false;

    restoreStateXml(*xml);
    loadedPresetPath = file.getFullPathName();
    return true;
}

bool KelvaneAudioProcessor::savePresetFile(const juce::File& file)
{
    presetName = file.getFileNameWithoutExtension();

    juce::XmlElement xml(kStateTag);
    presetFileInProgress = true;
    writeStateXml(xml);
    presetFileInProgress = false;

    const bool written = writeXmlAtomically(xml, file);
    if (written)
        loadedPresetPath = file.getFullPathName();
    stateGeneration.fetch_add(1);
    return written;
}

} // namespace tessmark
