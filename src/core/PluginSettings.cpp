/*
 * Keeps the settings file that every instance shares, plus the folder tree it describes. The
 * constructor fixes the default paths under a root. initialiseSettings resets the in-use paths to
 * those defaults and creates the settings and MIDI folders. It then writes a fresh file, or reads
 * one carrying the current root tag. saveSettings rewrites the whole file, while saveEditorSize
 * patches only the size into the copy on disk. The test root override is process-wide state,
 * guarded by one lock.
 */
#include "core/PluginSettings.h"

#include "core/AtomicFile.h"
#include "core/PluginIdentity.h"
#include "core/SafeXml.h"

namespace tessmark
{
namespace
{
// The folder directly under the root that holds the whole tree; getDefaultRoot also probes it to
// see whether a shared tree already exists.
constexpr const char* kMakerFolder = "Tessmark";
constexpr const char* kCustomSettingsTag = "CUSTOM_SETTINGS";

/** The news service's settings: root attribute names and their fields. */
struct NewsSettingAttribute
{
    const char* name;
    // A pointer to member, so the read loop and the save loop handle every news field from this
    // one table.
    juce::String NewsServiceSettings::*field;
};
constexpr NewsSettingAttribute kNewsSettingAttributes[] = {
    {"newsServiceAddress", &NewsServiceSettings::address},
    {"newsRequestPath", &NewsServiceSettings::requestPath},
    {"newsCredentials", &NewsServiceSettings::credentials},
    {"pluginNewsTag", &NewsServiceSettings::pluginNewsTag},
};

juce::CriticalSection& overrideLock()
{
    // Function-local statics are built on first use and shared by all instances; the lock orders
    // setRootOverrideForTesting against getDefaultRoot.
    static juce::CriticalSection lock;
    return lock;
}

juce::File& rootOverride()
{
    static juce::File root;
    return root;
}

/** A path from the file is used only when it is absolute: a relative one would resolve against whatever
    the host's working folder happens to be. */
void readPath(const juce::XmlElement& xml, const char* name, juce::String& path)
{
    if (xml.hasAttribute(name))
    {
        const auto value = xml.getStringAttribute(name);
        if (juce::File::isAbsolutePath(value))
            path = value;
    }
}
} // namespace

PluginSettings::PluginSettings(const juce::File& rootFolder)
    : settingsFileName(juce::String(identity::productName) + ".aus"), root(rootFolder)
{
    buildDefaultPaths();
}

juce::File PluginSettings::getDefaultRoot()
{
    {
        const juce::ScopedLock sl(overrideLock());
        // A default-constructed File means no override has been set.
        if (rootOverride() != juce::File())
            return rootOverride();
    }

    const auto shared = juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory);
    const auto sharedTree = shared.getChildFile(kMakerFolder);
    // An existing, writable shared tree is used on every platform, Linux included.
    if (sharedTree.isDirectory() && sharedTree.hasWriteAccess())
        return shared;
#if !(JUCE_LINUX || JUCE_BSD)
    if (shared.hasWriteAccess())
        return shared;
#endif
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

void PluginSettings::setRootOverrideForTesting(const juce::File& rootFolder)
{
    const juce::ScopedLock sl(overrideLock());
    rootOverride() = rootFolder;
}

juce::String PluginSettings::pluginCodeAsNumber()
{
    juce::uint32 code = 0;
    for (const auto* c = identity::pluginCode; *c != 0; ++c)
        code = (code << 8) | static_cast<juce::uint8>(*c);
    return juce::String(code);
}

juce::String PluginSettings::getRootTag()
{
    return "TMKPLG_" + getOldRootTag();
}

juce::String PluginSettings::getOldRootTag()
{
    return pluginCodeAsNumber() + "_Plugin_Settings";
}

void PluginSettings::buildDefaultPaths()
{
    // Each path ends in a slash, so getSettingsFile can append the file name directly.
    const auto base = root.getFullPathName() + "/" + kMakerFolder;
    const juce::String product(identity::productName);
    defaultSettingsPath = base + "/Settings/";
    defaultPresetsPath = base + "/Presets/" + product + "/";
    defaultSamplesPath = base + "/Samples/" + product + "/";
    defaultIrFilesPath = base + "/IRs/" + product + "/";
    defaultMidiMapsPath = base + "/MIDI/" + product + "/";
}

void PluginSettings::initialiseSettings()
{
    // A second pass only follows the removal of a file with the old root tag.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Every pass starts again from the defaults, so the pass after deleting an old-tag file
        // begins clean.
        buildDefaultPaths();
        settingsPath = defaultSettingsPath;
        presetsPath = defaultPresetsPath;
        samplesPath = defaultSamplesPath;
        irFilesPath = defaultIrFilesPath;
        midiMapsPath = defaultMidiMapsPath;
        settingsVersion = kCurrentVersion;

        // Only these two folders are created here; the others are left to whoever uses them.
        for (const auto& folder : {settingsPath, midiMapsPath})
            if (!juce::File(folder).isDirectory())
                juce::File(folder).createDirectory();

        const auto file = getSettingsFile();
        // A missing file is replaced by one holding the defaults, and nothing more is read.
        if (settingsPath.isEmpty() || !file.existsAsFile())
        {
            saveSettings();
            break;
        }

        // Unreadable, unparsable or refused: keep the defaults and leave the file alone, like a
        // foreign root tag.
        const auto xml = safexml::parseFile(file);
        if (xml == nullptr)
            break;

        // Tags compared exactly: JUCE's hasTagName asserts on a case-only match.
        if (xml->getTagName() == getRootTag())
        {
            if (xml->getStringAttribute("pluginName") == identity::productName)
                readFrom(*xml);
            // A file with another pluginName leaves settingsVersion at current, so it is not
            // rewritten. A readable file with no version reads as 0 and is upgraded by this save.
            if (settingsVersion < kCurrentVersion)
                saveSettings();
            break;
        }

        // Loops only when the first pass met the old tag and deleted the file. The second pass
        // then finds no file and writes a fresh one. A failed delete keeps the defaults.
        if (!(pass == 0 && xml->getTagName() == getOldRootTag() && file.deleteFile()))
            break;
    }

    const auto userFolder = presetsPath + "User/";
    // Saving starts in presets/User/ when that folder exists, and otherwise in the presets folder
    // itself.
    userPresetFolder = juce::File(userFolder).isDirectory() ? userFolder : presetsPath;
}

void PluginSettings::readFrom(const juce::XmlElement& xml)
{
    settingsVersion = safexml::getIntAttribute(xml, "settingsVersion", 0);
    readPath(xml, "presetsPath", presetsPath);
    readPath(xml, "samplesPath", samplesPath);
    readPath(xml, "settingsPath", settingsPath);
    readPath(xml, "irFilesPath", irFilesPath);
    readPath(xml, "midiMapsPath", midiMapsPath);
    newsfeedDisabled = xml.getBoolAttribute("newsfeedDisabled", false);
    usingLegacyParameters = xml.getBoolAttribute("usingLegacyParameters", false);
    guiSizeSaved = xml.getBoolAttribute("guiSizeSaved", false);
    savedWidth = safexml::getIntAttribute(xml, "savedWidth", kDefaultSavedWidth);
    savedHeight = safexml::getIntAttribute(xml, "savedHeight", kDefaultSavedHeight);
    for (const auto& attribute : kNewsSettingAttributes)
        if (xml.hasAttribute(attribute.name))
            newsService.*attribute.field = xml.getStringAttribute(attribute.name);

    // Each CUSTOM_SETTINGS child clears the list first, so only the last such child survives. The
    // index is the attribute's position within that child.
    for (const auto* child : xml.getChildIterator())
    {
        if (child->getTagName() != kCustomSettingsTag)
            continue;
        customSettings.clear();
        const auto count = std::min(static_cast<size_t>(child->getNumAttributes()), kMaxCustomSettings);
        for (size_t i = 0; i < count; ++i)
        {
            const auto index = static_cast<int>(i);
            customSettings.push_back(
                {child->getAttributeName(index), child->getAttributeValue(index).getDoubleValue(), index});
        }
    }
}

bool PluginSettings::saveSettings()
{
    juce::XmlElement xml(getRootTag());
    xml.setAttribute("pluginName", identity::productName);
    xml.setAttribute("settingsVersion", kCurrentVersion);
    xml.setAttribute("presetsPath", presetsPath);
    xml.setAttribute("samplesPath", samplesPath);
    xml.setAttribute("settingsPath", settingsPath);
    xml.setAttribute("irFilesPath", irFilesPath);
    xml.setAttribute("midiMapsPath", midiMapsPath);
    xml.setAttribute("newsfeedDisabled", newsfeedDisabled ? 1 : 0);
    xml.setAttribute("usingLegacyParameters", usingLegacyParameters ? 1 : 0);
    xml.setAttribute("guiSizeSaved", guiSizeSaved ? 1 : 0);
    xml.setAttribute("savedWidth", savedWidth);
    xml.setAttribute("savedHeight", savedHeight);
    const auto newsDefaults = NewsServiceSettings::defaults();
    for (const auto& attribute : kNewsSettingAttributes)
        if (newsService.*attribute.field != newsDefaults.*attribute.field)
            xml.setAttribute(attribute.name, newsService.*attribute.field);

    if (!customSettings.empty())
    {
        auto* custom = xml.createNewChildElement(kCustomSettingsTag);
        for (const auto& setting : customSettings)
            if (juce::XmlElement::isValidXmlName(setting.name))
                custom->setAttribute(setting.name, setting.value);
    }

    // A folder removed since start-up comes back; one that cannot (a file in its way) fails the write.
    // The moved settings folder is created on a best-effort basis: the settings themselves are safe in
    // the default folder either way.
    const auto file = getSettingsFile();
    // The default settings folder is recreated if it was removed; the file itself always lands
    // here.
    if (!file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();
    if (settingsPath != defaultSettingsPath && juce::File::isAbsolutePath(settingsPath) &&
        !juce::File(settingsPath).isDirectory())
        juce::File(settingsPath).createDirectory();

    return writeXmlAtomically(xml, file);
}

bool PluginSettings::saveEditorSize(int width, int height)
{
    savedWidth = width;
    savedHeight = height;

    const auto file = getSettingsFile();
    // With no file on disk, the whole settings set is written, new size included.
    if (!file.existsAsFile())
        return saveSettings();

    const auto xml = safexml::parseFile(file);
    // An unreadable or foreign file is left untouched and false is returned. The size has already
    // been stored in memory, so a later saveSettings would still write it.
    if (xml == nullptr || xml->getTagName() != getRootTag() ||
        xml->getStringAttribute("pluginName") != identity::productName)
        return false;

    xml->setAttribute("savedWidth", width);
    xml->setAttribute("savedHeight", height);
    return writeXmlAtomically(*xml, file);
}

} // namespace tessmark
