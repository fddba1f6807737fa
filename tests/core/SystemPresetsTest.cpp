/*
 * Checks copyMissingFactoryFolders, which copies folders from the factory preset bank into a user
 * presets folder. It fills in what is missing but never overwrites or restores what the user
 * already has. The tests cover an empty destination and a repeat call. They also cover an edited
 * or deleted preset, a plain file standing where a folder would go, and a bank or destination that
 * is empty or missing.
 */
#include "core/SystemPresets.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
juce::File factoryBank()
{
    // The bank's path comes from the build as KELVANE_FACTORY_PRESETS.
    return juce::File(KELVANE_FACTORY_PRESETS);
}

int countPresets(const juce::File& folder)
{
    // Counts .aup files recursively, so presets in subfolders are included.
    return folder.findChildFiles(juce::File::findFiles, true, "*.aup").size();
}
} // namespace

TEST(SystemPresets, AnEmptyPresetsFolderGetsTheWholeBankAndItsInitPreset)
{
    ScratchFolder user;
    const auto presets = user / "Tessmark/Presets/Kelvane";

    // The return value is the number of preset files copied. For an empty destination, that is
    // every file in the bank.
    const int copied = copyMissingFactoryFolders(factoryBank(), presets);

    EXPECT_EQ(copied, countPresets(factoryBank()));
    EXPECT_EQ(countPresets(presets), copied);
    const auto init = presets.getChildFile("00 Init/00 - INIT.aup");
    ASSERT_TRUE(init.existsAsFile());
    EXPECT_TRUE(init.hasIdenticalContentTo(factoryBank().getChildFile("00 Init/00 - INIT.aup")));
    // Once everything is present, a repeat call copies no files.
    EXPECT_EQ(copyMissingFactoryFolders(factoryBank(), presets), 0) << "a second instance copies nothing";
}

TEST(SystemPresets, FoldersAndFilesTheUserHasAreLeftAsTheyAre)
{
    ScratchFolder user;
    const auto presets = user.get();
    // An edited factory preset, a factory preset the user deleted (its folder stays), and a plain file
    // where a factory folder would go.
    const auto edited = presets.getChildFile("Halls/Concert Hall.aup");
    ASSERT_TRUE(edited.getParentDirectory().createDirectory());
    ASSERT_TRUE(edited.replaceWithText("my own hall"));
    ASSERT_TRUE(presets.getChildFile("Plates").replaceWithText("not a folder"));

    copyMissingFactoryFolders(factoryBank(), presets);

    EXPECT_EQ(edited.loadFileAsString(), "my own hall");
    // Halls already exists, so none of its other factory presets are copied in. Only the user's
    // one file stays.
    EXPECT_EQ(countPresets(presets.getChildFile("Halls")), 1) << "presets deleted from a folder stay deleted";
    EXPECT_EQ(presets.getChildFile("Plates").loadFileAsString(), "not a folder");
    EXPECT_TRUE(presets.getChildFile("Rooms").isDirectory()) << "a missing folder still comes";
    EXPECT_TRUE(presets.getChildFile("00 Init/00 - INIT.aup").existsAsFile());
}

TEST(SystemPresets, NoBankCopiesNothing)
{
    ScratchFolder user;
    for (const auto& bank : {juce::File(), user / "no such bank"})
    {
        // An empty File and a bank path that does not exist both copy nothing, and the destination
        // folder is not created.
        EXPECT_EQ(copyMissingFactoryFolders(bank, user / "Presets"), 0);
        EXPECT_FALSE((user / "Presets").exists());
    }
    EXPECT_EQ(copyMissingFactoryFolders(factoryBank(), juce::File()), 0);
}
