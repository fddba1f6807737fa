/*
 * Tests PresetCatalogue against a processor whose presets folder each test fills: the order of the
 * catalogue and its menu tree, wrap-around navigation, loading, saving, reverting and deleting
 * entries, choosing the initial preset, refusing files that are not presets, and keeping the
 * selection on the loaded file as the folder changes. PresetTree writes its files before it builds
 * the processor, so the processor sees them from the start. The catalogue is rebuilt from the
 * processor's presetsPath setting, and its currentIndex, names, paths and menu are inspected
 * directly.
 */
#include "ProcessorFixture.h"
#include "StateTestSupport.h"
#include "core/PresetCatalogue.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
/** A processor whose presets folder holds the given files, each with its own Mix value. */
struct PresetTree
{
    ScopedSettingsRoot root;
    std::unique_ptr<KelvaneAudioProcessor> processor;

    // Each file gets its own file name as presetName, version 1.5, Type 1 and the given Mix, which
    // reads back unchanged through mix().
    explicit PresetTree(std::initializer_list<std::pair<const char*, float>> presets = {})
    {
        for (const auto& [path, mix] : presets)
            writePreset(root.presetsFolder().getChildFile(path),
                        "presetName=\"" + juce::File(path).getFileNameWithoutExtension() +
                            "\" majorVersion=\"1\" minorVersion=\"5\" Type=\"1\" Mix=\"" + juce::String(mix) +
                            "\"");
        processor = makePreparedProcessor();
    }

    // The normalised value, so setPlain's 70 reads back as 0.7.
    float mix() const { return processor->getParameter(kMix).getValue(); }
};

// Flattens the menu tree depth-first: a folder becomes "name {", its contents and then "}", and an
// item becomes "name #id", followed by " ticked" when it is ticked.
juce::StringArray menuText(const PresetMenuNode& node)
{
    juce::StringArray lines;
    for (const auto& child : node.children)
    {
        if (child.isFolder)
        {
            lines.add(child.name + " {");
            lines.addArray(menuText(child));
            lines.add("}");
        }
        else
        {
            lines.add(child.name + " #" + juce::String(child.itemId) + (child.ticked ? " ticked" : ""));
        }
    }
    return lines;
}
} // namespace

TEST(Presets, CatalogueIsDepthFirstInNaturalOrder)
{
    // Natural order puts "Hall 2" before "Hall 10" and "Plate 9" before "Plate 10". The .txt files
    // are left out, and folders and files are interleaved by name rather than folders first.
    PresetTree tree({{"Hall 10/Big.aup", 0.1f},
                     {"Hall 2/Small.aup", 0.2f},
                     {"A/x.aup", 0.3f},
                     {"B.aup", 0.4f},
                     {"A/readme.txt", 0.0f},
                     {"notes.txt", 0.0f},
                     {"Plate 10.aup", 0.5f},
                     {"Plate 9.aup", 0.6f}});
    ASSERT_TRUE(tree.root.presetsFolder().getChildFile("Empty").createDirectory());

    PresetCatalogue catalogue(*tree.processor);
    // The index set before the rebuild survives it and shows as the tick on item #3, since item
    // ids are index + 1.
    catalogue.currentIndex = 2;
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);

    EXPECT_EQ(catalogue.names, juce::StringArray({"x", "B", "Small", "Big", "Plate 9", "Plate 10"}));
    ASSERT_EQ(catalogue.paths.size(), 6);
    EXPECT_EQ(catalogue.paths[0], tree.root.presetsFolder().getChildFile("A/x.aup").getFullPathName());
    EXPECT_EQ(menuText(catalogue.menu),
              juce::StringArray({"A {", "x #1", "}", "B #2", "Empty {", "}", "Hall 2 {", "Small #3 ticked",
                                 "}", "Hall 10 {", "Big #4", "}", "Plate 9 #5", "Plate 10 #6"}));

    // A folder that does not exist leaves both the names and the menu empty.
    catalogue.rebuildCatalogue(tree.root.get().getChildFile("nowhere").getFullPathName());
    EXPECT_TRUE(catalogue.names.isEmpty());
    EXPECT_TRUE(catalogue.menu.children.empty());
}

TEST(Presets, PreviousAndNextWrapAround)
{
    struct Case
    {
        int current, count, previous, next;
    };
    // Examples: from 0 of 4, previous wraps to 3; from -1 of 4 the previous entry is the last and
    // the next is the first; with no entries, previous from 0 gives -1.
    const Case cases[] = {
        {0, 4, 3, 1},  {3, 4, 2, 0},  {1, 4, 0, 2}, {4, 4, 3, 0},  {5, 4, 0, 0},
        {-1, 4, 3, 0}, {-3, 4, 3, 3}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-2, 0, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.current) + " of " + juce::String(c.count));
        EXPECT_EQ(PresetCatalogue::previousIndex(c.current, c.count), c.previous);
        EXPECT_EQ(PresetCatalogue::nextIndex(c.current, c.count), c.next);
    }

    PresetTree tree({{"a.aup", 0.1f}, {"b.aup", 0.2f}, {"c.aup", 0.3f}});
    PresetCatalogue catalogue(*tree.processor);
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);

    catalogue.selectPreviousPreset(); // from the first to the last, loading it
    EXPECT_EQ(catalogue.currentIndex, 2);
    EXPECT_FLOAT_EQ(tree.mix(), 0.3f);
    EXPECT_EQ(tree.processor->presetName, "c");
    // From the last entry, next wraps to the first and loads it.
    catalogue.selectNextPreset();
    EXPECT_EQ(catalogue.currentIndex, 0);
    EXPECT_FLOAT_EQ(tree.mix(), 0.1f);

    std::vector<std::pair<int, juce::String>> shown;
    // Once showEntry is set, navigation reports the new index and name through it instead of
    // loading.
    catalogue.showEntry = [&](int index, const juce::String& text) { shown.emplace_back(index, text); };
    catalogue.selectNextPreset();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(1, juce::String("b")));
    EXPECT_FLOAT_EQ(tree.mix(), 0.1f) << "with an editor the menu's notification loads it";
}

TEST(Presets, ChoosingTheEntryLoadedLastKeepsEdits)
{
    PresetTree tree({{"a.aup", 0.1f}, {"b.aup", 0.2f}});
    PresetCatalogue catalogue(*tree.processor);
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);

    // Nothing was loaded at construction (no "00 - INIT"), so the first entry is not "loaded last".
    EXPECT_TRUE(catalogue.loadCatalogueEntry(0));
    EXPECT_FLOAT_EQ(tree.mix(), 0.1f);
    // Choosing the same entry again reports false and loads nothing.
    EXPECT_FALSE(catalogue.loadCatalogueEntry(0));

    EXPECT_TRUE(catalogue.loadCatalogueEntry(1));
    EXPECT_FLOAT_EQ(tree.mix(), 0.2f);
    // The index is kept as a float on the processor.
    EXPECT_EQ(tree.processor->lastLoadedPresetIndex, 1.0f);

    setPlain(*tree.processor, kMix, 70.0f);
    // Choosing the loaded entry again after an edit keeps the edit; an index past the end also
    // returns false.
    EXPECT_FALSE(catalogue.loadCatalogueEntry(1));
    EXPECT_FLOAT_EQ(tree.mix(), 0.7f);
    EXPECT_FALSE(catalogue.loadCatalogueEntry(7));
}

TEST(Presets, SavedFileIsAPresetWithoutEditorSize)
{
    PresetTree tree({{"Factory/a.aup", 0.1f}});
    ASSERT_TRUE(tree.root.presetsFolder().getChildFile("User").createDirectory());
    setValues(*tree.processor, kDistinctValues);
    tree.processor->getSettings().presetModified = true;

    PresetCatalogue catalogue(*tree.processor);
    const auto file = tree.root.presetsFolder().getChildFile("User/My Space.aup");
    EXPECT_TRUE(catalogue.savePresetTo(file));

    const auto text = file.loadFileAsString();
    // The XML declaration is followed by CRLF, and the file uses CRLF line ends.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE(text.contains("\r\n"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Kelvane_Preset"));
    EXPECT_EQ(xml->getStringAttribute("presetName"), "My Space");
    EXPECT_FALSE(xml->hasAttribute("newCurrentWidth"));
    EXPECT_FALSE(xml->hasAttribute("newCurrentHeight"));
    EXPECT_EQ(xml->getStringAttribute("Type"), "7");
    // The in-progress flag is cleared once the save finishes.
    EXPECT_FALSE(tree.processor->presetFileInProgress);

    EXPECT_EQ(tree.processor->presetName, "My Space");
    // After saving, the file's full path is kept in this setting, the modified flag is cleared,
    // and the catalogue lists the new file in order and selects it.
    EXPECT_EQ(tree.processor->getSettings().userPresetFolder, file.getFullPathName());
    EXPECT_FALSE(tree.processor->getSettings().presetModified);
    EXPECT_EQ(catalogue.names, juce::StringArray({"a", "My Space"}));
    EXPECT_EQ(catalogue.currentIndex, 1);
    EXPECT_EQ(tree.processor->lastLoadedPresetIndex, 1.0f);

    // The file restores what was saved.
    auto other = makePreparedProcessor();
    ASSERT_TRUE(other->loadPresetFile(file));
    // Loading the saved file into a new processor restores every parameter value.
    EXPECT_EQ(parameterValues(*other), kDistinctValues);
}

TEST(Presets, SavingWhereNoFileCanBeWrittenLeavesNone)
{
    PresetTree tree({{"a.aup", 0.1f}});
    PresetCatalogue catalogue(*tree.processor);
    const auto file = tree.root.get().getChildFile("missing folder/x.aup");

    EXPECT_FALSE(catalogue.savePresetTo(file));
    EXPECT_FALSE(file.exists());
    // The name is taken from the target file even though nothing could be written.
    EXPECT_EQ(tree.processor->presetName, "x");
    EXPECT_EQ(catalogue.currentIndex, -1) << "nothing selected, nothing loaded over the sound";
    EXPECT_EQ(catalogue.names, juce::StringArray({"a"}));

    // An existing preset stays whole when it is not replaced.
    const auto existing = tree.root.presetsFolder().getChildFile("a.aup");
    const auto before = existing.loadFileAsString();
    // A directory named dir.aup blocks the write. Afterwards a.aup is unchanged and the
    // non-recursive file search still finds one file, so no other file is left behind.
    ASSERT_TRUE(tree.root.presetsFolder().getChildFile("dir.aup").createDirectory());
    EXPECT_FALSE(tree.processor->savePresetFile(tree.root.presetsFolder().getChildFile("dir.aup")));
    EXPECT_EQ(existing.loadFileAsString(), before);
    EXPECT_EQ(tree.root.presetsFolder().findChildFiles(juce::File::findFiles, false).size(), 1);
}

TEST(Presets, DeleteSelectsThePreviousAndRevertReloads)
{
    PresetTree tree({{"a.aup", 0.1f}, {"b.aup", 0.2f}, {"c.aup", 0.3f}});
    PresetCatalogue catalogue(*tree.processor);
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);
    catalogue.currentIndex = 2;
    // Nothing has been loaded yet, so choosing entry 2 loads it.
    ASSERT_TRUE(catalogue.loadCatalogueEntry(2));

    setPlain(*tree.processor, kMix, 90.0f);
    catalogue.setPresetModified(true);
    // The modified flag shows as a "*" after the name.
    EXPECT_EQ(catalogue.getDisplayText(), "c*");
    tree.processor->getSettings().presetModified = true;
    // Revert reloads c from its file, restoring Mix to 0.3, and clears both modified flags.
    catalogue.revertPreset();
    EXPECT_FLOAT_EQ(tree.mix(), 0.3f);
    EXPECT_FALSE(catalogue.modified);
    EXPECT_FALSE(tree.processor->getSettings().presetModified);
    EXPECT_EQ(catalogue.getDisplayText(), "c");

    // Deleting removes the file, rebuilds the list, selects the previous entry and loads it (b,
    // Mix 0.2).
    EXPECT_TRUE(catalogue.deleteCurrentPreset());
    EXPECT_FALSE(tree.root.presetsFolder().getChildFile("c.aup").exists());
    EXPECT_EQ(catalogue.names, juce::StringArray({"a", "b"}));
    EXPECT_EQ(catalogue.currentIndex, 1);
    EXPECT_FLOAT_EQ(tree.mix(), 0.2f);

    catalogue.currentIndex = 5; // no such entry: nothing to delete
    EXPECT_FALSE(catalogue.deleteCurrentPreset());
    EXPECT_EQ(catalogue.names.size(), 2);
}

TEST(Presets, InitialPresetOnlyFromASubFolder)
{
    {
        ScopedSettingsRoot root;
        // A top-level INIT and a sub-folder file with the wrong extension are both ignored, so Mix
        // keeps its default of 0.5.
        writePreset(root.presetsFolder().getChildFile("00 - INIT.aup"), "Mix=\"0.1\"");
        writePreset(root.presetsFolder().getChildFile("Factory/00 - INIT.txt"), "Mix=\"0.15\"");
        KelvaneAudioProcessor processor;
        EXPECT_FLOAT_EQ(processor.getParameter(kMix).getValue(), 0.5f);
        EXPECT_TRUE(processor.getSettings().initialPresetFile.isEmpty());
    }

    ScopedSettingsRoot root;
    // With INIT files in both A and B, the one in A is loaded (Mix 0.2), and it counts as entry 0.
    writePreset(root.presetsFolder().getChildFile("B/00 - INIT.aup"), "presetName=\"Init\" Mix=\"0.3\"");
    writePreset(root.presetsFolder().getChildFile("A/00 - INIT.aup"), "presetName=\"Init\" Mix=\"0.2\"");
    writePreset(root.presetsFolder().getChildFile("A/01 - Other.aup"), "Mix=\"0.9\"");
    KelvaneAudioProcessor processor;
    EXPECT_FLOAT_EQ(processor.getParameter(kMix).getValue(), 0.2f);
    EXPECT_EQ(processor.presetName, "Init");
    EXPECT_EQ(processor.getSettings().initialPresetFile,
              root.presetsFolder().getChildFile("A/00 - INIT.aup").getFullPathName());
    EXPECT_EQ(processor.lastLoadedPresetIndex, 0.0f);

    // The first prepare keeps the preset's values.
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    runSilentBlock(processor);
    EXPECT_FLOAT_EQ(processor.getParameter(kMix).getValue(), 0.2f);
}

TEST(Presets, FilesThatAreNotPresetsChangeNothing)
{
    PresetTree tree;
    setPlain(*tree.processor, kMix, 20.0f);
    const auto folder = tree.root.presetsFolder();
    // Without any presets the folder may not exist yet, so it is created first.
    folder.createDirectory();

    std::string deep = "<Kelvane_Preset Mix=\"0.9\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // The files cover a wrong root tag, an unclosed tag, leading binary bytes, a Latin-1 byte in
    // the name, 100000 nested tags and a self-referencing entity.
    const std::pair<const char*, std::string> files[] = {
        {"other.aup", "<Other_Preset Mix=\"0.9\"/>"},
        {"broken.aup", "<Kelvane_Preset Mix=\"0.9\""},
        {"binary.aup", std::string("\xff\xfe\x00\x01<Kelvane_Preset Mix=\"0.9\"/>", 31)},
        {"latin1.aup", "<Kelvane_Preset presetName=\"caf\xe9\" Mix=\"0.9\"/>"},
        {"deep.aup", deep},
        {"entity.aup", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><Kelvane_Preset Mix=\"0.9\" presetName=\"&a;\"/>"},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        const auto file = folder.getChildFile(name);
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        EXPECT_FALSE(tree.processor->loadPresetFile(file));
        // Every rejected file leaves Mix at the 0.2 set before the loop.
        EXPECT_FLOAT_EQ(tree.mix(), 0.2f);
    }
    EXPECT_FALSE(tree.processor->loadPresetFile(folder.getChildFile("missing.aup")));
    // A missing file and a default-constructed File are refused as well.
    EXPECT_FALSE(tree.processor->loadPresetFile(juce::File()));
}

TEST(Presets, SelectionFollowsTheFileWhenTheTreeChanges)
{
    PresetTree tree({{"p.aup", 0.2f}, {"q.aup", 0.3f}, {"F1/x.aup", 0.4f}, {"F2/x.aup", 0.5f}});
    PresetCatalogue catalogue(*tree.processor);
    const auto& presetsPath = tree.processor->getSettings().presetsPath;
    catalogue.rebuildCatalogue(presetsPath);
    // Folders F1 and F2 sort ahead of p and q, so two entries share the name "x".
    ASSERT_EQ(catalogue.names, juce::StringArray({"x", "x", "p", "q"}));

    // The second "x" is F2/x.
    catalogue.currentIndex = 1;
    ASSERT_TRUE(catalogue.loadCatalogueEntry(1));
    EXPECT_FLOAT_EQ(tree.mix(), 0.5f);
    // Loading records the entry's full path on the processor.
    EXPECT_EQ(tree.processor->loadedPresetPath, catalogue.paths[1]);
    catalogue.selectLoadedPreset();
    EXPECT_EQ(catalogue.currentIndex, 1) << "by its path, not by the name both share";

    // A file added in front moves the loaded preset to index 2; the selection and tick go with it,
    // and index 1, where it was, now holds its namesake F1/x, which does load.
    writePreset(tree.root.presetsFolder().getChildFile("0 first.aup"), "presetName=\"0 first\" Mix=\"0.9\"");
    catalogue.rebuildCatalogue(presetsPath);
    ASSERT_EQ(catalogue.names, juce::StringArray({"0 first", "x", "x", "p", "q"}));
    EXPECT_EQ(catalogue.currentIndex, 2);
    // Menu child 2 is folder F2 (after "0 first" and F1), and its only item carries the tick.
    EXPECT_TRUE(catalogue.menu.children[2].children[0].ticked) << "F2/x";
    EXPECT_FALSE(catalogue.loadCatalogueEntry(2)) << "F2/x is the one loaded";
    EXPECT_TRUE(catalogue.loadCatalogueEntry(1)) << "F1/x was never loaded";
    EXPECT_FLOAT_EQ(tree.mix(), 0.4f);

    // Its file removed, the selection is gone rather than moved to a neighbour.
    ASSERT_TRUE(juce::File(catalogue.paths[1]).deleteFile());
    catalogue.currentIndex = 1;
    catalogue.rebuildCatalogue(presetsPath);
    EXPECT_EQ(catalogue.currentIndex, -1);
}

TEST(Presets, LoadedPresetIsFoundByPathOrAfterAStateByName)
{
    PresetTree tree({{"a.aup", 0.1f}, {"b.aup", 0.2f}});
    PresetCatalogue catalogue(*tree.processor);
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);

    struct Case
    {
        const char* what;
        juce::String path, name;
        int index;
        const char* shown;
    };
    const auto outside = tree.root.get().getChildFile("elsewhere/b.aup").getFullPathName();
    const Case cases[] = {
        {"a listed file", catalogue.paths[1], "b", 1, "b"},
        {"a host state of a listed name", {}, "b", 1, "b"},
        {"a host state of another name", {}, "Somewhere Else", -1, "Somewhere Else"},
        {"nothing loaded, no name", {}, {}, -1, ""},
        {"a file outside the tree with a listed name", outside, "b", -1, "b"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree.processor->loadedPresetPath = c.path;
        tree.processor->presetName = c.name;
        // Setting currentIndex to 0 before each case shows that a result of -1 was set by
        // selectLoadedPreset.
        catalogue.currentIndex = 0;
        catalogue.selectLoadedPreset();
        EXPECT_EQ(catalogue.currentIndex, c.index);
        // When no entry matches, the display still shows the processor's preset name.
        EXPECT_EQ(catalogue.getDisplayText(), c.shown);
    }
}

TEST(Presets, OnlyAnExistingPresetFileIsDeleted)
{
    PresetTree tree({{"a.aup", 0.1f}, {"b.aup", 0.2f}});
    PresetCatalogue catalogue(*tree.processor);
    catalogue.rebuildCatalogue(tree.processor->getSettings().presetsPath);
    ASSERT_TRUE(catalogue.loadCatalogueEntry(1));
    setPlain(*tree.processor, kMix, 90.0f);

    // Both -1 and 2, past the end of two entries, are out of range.
    for (const int index : {-1, 2})
    {
        catalogue.currentIndex = index;
        EXPECT_FALSE(catalogue.canDeleteCurrentPreset());
        EXPECT_FALSE(catalogue.deleteCurrentPreset());
    }

    // Removed behind the catalogue's back: JUCE would call deleting it a success.
    catalogue.currentIndex = 0;
    ASSERT_TRUE(juce::File(catalogue.paths[0]).deleteFile());
    EXPECT_FALSE(catalogue.canDeleteCurrentPreset());
    EXPECT_FALSE(catalogue.deleteCurrentPreset());
    EXPECT_FLOAT_EQ(tree.mix(), 0.9f) << "no other preset loaded over the edits";
}
