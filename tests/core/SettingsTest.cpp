/*
 * Tests PluginSettings against real files in scratch folders. It covers first start, reading and
 * upgrading an older version, refusing foreign or broken files without touching them, and saving
 * with a moved or blocked settings folder. It also covers the processor's injected root, the
 * default root on Linux, and writing only the editor size into an existing file. SettingsFolder
 * pairs a scratch root with a PluginSettings built on it. Tests call initialiseSettings, which
 * reads the file or writes one, before checking fields or the file. ScopedSettingsRoot serves
 * instances built without a root argument.
 */
#include "ScratchFolders.h"
#include "core/KelvaneAudioProcessor.h"
#include "core/SafeXml.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
// "Kelv" as a big-endian number: 0x4B656C76.
const juce::String kRootTag = "TMKPLG_1264938102_Plugin_Settings";

// Example: tag T with attributes a="1" gives the XML declaration, CRLF, <T a="1"></T> and CRLF,
// the layout the first-start test expects of a written file.
juce::String settingsText(const juce::String& tag, const juce::String& attributes,
                          const juce::String& children = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + tag + " " + attributes + ">" + children +
           "</" + tag + ">\r\n";
}

// root is declared first, so its folder exists before settings is built from it and is deleted
// only after settings is destroyed.
struct SettingsFolder
{
    ScratchFolder root;
    PluginSettings settings{root.get()};

    // The file stays at this fixed place under the root even when settingsPath points elsewhere,
    // as the moved-folder test checks.
    juce::File file() const { return root / "Tessmark/Settings/Kelvane.aus"; }
    void write(const juce::String& text) const
    {
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE(file().replaceWithText(text));
    }
    // juce::parseXML returns null for a missing or unparsable file, so tests assert on that before
    // reading attributes.
    std::unique_ptr<juce::XmlElement> read() const { return juce::parseXML(file()); }
};
} // namespace

TEST(Settings, RootTagComesFromThePluginCode)
{
    EXPECT_EQ(PluginSettings::getRootTag(), kRootTag);
    EXPECT_EQ(PluginSettings::getOldRootTag(), "1264938102_Plugin_Settings");
}

TEST(Settings, FirstStartBuildsTheTreeAndWritesDefaults)
{
    SettingsFolder f;
    f.settings.initialiseSettings();

    // All paths are absolute and end in a slash. Presets, samples, IRs and MIDI maps get a folder
    // per product, while settings does not.
    const auto base = f.root.get().getFullPathName() + "/Tessmark";
    EXPECT_EQ(f.settings.settingsPath, base + "/Settings/");
    EXPECT_EQ(f.settings.presetsPath, base + "/Presets/Kelvane/");
    EXPECT_EQ(f.settings.samplesPath, base + "/Samples/Kelvane/");
    EXPECT_EQ(f.settings.irFilesPath, base + "/IRs/Kelvane/");
    EXPECT_EQ(f.settings.midiMapsPath, base + "/MIDI/Kelvane/");
    EXPECT_TRUE((f.root / "Tessmark/Settings").isDirectory());
    EXPECT_TRUE((f.root / "Tessmark/MIDI/Kelvane").isDirectory());
    // With no User subfolder, the save dialog starts in the presets folder itself.
    EXPECT_EQ(f.settings.userPresetFolder, f.settings.presetsPath);

    const auto text = f.file().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    const auto xml = f.read();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName(kRootTag));
    // The names are compared as an ordered list, so the order in which attributes are written is
    // part of what is checked.
    const juce::StringArray expectedOrder{"pluginName",   "settingsVersion",  "presetsPath",
                                          "samplesPath",  "settingsPath",     "irFilesPath",
                                          "midiMapsPath", "newsfeedDisabled", "usingLegacyParameters",
                                          "guiSizeSaved", "savedWidth",       "savedHeight"};
    juce::StringArray order;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        order.add(xml->getAttributeName(i));
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(xml->getStringAttribute("pluginName"), "Kelvane");
    // A fresh file is at version 3, with a default editor size of 960 by 540 and no
    // custom-settings child.
    EXPECT_EQ(xml->getStringAttribute("settingsVersion"), "3");
    EXPECT_EQ(xml->getStringAttribute("presetsPath"), f.settings.presetsPath);
    EXPECT_EQ(xml->getStringAttribute("newsfeedDisabled"), "0");
    EXPECT_EQ(xml->getStringAttribute("savedWidth"), "960");
    EXPECT_EQ(xml->getStringAttribute("savedHeight"), "540");
    EXPECT_EQ(xml->getNumChildElements(), 0);
}

TEST(Settings, AnOlderVersionIsReadThenUpgraded)
{
    SettingsFolder f;
    const auto settingsPath = (f.root / "Tessmark/Settings").getFullPathName() + "/";
    // A version 2 file with only some attributes and one custom-settings child holding two values.
    f.write(settingsText(kRootTag,
                         "pluginName=\"Kelvane\" settingsVersion=\"2\" presetsPath=\"/elsewhere/Presets/\" "
                         "settingsPath=\"" +
                             settingsPath + "\" guiSizeSaved=\"1\" savedWidth=\"1200\"",
                         "<CUSTOM_SETTINGS knobMode=\"2\" scale=\"1.25\"/>"));
    f.settings.initialiseSettings();

    // The field keeps the version that was read, while the file on disk is rewritten at version 3
    // with the values it held.
    EXPECT_EQ(f.settings.settingsVersion, 2);
    EXPECT_EQ(f.settings.presetsPath, "/elsewhere/Presets/");
    EXPECT_TRUE(f.settings.guiSizeSaved);
    EXPECT_EQ(f.settings.savedWidth, 1200);
    EXPECT_EQ(f.settings.savedHeight, 540); // missing
    // Custom settings keep document order, and index is their position, so scale is at index 1.
    ASSERT_EQ(f.settings.customSettings.size(), 2u);
    EXPECT_EQ(f.settings.customSettings[1].name, "scale");
    EXPECT_EQ(f.settings.customSettings[1].value, 1.25);
    EXPECT_EQ(f.settings.customSettings[1].index, 1);

    const auto xml = f.read();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("settingsVersion"), "3");
    EXPECT_EQ(xml->getStringAttribute("presetsPath"), "/elsewhere/Presets/");
    EXPECT_EQ(xml->getStringAttribute("savedWidth"), "1200");
    const auto* custom = xml->getChildByName("CUSTOM_SETTINGS");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->getDoubleAttribute("knobMode"), 2.0);
    EXPECT_EQ(custom->getDoubleAttribute("scale"), 1.25);
}

TEST(Settings, TheCurrentVersionIsReadAndNotRewritten)
{
    SettingsFolder f;
    // A current-version file with a relative presetsPath and no guiSizeSaved or savedWidth, so
    // both fall back to false and 960.
    const auto text =
        settingsText(kRootTag, "pluginName=\"Kelvane\" settingsVersion=\"3\" "
                               "newsfeedDisabled=\"1\" savedHeight=\"700\" presetsPath=\"Presets/\"");
    f.write(text);
    f.settings.initialiseSettings();

    EXPECT_TRUE(f.settings.newsfeedDisabled);
    EXPECT_FALSE(f.settings.guiSizeSaved);
    EXPECT_EQ(f.settings.savedWidth, 960);
    EXPECT_EQ(f.settings.savedHeight, 700);
    EXPECT_EQ(f.settings.presetsPath, f.settings.defaultPresetsPath) << "a relative path is not used";
    // Reading a current-version file writes nothing, and the text stays byte for byte as written.
    EXPECT_EQ(f.file().loadFileAsString(), text);
}

TEST(Settings, TheOldRootTagIsReplacedByDefaults)
{
    SettingsFolder f;
    f.write(settingsText("1264938102_Plugin_Settings",
                         "pluginName=\"Kelvane\" settingsVersion=\"3\" savedWidth=\"1234\""));
    // Under the old root tag, the values are ignored and the file is replaced by defaults under
    // the new tag.
    f.settings.initialiseSettings();

    EXPECT_EQ(f.settings.savedWidth, 960);
    const auto xml = f.read();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName(kRootTag));
    EXPECT_EQ(xml->getStringAttribute("savedWidth"), "960");
}

TEST(Settings, FilesThatAreNotOursAreLeftAlone)
{
    // Fifty thousand nested levels with no closing tags, far deeper than the parser depth checked
    // elsewhere.
    const juce::String deep = juce::String::repeatedString("<a>", 50000);
    // Another product's name, a foreign root tag, non-XML text, an empty file, a too-deep document
    // and a 1 MiB (1 << 20) attribute. Each must fall back to defaults and stay on disk unchanged.
    const juce::String files[] = {
        settingsText(kRootTag, "pluginName=\"Other\" settingsVersion=\"1\" savedWidth=\"1234\""),
        settingsText("SomeoneElse_Settings", "pluginName=\"Kelvane\" settingsVersion=\"1\""),
        "this is not XML <<<",
        "",
        "<?xml version=\"1.0\"?>\r\n<" + kRootTag + " pluginName=\"Kelvane\" settingsVersion=\"1\">" + deep,
        settingsText(kRootTag, "pluginName=\"Kelvane\" settingsVersion=\"1\" presetsPath=\"" +
                                   juce::String::repeatedString("x", 1 << 20) + "\""),
    };
    for (const auto& text : files)
    {
        SCOPED_TRACE(text.substring(0, 80));
        SettingsFolder f;
        f.write(text);
        f.settings.initialiseSettings();

        EXPECT_EQ(f.settings.savedWidth, 960);
        EXPECT_EQ(f.settings.presetsPath, f.settings.defaultPresetsPath);
        EXPECT_EQ(f.file().loadFileAsString(), text);
    }
}

TEST(Settings, SaveDialogStartsInTheUserFolderWhenThereIsOne)
{
    SettingsFolder f;
    // createDirectory also makes the missing parent folders, so the whole presets path exists
    // before initialisation.
    ASSERT_TRUE((f.root / "Tessmark/Presets/Kelvane/User").createDirectory());
    f.settings.initialiseSettings();
    EXPECT_EQ(f.settings.userPresetFolder, f.settings.presetsPath + "User/");
}

TEST(Settings, AMovedSettingsFolderIsKeptInTheFileWhereTheNextInstanceReadsIt)
{
    SettingsFolder f;
    f.settings.initialiseSettings();
    // The second name contains spaces and is dropped on save, leaving one attribute in
    // CUSTOM_SETTINGS.
    f.settings.customSettings.push_back({"zoom", 2.5, 0});
    f.settings.customSettings.push_back({"not a name", 1.0, 1});

    const auto moved = f.root / "Moved/Deeper";
    // Changing settingsPath does not move the file. It is still written at the default place with
    // the new path inside, and the moved folder is created empty.
    f.settings.settingsPath = moved.getFullPathName() + "/";
    f.settings.savedWidth = 1111;
    EXPECT_TRUE(f.settings.saveSettings());
    EXPECT_TRUE(moved.isDirectory()) << "the moved folder is there for the news file";
    EXPECT_FALSE(moved.getChildFile("Kelvane.aus").exists());

    const auto xml = f.read();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("settingsPath"), moved.getFullPathName() + "/");
    ASSERT_NE(xml->getChildByName("CUSTOM_SETTINGS"), nullptr);
    EXPECT_EQ(xml->getChildByName("CUSTOM_SETTINGS")->getNumAttributes(), 1);
    EXPECT_EQ(f.file()
                  .getParentDirectory()
                  .findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes)
                  .size(),
              1)
        << "no temporary file left behind";

    // A second instance on the same root reads the moved path and the width from that file.
    PluginSettings next{f.root.get()};
    next.initialiseSettings();
    EXPECT_EQ(next.settingsPath, moved.getFullPathName() + "/");
    EXPECT_EQ(next.savedWidth, 1111);
}

TEST(Settings, SavingRecreatesARemovedSettingsFolderAndFailsWhenAFileIsInItsWay)
{
    SettingsFolder f;
    f.settings.initialiseSettings();
    const auto folder = f.root / "Tessmark/Settings";

    // The folder is removed after initialisation, so saveSettings has to create it again.
    ASSERT_TRUE(folder.deleteRecursively());
    EXPECT_TRUE(f.settings.saveSettings());
    EXPECT_TRUE(f.file().existsAsFile());

    // A regular file where the folder belongs stops the write for every user, root included.
    ASSERT_TRUE(folder.deleteRecursively());
    // A plain file takes the folder's place, so saving fails and that file's text must survive.
    ASSERT_TRUE(folder.replaceWithText("in the way"));
    EXPECT_FALSE(f.settings.saveSettings());
    EXPECT_EQ(folder.loadFileAsString(), "in the way");
}

TEST(Settings, TheProcessorKeepsItsTreeUnderTheInjectedRoot)
{
    // The processor is built without a root argument, so it has to pick up the override that
    // ScopedSettingsRoot set.
    ScopedSettingsRoot root;
    KelvaneAudioProcessor processor;
    EXPECT_TRUE(root.settingsFile().existsAsFile());
    EXPECT_EQ(processor.getSettings().getRoot(), root.get());
    EXPECT_EQ(processor.getPresetsFolder(), root.presetsFolder());
}

#if JUCE_LINUX
TEST(Settings, OnLinuxTheTreeGoesWhereTheUserCanWrite)
{
    // The override is cleared only long enough to read the real default, then restored so later
    // tests stay in the scratch tree.
    const auto previous = PluginSettings::getDefaultRoot();
    PluginSettings::setRootOverrideForTesting({});
    const auto root = PluginSettings::getDefaultRoot(); // computed only: nothing is created
    PluginSettings::setRootOverrideForTesting(previous);

    const juce::File sharedTree("/opt/Tessmark");
    // /opt is expected only when /opt/Tessmark exists and is writable, and the user's documents
    // folder otherwise.
    if (sharedTree.isDirectory() && sharedTree.hasWriteAccess())
        EXPECT_EQ(root, juce::File("/opt"));
    else
        EXPECT_EQ(root, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
}
#endif

TEST(Settings, EditorSizeIsWrittenIntoTheFileAsItIsNow)
{
    ScopedSettingsRoot root;
    // Both instances are default-built, so they share the file under the ScopedSettingsRoot
    // folder.
    PluginSettings mine;
    mine.initialiseSettings();

    // Another instance saves its own settings after this one read the file.
    PluginSettings other;
    other.initialiseSettings();
    other.newsfeedDisabled = true;
    other.presetsPath = root.get().getChildFile("Elsewhere").getFullPathName() + "/";
    other.customSettings.push_back({"knobMode", 2.0, 0});
    ASSERT_TRUE(other.saveSettings());

    // mine read the file before other saved, yet afterwards the newsfeed flag, presets path and
    // custom setting from other survive. saveEditorSize therefore changes only the size in the
    // file as it now is.
    ASSERT_TRUE(mine.saveEditorSize(975, 672));
    EXPECT_EQ(mine.savedWidth, 975);

    PluginSettings reader;
    reader.initialiseSettings();
    EXPECT_EQ(reader.savedWidth, 975);
    EXPECT_EQ(reader.savedHeight, 672);
    EXPECT_TRUE(reader.newsfeedDisabled) << "the other instance's choice stays";
    EXPECT_EQ(reader.presetsPath, other.presetsPath);
    ASSERT_EQ(reader.customSettings.size(), 1u);

    // No file: the whole settings are written. A file of another product is left alone.
    ASSERT_TRUE(root.settingsFile().deleteFile());
    // With the file gone, the full settings are written out.
    EXPECT_TRUE(mine.saveEditorSize(650, 448));
    EXPECT_TRUE(root.settingsFile().existsAsFile());
    root.settingsFile().replaceWithText("<" + PluginSettings::getRootTag() + " pluginName=\"Other\"/>");
    // A file with another pluginName is refused, and no size attributes are added to it.
    EXPECT_FALSE(mine.saveEditorSize(433, 298));
    EXPECT_FALSE(root.settingsFile().loadFileAsString().contains("savedWidth"));
}
