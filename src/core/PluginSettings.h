#pragma once

#include "news/NewsService.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tessmark
{

/** The maker's folder tree, a few user switches and the saved editor size, read once from the settings
    file that all instances share. Message thread only. */
class PluginSettings
{
public:
    struct CustomSetting
    {
        juce::String name;
        double value = 0.0;
        int index = 0;
    };

    /** `root` holds the maker folder "Tessmark"; see getDefaultRoot. */
    explicit PluginSettings(const juce::File& root = getDefaultRoot());

    /** Builds the folder tree, then reads the settings file or writes a fresh one. */
    void initialiseSettings();
    /** Writes the settings file; false when that failed (the previous file is then left as it was).
        The file always goes into the default settings folder, where every new instance looks for it; a
        settings folder moved in the settings window is kept inside it for what lives there (the news
        file). Missing folders are created. */
    bool saveSettings();
    /** Stores the editor size into the settings file as it is on disk now, changing nothing else in it:
        another instance may have saved its own settings since this one read the file. Writes the
        whole file when there is none; leaves a file that is not ours alone. */
    bool saveEditorSize(int width, int height);

    /** The machine's shared documents folder, as on macOS and Windows. On Linux JUCE names /opt there,
        which an ordinary user cannot write, so settings and presets would silently never be stored:
        the tree goes into the user's documents folder instead, unless an administrator has set up a
        writable /opt/Tessmark for everyone. */
    static juce::File getDefaultRoot();

    /** Makes every PluginSettings built afterwards without an explicit root use this one, so tests never
        touch a user's real folders. An empty File clears the override. */
    static void setRootOverrideForTesting(const juce::File& root);

    /** "TMKPLG_" + the plug-in code as a big-endian number + "_Plugin_Settings". */
    static juce::String getRootTag();
    /** The tag of files written before the prefix was added; such files are replaced. */
    static juce::String getOldRootTag();
    static juce::String pluginCodeAsNumber();

    /** Where instances read the file and saveSettings writes it, whatever `settingsPath` says. */
    juce::File getSettingsFile() const { return juce::File(defaultSettingsPath + settingsFileName); }
    juce::File getPresetsFolder() const { return juce::File(presetsPath); }
    const juce::File& getRoot() const noexcept { return root; }

    static constexpr int kCurrentVersion = 3;
    static constexpr int kDefaultSavedWidth = 960;
    static constexpr int kDefaultSavedHeight = 540;
    /** A hostile file could carry hundreds of thousands; writing them back is quadratic in JUCE. */
    static constexpr size_t kMaxCustomSettings = 1024;

    // Defaults, fixed once built from the root.
    juce::String defaultSettingsPath, defaultPresetsPath, defaultSamplesPath, defaultIrFilesPath,
        defaultMidiMapsPath;
    // In use: read from the file, changed by the settings window.
    juce::String settingsPath, presetsPath, samplesPath, irFilesPath, midiMapsPath;

    int settingsVersion = kCurrentVersion;
    int savedWidth = kDefaultSavedWidth;
    int savedHeight = kDefaultSavedHeight;
    juce::String settingsFileName;
    juce::String userPresetFolder;
    juce::String initialPresetFile;
    bool presetModified = false; // not stored
    /** "Disable Newsfeed": instances built after it was saved fetch nothing and show no bell. */
    bool newsfeedDisabled = false;
    bool guiSizeSaved = false;
    bool usingLegacyParameters = false;
    std::vector<CustomSetting> customSettings;
    /** Root attributes of their own, written only where they differ from the maker's values, so a
        later version's values reach users who never changed them, and the credentials stay out of
        the file unless someone put them there. */
    NewsServiceSettings newsService = NewsServiceSettings::defaults();

private:
    void buildDefaultPaths();
    void readFrom(const juce::XmlElement& xml);

    juce::File root;
};

} // namespace tessmark
