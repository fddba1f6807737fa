// The preset selector and bar through the file system, with the dialogs answered as a user would, and
// closing the editor while a menu, an alert or the save dialog is open.
#include "EditorFixture.h"
#include "editor/EditorLayout.h"
#include "ui/KX_ControlContextualMenu.h"

using namespace tessmark;
using namespace tessmark::test;
using namespace tessmark::editorlayout;

namespace
{
/** The popup as lines: "name", "name ticked", "Folder {", "}", "---". */
juce::StringArray popupLines(const juce::PopupMenu& menu)
{
    // The menu is walked one level at a time, and the function calls itself for each submenu, so
    // folders at any depth come out flat. A folder's entries appear between its "Name {" line and
    // the closing "}", which lets a test compare the whole tree with a single literal list.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add("---");
        else if (item.subMenu != nullptr)
        {
            lines.add(item.text + " {");
            lines.addArray(popupLines(*item.subMenu));
            lines.add("}");
        }
        else
            lines.add(item.text + (item.isTicked ? " ticked" : ""));
    }
    return lines;
}

/** The file browser inside the save dialog. */
juce::FileBrowserComponent* browserIn(juce::Component& dialog)
{
    // This is a depth-first search through every descendant of the dialog, because the browser may
    // sit at any depth inside it. It returns the first FileBrowserComponent found, or nullptr when
    // there is none.
    for (auto* child : dialog.getChildren())
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*>(child))
            return browser;
        if (auto* deeper = browserIn(*child))
            return deeper;
    }
    return nullptr;
}

// The four presets have Mix values of 50, 30, 20 and 10 percent, so mixPercent alone shows which
// file was loaded last.
struct PresetBar : EditorFixture
{
    PresetBar()
        : EditorFixture({{"00 Init/00 - INIT.aup", 50.0f},
                         {"Halls/Big Hall.aup", 30.0f},
                         {"Halls/Small Hall.aup", 20.0f},
                         {"Rooms/Booth.aup", 10.0f}})
    {
        // Tests read presetText as soon as the fixture is built, so the editor is opened and
        // ticked once here first.
        open();
        tick();
    }

    void click(int which)
    {
        // Messages are pumped after the click so that alerts, dialogs and loads started by the
        // button exist before the test looks for them.
        window().getBarButton(which).triggerClick();
        pumpMessages();
    }
    void choose(const juce::String& name)
    {
        // The popup is shown and dismissed first, the way a user would open it, before the result
        // is handed in directly. The result id is the catalogue index plus one, because a JUCE
        // popup reports 0 for "nothing chosen". For example, index 0 is sent as id 1.
        auto& menu = presetMenu();
        menu.showPopup();
        pumpMessages();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        const int index = menu.catalogue.names.indexOf(name);
        // This fatal assertion returns only from choose(), not from the calling test. The streamed
        // name says which preset was missing from the catalogue.
        ASSERT_GE(index, 0) << name;
        menu.handleMenuResult(index + 1);
    }
    // The value is rounded to one decimal place in percent, so a stored value near 0.2 compares
    // equal to 20.0f. For example, 0.2003 becomes roundToInt(200.3) = 200, and 200 / 10 = 20.0.
    float mixPercent() const { return juce::roundToInt(value(kMix) * 1000.0f) / 10.0f; }
    // The path is resolved against the presets folder and nothing is created, so it can name a
    // file a test is about to write or has just deleted.
    juce::File preset(const char* path) const { return root.presetsFolder().getChildFile(path); }
};
} // namespace

TEST(PresetBar, PopupListsTheTreeWithTheLoadedPresetTicked)
{
    PresetBar f;
    EXPECT_EQ(f.presetText(), "00 - INIT");
    EXPECT_EQ(popupLines(f.presetMenu().buildMenu()),
              juce::StringArray({"00 Init {", "00 - INIT ticked", "}", "Halls {", "Big Hall", "Small Hall",
                                 "}", "Rooms {", "Booth", "}", "---", "Open presets folder"}));

    juce::File revealed;
    // The lambda replaces the real reveal action, so handling kOpenFolderId only records which
    // folder would be shown.
    f.presetMenu().revealFolder = [&](const juce::File& folder) { revealed = folder; };
    f.presetMenu().handleMenuResult(KX_PresetMenu::kOpenFolderId);
    EXPECT_EQ(revealed, f.root.presetsFolder());
    EXPECT_FLOAT_EQ(f.mixPercent(), 50.0f) << "and nothing else changes";

    f.choose("Small Hall");
    EXPECT_EQ(f.presetText(), "Small Hall");
    EXPECT_FLOAT_EQ(f.mixPercent(), 20.0f);
}

// The bar starts on "00 - INIT". Four Next clicks run through the catalogue order and wrap back to
// the first entry. Previous then wraps from the first entry to the last one, "Booth". The bar text
// and the processor's presetName must agree at every step.
TEST(PresetBar, PreviousAndNextWrapAndLoad)
{
    PresetBar f;
    const std::pair<int, const char*> steps[] = {{kNext, "Big Hall"},  {kNext, "Small Hall"},
                                                 {kNext, "Booth"},     {kNext, "00 - INIT"},
                                                 {kPrevious, "Booth"}, {kPrevious, "Small Hall"}};
    for (const auto& [button, name] : steps)
    {
        f.click(button);
        EXPECT_EQ(f.presetText(), name);
        EXPECT_EQ(f.processor->presetName, name);
    }
}

TEST(PresetBar, ChoosingTheLoadedPresetKeepsEditsAndTheMark)
{
    PresetBar f;
    f.choose("Big Hall");
    // This drag changes the sound, and the trailing "*" on the name shows the edit.
    drag(f.window().getKnob(7), 0.0f, -40.0f);
    const float edited = f.value(kMix);
    ASSERT_EQ(f.presetText(), "Big Hall*");

    // Choosing the preset that is already loaded must not reload it: the edited Mix value stays
    // and the mark stays.
    f.choose("Big Hall");
    EXPECT_FLOAT_EQ(f.value(kMix), edited);
    EXPECT_EQ(f.presetText(), "Big Hall*");

    // Another preset loads and the mark goes.
    f.choose("Booth");
    EXPECT_EQ(f.presetText(), "Booth");
    EXPECT_FALSE(f.modified());
}

// "0 First" is listed ahead of the "00 Init" folder, so the lines become "0 First", "00 Init {",
// "00 - INIT", "}", "Halls {", "Big Hall", "Small Hall ticked", "}", "Rooms {", "Booth", "Small
// Hall". That puts the tick at index 6 and the namesake at index 10.
TEST(PresetBar, AddedFilesAndNamesakesDoNotMoveTheSelection)
{
    PresetBar f;
    f.choose("Small Hall");

    // A file added in front shifts every index; a namesake of the loaded preset appears elsewhere.
    writePreset(f.preset("0 First.aup"), "presetName=\"0 First\" Mix=\"0.9\"");
    writePreset(f.preset("Rooms/Small Hall.aup"), "presetName=\"Small Hall\" Mix=\"0.7\"");
    drag(f.window().getKnob(7), 0.0f, -40.0f);
    const float edited = f.value(kMix);

    f.presetMenu().showPopup();
    pumpMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    auto& catalogue = f.presetMenu().catalogue;
    // currentIndex must follow the path of the loaded file, not its old position in the list and
    // not its name.
    EXPECT_EQ(catalogue.paths[catalogue.currentIndex], f.preset("Halls/Small Hall.aup").getFullPathName());
    const auto lines = popupLines(f.presetMenu().buildMenu());
    EXPECT_EQ(lines.indexOf("Small Hall ticked"), 6) << lines.joinIntoString(" | ");
    EXPECT_EQ(lines.indexOf("Small Hall"), 10) << "the namesake in Rooms, not ticked";

    // The loaded entry at its new index loads nothing; the namesake is another file and loads.
    f.presetMenu().handleMenuResult(catalogue.currentIndex + 1);
    EXPECT_FLOAT_EQ(f.value(kMix), edited);
    f.presetMenu().handleMenuResult(
        catalogue.paths.indexOf(f.preset("Rooms/Small Hall.aup").getFullPathName()) + 1);
    EXPECT_FLOAT_EQ(f.mixPercent(), 70.0f);
    EXPECT_EQ(f.processor->loadedPresetPath, f.preset("Rooms/Small Hall.aup").getFullPathName());

    // Previous steps from the file loaded, not from an index of a stale list.
    f.click(kPrevious);
    EXPECT_EQ(f.processor->loadedPresetPath, f.preset("Rooms/Booth.aup").getFullPathName());
}

TEST(PresetBar, SaveThroughTheDialog)
{
    PresetBar f;
    f.preset("User").createDirectory();
    // The user preset folder is pointed at User, so the saved file must land there.
    f.processor->getSettings().userPresetFolder = f.preset("User").getFullPathName();
    drag(f.window().getKnob(7), 0.0f, -40.0f);
    const float edited = f.value(kMix);

    f.click(kSave);
    // The save dialog is modal, and it is found through the fixture rather than through the bar.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(EditorFixture::modalComponent());
    ASSERT_NE(dialog, nullptr) << "the save dialog is open";
    auto* browser = browserIn(*dialog);
    ASSERT_NE(browser, nullptr);
    browser->setFileName("My Hall");
    // Exit code 1 acts as the dialog's confirm button. The 50 pumps let the completion handler
    // write the file and reload the bar.
    dialog->exitModalState(1);
    pumpMessages(50);

    // Only "My Hall" was typed, so the file existing with the .aup extension shows that the
    // extension was added.
    const auto file = f.preset("User/My Hall.aup");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(f.presetText(), "My Hall");
    EXPECT_FALSE(f.modified());
    EXPECT_FLOAT_EQ(f.value(kMix), edited);
    EXPECT_EQ(f.processor->loadedPresetPath, file.getFullPathName());
    EXPECT_TRUE(popupLines(f.presetMenu().buildMenu()).contains("My Hall ticked"));
}

TEST(PresetBar, SaveStartsInTheUserFolderAndMakesItOnAFreshInstall)
{
    PresetBar f;
    const auto user = f.preset("User");
    ASSERT_FALSE(user.exists()) << "a fresh install has no User folder";
    // On a fresh install the user folder setting is still the presets root. The save click must
    // therefore create User itself and start the browser there.
    ASSERT_EQ(juce::File(f.processor->getSettings().userPresetFolder), f.root.presetsFolder());

    f.click(kSave);
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(EditorFixture::modalComponent());
    ASSERT_NE(dialog, nullptr) << "the save dialog is open";
    auto* browser = browserIn(*dialog);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(user.isDirectory());
    EXPECT_EQ(browser->getRoot(), user);
    // Exit code 0 cancels the dialog, so nothing is written.
    dialog->exitModalState(0);
    pumpMessages(50);
}

TEST(PresetBar, RevertAndDeleteAskFirst)
{
    PresetBar f;
    f.choose("Small Hall");
    drag(f.window().getKnob(7), 0.0f, -40.0f);

    // Revert: Cancel keeps the edits, OK reloads.
    f.click(kReset);
    ASSERT_TRUE(EditorFixture::answer(0));
    EXPECT_EQ(f.presetText(), "Small Hall*");
    f.click(kReset);
    ASSERT_TRUE(EditorFixture::answer(1));
    EXPECT_FLOAT_EQ(f.mixPercent(), 20.0f);
    EXPECT_EQ(f.presetText(), "Small Hall");

    // Delete: Cancel keeps the file, OK removes it and loads the one before.
    f.click(kDelete);
    ASSERT_TRUE(EditorFixture::answer(0));
    EXPECT_TRUE(f.preset("Halls/Small Hall.aup").existsAsFile());
    f.click(kDelete);
    // After the delete, the entry before the removed file is loaded, so Mix comes back as Big
    // Hall's 30 percent.
    ASSERT_TRUE(EditorFixture::answer(1));
    EXPECT_FALSE(f.preset("Halls/Small Hall.aup").exists());
    EXPECT_EQ(f.presetText(), "Big Hall");
    EXPECT_FLOAT_EQ(f.mixPercent(), 30.0f);
}

TEST(PresetBar, DeleteIsOfferedOnlyForAFileThatExists)
{
    struct Case
    {
        const char* what;
        std::function<void(PresetBar&)> arrange;
    };
    const Case cases[] = {
        {"the file was removed behind the editor's back",
         [](PresetBar& f) { f.preset("Halls/Big Hall.aup").deleteFile(); }},
        {"a host state of a name that is not listed",
         [](PresetBar& f)
         {
             restore(*f.processor, stateBlob("<Kelvane_Preset presetName=\"Foreign\" Mix=\"0.9\"/>"));
             f.tick();
         }},
    };
    // Each case builds a fresh fixture, and SCOPED_TRACE tags any failure with the case's
    // description.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetBar f;
        f.choose("Big Hall");
        c.arrange(f);
        const float before = f.value(kMix);
        f.click(kDelete);
        // When there is no existing file to delete, the click must neither open an alert nor load
        // anything over the current sound. The neighbouring file is also checked so that a delete
        // of the wrong file would show up.
        EXPECT_EQ(EditorFixture::modalComponent(), nullptr) << "no alert";
        EXPECT_FLOAT_EQ(f.value(kMix), before) << "nothing loaded over the sound";
        EXPECT_TRUE(f.preset("Halls/Small Hall.aup").existsAsFile());
    }
}

TEST(PresetBar, NamesakeInAnotherFolderIsNotTheOneDeletedOrReverted)
{
    PresetBar f;
    writePreset(f.preset("Rooms/Big Hall.aup"), "presetName=\"Big Hall\" Mix=\"0.7\"");
    f.presetMenu().showPopup();
    pumpMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    auto& catalogue = f.presetMenu().catalogue;
    // The namesake is picked out by its full path, because it shares its name with the Halls file.
    const int second = catalogue.paths.indexOf(f.preset("Rooms/Big Hall.aup").getFullPathName());
    f.presetMenu().handleMenuResult(second + 1);
    ASSERT_FLOAT_EQ(f.mixPercent(), 70.0f);

    f.tick();
    // A tick that looked the loaded preset up by name would jump to the first "Big Hall". Keeping
    // the index shows the lookup goes by path.
    EXPECT_EQ(catalogue.currentIndex, second) << "the tick stays on the file loaded, not the first namesake";

    drag(f.window().getKnob(7), 0.0f, 40.0f);
    // The revert must reload the Rooms file (70 percent), not the Halls namesake (30 percent), and
    // the delete must remove only the Rooms file.
    f.click(kReset);
    ASSERT_TRUE(EditorFixture::answer(1));
    EXPECT_FLOAT_EQ(f.mixPercent(), 70.0f);

    f.click(kDelete);
    ASSERT_TRUE(EditorFixture::answer(1));
    EXPECT_FALSE(f.preset("Rooms/Big Hall.aup").exists());
    EXPECT_TRUE(f.preset("Halls/Big Hall.aup").existsAsFile());
}

TEST(PresetBar, ClosingWithAMenuOrDialogOpenIsSafe)
{
    struct Case
    {
        const char* what;
        std::function<void(PresetBar&)> openIt;
    };
    const Case cases[] = {
        {"the preset popup", [](PresetBar& f) { f.presetMenu().showPopup(); }},
        {"the logo menu", [](PresetBar& f) { f.window().getLogoMenu().showPopup(); }},
        {"the algorithm menu", [](PresetBar& f) { f.window().getAlgoMenu().showPopup(); }},
        {"a knob's lock menu", [](PresetBar& f) { f.window().getKnob(2).contextMenu->show(); }},
        {"the delete alert", [](PresetBar& f) { f.click(kDelete); }},
        {"the revert alert", [](PresetBar& f) { f.click(kReset); }},
        {"the save dialog", [](PresetBar& f) { f.click(kSave); }},
    };
    // Each case opens a different menu, alert or dialog and then closes the editor underneath it.
    // After 50 pumps no modal component may be left, the preset file must still exist, and a new
    // editor must show the preset the processor kept.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PresetBar f;
        f.choose("Big Hall");
        c.openIt(f);
        pumpMessages();
        EXPECT_NE(EditorFixture::modalComponent(), nullptr) << "it is open";

        f.close();
        pumpMessages(50);
        EXPECT_EQ(EditorFixture::modalComponent(), nullptr) << "and went with the editor";
        EXPECT_TRUE(f.preset("Halls/Big Hall.aup").existsAsFile());

        // The processor carries on, and a new editor opens as usual.
        f.open();
        f.tick();
        EXPECT_EQ(f.presetText(), "Big Hall");
    }
}

TEST(PresetBar, APresetThatIsNotListedSelectsNothing)
{
    // Without "00 - INIT" nothing is loaded at start: no other preset's name may show, and none is
    // loaded by opening the editor.
    {
        // With no "00 - INIT" in the tree, nothing is loaded at start. Mix keeps its value of 0.5
        // and the catalogue index is -1.
        EditorFixture f({{"Halls/Big Hall.aup", 30.0f}, {"Halls/Small Hall.aup", 20.0f}});
        f.open();
        f.tick();
        EXPECT_EQ(f.presetText(), "");
        EXPECT_EQ(f.presetMenu().catalogue.currentIndex, -1);
        EXPECT_FLOAT_EQ(f.value(kMix), 0.5f);
        EXPECT_FALSE(popupLines(f.presetMenu().buildMenu()).joinIntoString("|").contains("ticked"));
    }

    // Saved outside the tree: its own name shows, a namesake in the tree is not selected.
    PresetBar f;
    const auto outside = f.root.get().getChildFile("Elsewhere/Booth.aup");
    outside.getParentDirectory().createDirectory();
    // The preset is saved outside the presets tree, with the same name as Rooms/Booth.
    f.presetMenu().catalogue.savePresetTo(outside);
    f.tick();
    EXPECT_EQ(f.presetText(), "Booth");
    // The index stays at -1 even though a Booth exists in the tree, because the match is made by
    // path.
    EXPECT_EQ(f.presetMenu().catalogue.currentIndex, -1);
    EXPECT_EQ(f.processor->loadedPresetPath, outside.getFullPathName());

    // Revert goes back to that file, not to the namesake.
    const float saved = f.value(kMix);
    drag(f.window().getKnob(7), 0.0f, 40.0f);
    ASSERT_EQ(f.presetText(), "Booth*");
    // The revert reloads the outside file, so Mix returns to the value read just before the drag.
    f.click(kReset);
    ASSERT_TRUE(EditorFixture::answer(1));
    EXPECT_FLOAT_EQ(f.value(kMix), saved);
    EXPECT_EQ(f.presetText(), "Booth");

    // Next from there starts at the first entry.
    f.click(kNext);
    EXPECT_EQ(f.presetText(), "00 - INIT");
}
