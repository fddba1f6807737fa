/*
 * Drives the settings window that the editor's logo menu opens, answering its folder rows through
 * JUCE's own file browser and clicking its switches and its Save and Cancel buttons. The tests
 * check several behaviours. Save writes the chosen folders and switches to the settings XML and
 * asks for a restart. Cancel and the close button write nothing but keep the edits in the window.
 * A failed write names the file, keeps the old contents and leaves the window open to try again.
 * The window and anything open on it go away with the editor, and the layout neither overlaps nor
 * clips at several editor widths. The fixture opens the editor when it is built, and openSettings
 * must run before any row, toggle or button is looked up.
 */
#include "EditorFixture.h"
#include "SettingsWindowTestSupport.h"
#include "editor/EditorLayout.h"
#include "editor/KX_Kelvane_Window.h"
#include "resources/Typefaces.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
// This is the exact text expected after a successful save. The failure tests also check that a
// failure message never mentions a restart.
const juce::String kRestart = "Please, restart your DAW to apply the new saved settings.";

/** A processor in a folder tree of its own and its editor, whose logo menu opens the settings window. */
struct SettingsWindowFixture : EditorFixture
{
    SettingsWindowFixture() { EditorFixture::open(); }

    KX_SettingsWindow& settingsWindow() { return window().getSettingsWindow(); }

    void openSettings()
    {
        // The synchronous notification runs the menu's handler inside this call. The wait then
        // lasts only until the window is actually on screen.
        window().getLogoMenu().setSelectedId(editorlayout::kSettings, juce::sendNotificationSync);
        pumpUntil([this] { return settingsWindow().getDocumentWindow().isShowing(); });
        // JUCE's own browser, which the test can answer; the system's chooser is a separate program.
        for (auto* row : rows())
            row->setPreferNativeChooser(false);
    }

    juce::Component& content() { return settingsWindow().getGui(); }
    bool isOpen() { return settingsWindow().getDocumentWindow().isVisible(); }

    // Only direct children of the content that are pathSetting rows are collected, in child order.
    juce::Array<pathSetting*> rows()
    {
        juce::Array<pathSetting*> found;
        for (auto* child : content().getChildren())
            if (auto* row = dynamic_cast<pathSetting*>(child))
                found.add(row);
        return found;
    }

    // An unknown label throws instead of returning null, so a misnamed row fails the test with its
    // label in the message.
    pathSetting& row(const juce::String& label)
    {
        for (auto* r : rows())
            if (r->getLabelText() == label)
                return *r;
        throw std::runtime_error(("no row " + label).toStdString());
    }

    juce::String rowText(const juce::String& label)
    {
        return findChild<juce::TextEditor>(row(label))->getText();
    }

    // This clicks the row's "..." button and waits for a chooser to appear. It returns false if
    // the wait gives up, so callers assert on the result.
    bool browse(const juce::String& label)
    {
        click(*findButton(row(label), "..."));
        return pumpUntil([] { return openChooser() != nullptr; });
    }

    juce::ToggleButton& toggle(const juce::String& text)
    {
        // The switch is found by its button text and dereferenced without a check, so the text
        // must match exactly.
        return *findChild<juce::ToggleButton>(content(), [&](juce::ToggleButton& t)
                                              { return t.getButtonText() == text; });
    }

    void press(const juce::String& text) { click(*findButton(content(), text)); }

    juce::File path(const juce::String& relative) const { return root.get().getChildFile(relative); }
    juce::File settingsFile() const { return root.settingsFile(); }
    // The file is read as it stands on disk. juce::parseXML gives null when the file is missing or
    // unreadable.
    std::unique_ptr<juce::XmlElement> savedXml() const { return juce::parseXML(settingsFile()); }

    /** Dismisses the message box open now, through its button. */
    static void dismissMessage()
    {
        // When no message is open, the click is skipped and the wait returns at once.
        if (auto* message = openMessage())
            click(*findButton(*message, "OK"));
        pumpUntil([] { return openMessage() == nullptr; });
    }
};

juce::String folderPath(const juce::File& folder)
{
    // For example, ".../My Presets" becomes ".../My Presets/". The root folder is not built this
    // way, because its full path already ends in "/".
    return folder.getFullPathName() + "/";
}

/** The file system takes no more bytes from this process, for every user including root: what a full
    disk does to a save. */
class ScopedNoRoomForFiles
{
public:
    // The process's file-size limit is lowered to zero, so any write that adds bytes fails.
    // SIGXFSZ is ignored first, because its default action ends the process. With it ignored, the
    // write fails with an error the save code can report. The destructor restores the limit and
    // then the old handler.
    ScopedNoRoomForFiles()
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        auto none = previous;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~ScopedNoRoomForFiles()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    // Copying is disabled so that the limit and the handler are restored exactly once.
    ScopedNoRoomForFiles(const ScopedNoRoomForFiles&) = delete;
    ScopedNoRoomForFiles& operator=(const ScopedNoRoomForFiles&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};
} // namespace

TEST(SettingsWindow, SaveStoresTheChosenFoldersAndSwitchesThenAsksForARestart)
{
    SettingsWindowFixture f;
    // The fixture opens the editor in its constructor.
    EXPECT_TRUE(isMenuEntryEnabled(f.window().getLogoMenu(), editorlayout::kSettings));
    f.openSettings();
    ASSERT_TRUE(f.isOpen());

    const struct
    {
        const char* label;
        juce::File folder;
        const char* key;
        juce::String expected;
    } picks[] = {
        {"Settings:", f.path("Moved Settings"), "settingsPath", folderPath(f.path("Moved Settings"))},
        {"Presets:", f.path("My Presets"), "presetsPath", folderPath(f.path("My Presets"))},
        {"Samples:", juce::File("/"), "samplesPath", "/"}, // the root folder: still one "/"
        {"IR:", f.path("Impulses"), "irFilesPath", folderPath(f.path("Impulses"))},
    };

    // A browse that is cancelled changes nothing.
    const auto before = f.rowText("Presets:");
    ASSERT_TRUE(f.browse("Presets:"));
    ASSERT_TRUE(cancelBrowser());
    EXPECT_EQ(f.rowText("Presets:"), before);

    for (const auto& pick : picks)
    {
        SCOPED_TRACE(pick.label);
        pick.folder.createDirectory();
        ASSERT_TRUE(f.browse(pick.label));
        ASSERT_TRUE(chooseInBrowser(pick.folder));
        EXPECT_EQ(f.rowText(pick.label), pick.expected);
    }
    // Choosing folders only changes the rows. The file still holds the default presets path until
    // Save is pressed.
    EXPECT_EQ(f.savedXml()->getStringAttribute("presetsPath"), f.processor->getSettings().defaultPresetsPath)
        << "nothing is written before Save";

    // Each of the three switches starts off and is clicked once, so each must be stored as "1".
    for (const auto* text : {"Use Legacy Parameters", "Disable Newsfeed", "Save GUI Size"})
        click(f.toggle(text));
    f.press("Save");

    // A successful save hides the window first, and then the restart message appears under the
    // plugin's name.
    EXPECT_FALSE(f.isOpen());
    ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
    EXPECT_EQ(messageText(*openMessage()), kRestart);
    EXPECT_EQ(openMessage()->getName(), "Kelvane");

    const auto xml = f.savedXml();
    ASSERT_NE(xml, nullptr);
    for (const auto& pick : picks)
        EXPECT_EQ(xml->getStringAttribute(pick.key), pick.expected) << pick.key;
    for (const auto* key : {"usingLegacyParameters", "newsfeedDisabled", "guiSizeSaved"})
        EXPECT_EQ(xml->getStringAttribute(key), "1") << key;

    SettingsWindowFixture::dismissMessage();
    EXPECT_EQ(openMessage(), nullptr);
}

TEST(SettingsWindow, AMovedSettingsFolderStillHoldsEveryChangeAfterTheRestart)
{
    SettingsWindowFixture f;
    const auto moved = f.path("Elsewhere/Settings");
    const auto presets = f.path("Elsewhere/Presets");
    ASSERT_TRUE(moved.createDirectory());
    ASSERT_TRUE(presets.createDirectory());

    f.openSettings();
    ASSERT_TRUE(f.browse("Settings:"));
    ASSERT_TRUE(chooseInBrowser(moved));
    ASSERT_TRUE(f.browse("Presets:"));
    ASSERT_TRUE(chooseInBrowser(presets));
    click(f.toggle("Save GUI Size"));
    click(f.toggle("Disable Newsfeed"));
    f.press("Save");
    ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
    SettingsWindowFixture::dismissMessage();

    // What the restart brings: a new instance, which reads the file where every instance reads it.
    KelvaneAudioProcessor next;
    const auto& settings = next.getSettings();
    EXPECT_EQ(settings.settingsPath, folderPath(moved));
    EXPECT_EQ(settings.presetsPath, folderPath(presets));
    EXPECT_TRUE(settings.guiSizeSaved);
    EXPECT_TRUE(settings.newsfeedDisabled);
    EXPECT_FALSE(settings.usingLegacyParameters);
}

TEST(SettingsWindow, CancelWritesNothingAndTheControlsKeepTheirEdits)
{
    SettingsWindowFixture f;
    const auto before = f.settingsFile().loadFileAsString();
    // Both the file's text and its modification time are compared, so even a rewrite with
    // identical contents would be caught.
    const auto written = f.settingsFile().getLastModificationTime();
    const auto presets = f.path("Other Presets");
    ASSERT_TRUE(presets.createDirectory());

    f.openSettings();
    ASSERT_TRUE(f.browse("Presets:"));
    ASSERT_TRUE(chooseInBrowser(presets));
    click(f.toggle("Disable Newsfeed"));
    f.press("Cancel");
    pump();

    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(openMessage(), nullptr);
    EXPECT_EQ(f.settingsFile().loadFileAsString(), before);
    EXPECT_EQ(f.settingsFile().getLastModificationTime(), written);
    EXPECT_FALSE(f.processor->getSettings().newsfeedDisabled);
    EXPECT_EQ(f.processor->getSettings().presetsPath, f.processor->getSettings().defaultPresetsPath);

    // When the window is opened again, it still shows the Cancelled edits even though none of them
    // reached the processor.
    f.openSettings();
    EXPECT_TRUE(f.toggle("Disable Newsfeed").getToggleState());
    EXPECT_EQ(f.rowText("Presets:"), folderPath(presets));

    // The window's own close button hides it the same way.
    f.settingsWindow().getDocumentWindow().closeButtonPressed();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.settingsFile().loadFileAsString(), before);
}

TEST(SettingsWindow, AFailedSaveSaysWhereAndKeepsThePreviousFileAndTheEdits)
{
    // Both ways stop the write for root as well, which permission bits would not.
    const struct
    {
        const char* what;
        bool folderIsAFile;
    } cases[] = {{"a file stands where the settings folder belongs", true},
                 {"the disk takes no more bytes", false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SettingsWindowFixture f;
        const auto folder = f.settingsFile().getParentDirectory();
        if (c.folderIsAFile)
        {
            ASSERT_TRUE(folder.deleteRecursively());
            ASSERT_TRUE(folder.replaceWithText("in the way"));
        }
        // The thing that must stay unchanged is the blocking file in the first case, or the old
        // settings file in the second.
        const auto previous = c.folderIsAFile ? folder : f.settingsFile();
        const auto previousText = previous.loadFileAsString();

        f.openSettings();
        click(f.toggle("Use Legacy Parameters"));
        {
            // The limit covers only the press of Save. It is lifted when this block ends, before
            // the test pumps messages and reads files back.
            std::unique_ptr<ScopedNoRoomForFiles> full;
            if (!c.folderIsAFile)
                full = std::make_unique<ScopedNoRoomForFiles>();
            f.press("Save");
        }

        ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
        const auto text = messageText(*openMessage());
        EXPECT_TRUE(text.contains("could not be saved")) << text;
        // The message must contain the full path of the settings file so the user knows where the
        // save failed.
        EXPECT_TRUE(text.contains(f.settingsFile().getFullPathName())) << text;
        EXPECT_FALSE(text.contains("restart")) << text;
        EXPECT_TRUE(f.isOpen()) << "the window stays, to try again";
        EXPECT_EQ(previous.loadFileAsString(), previousText);
        EXPECT_EQ(folder.getParentDirectory()
                      .findChildFiles(juce::File::findFiles, true, ".*", juce::File::FollowSymlinks::no)
                      .size(),
                  0)
            << "no temporary file left behind";
        SettingsWindowFixture::dismissMessage();

        // Once the way is clear, the same window saves what it kept.
        if (c.folderIsAFile)
        {
            // With the blocking file gone and no folder in its place, the second Save succeeding
            // shows that saving creates the folder.
            ASSERT_TRUE(folder.deleteFile());
        }
        // The switch clicked before the failure is still on, so the retry saves the same edit.
        EXPECT_TRUE(f.toggle("Use Legacy Parameters").getToggleState());
        f.press("Save");
        ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
        EXPECT_EQ(messageText(*openMessage()), kRestart);
        EXPECT_FALSE(f.isOpen());
        ASSERT_NE(f.savedXml(), nullptr);
        EXPECT_EQ(f.savedXml()->getStringAttribute("usingLegacyParameters"), "1");
        SettingsWindowFixture::dismissMessage();
    }
}

TEST(SettingsWindow, ClosesWithTheEditorWhateverIsOpenOnIt)
{
    enum class Open
    {
        window,
        chooser,
        failure,
        restart
    };
    for (const auto open : {Open::window, Open::chooser, Open::failure, Open::restart})
    {
        SCOPED_TRACE(static_cast<int>(open));
        SettingsWindowFixture f;
        const auto desktopWindows = juce::Desktop::getInstance().getNumComponents(); // the hidden window too
        f.openSettings();
        // The four cases leave different things on top of the window: nothing, the IR browser, the
        // failure message, or the restart message.
        switch (open)
        {
        case Open::window:
            break;
        case Open::chooser:
            ASSERT_TRUE(f.browse("IR:"));
            break;
        case Open::failure:
        {
            const auto folder = f.settingsFile().getParentDirectory();
            ASSERT_TRUE(folder.deleteRecursively());
            ASSERT_TRUE(folder.replaceWithText("in the way"));
            f.press("Save");
            ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
            break;
        }
        case Open::restart:
            f.press("Save");
            ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
            break;
        }

        // After the close and the pumps, no modal component may remain, and the desktop must hold
        // one window fewer than it did before the settings window was shown.
        f.close();
        pump(100);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows - 1)
            << "the settings window and all that was open on it are gone";
    }
}

TEST(SettingsWindow, OnOneGridNothingOverlapsLabelsFitAndLongPathsShowTheirEnd)
{
    for (const int width : {433, 650, 975})
    {
        SCOPED_TRACE(width);
        SettingsWindowFixture f;
        // Only the width is given; constrainToLimits supplies the size the editor takes for it.
        const auto size = editorlayout::constrainToLimits({width, 0});
        f.editor->setSize(size.width, size.height);
        f.openSettings();
        auto& content = f.content();

        // A long folder: its end, which tells it apart, is what the row shows.
        const auto deep =
            f.path("A folder with a rather long name/and another one inside it/Impulse Responses");
        ASSERT_TRUE(deep.createDirectory());
        // The folder is set directly on the row rather than through the browser, so the field
        // holds a path too long for its width.
        f.row("IR:").chooseFolder(deep);
        pump();

        // Every control, where the window shows it.
        struct Shown
        {
            juce::Component* control;
            juce::Rectangle<int> area;
        };
        std::vector<Shown> shown;
        // Visible controls are collected with their areas mapped into the content's coordinates.
        // The collector goes inside pathSetting rows, so each label, field and button in a row is
        // checked on its own.
        std::function<void(juce::Component&)> collect = [&](juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (!child->isVisible())
                    continue;
                if (dynamic_cast<pathSetting*>(child) != nullptr)
                    collect(*child);
                else
                    shown.push_back({child, content.getLocalArea(&parent, child->getBounds())});
            }
        };
        collect(content);
        ASSERT_GE(shown.size(), 18u); // 3 headings and the note, 4 x 3 in the rows, 3 switches, 2 buttons

        for (size_t i = 0; i < shown.size(); ++i)
        {
            const auto& a = shown[i];
            SCOPED_TRACE(a.control->getName() + " " + a.area.toString());
            // Every area must lie within the content bounds shrunk by 8 on each side, and no two
            // areas may intersect. The pairwise check is quadratic in the number of controls.
            EXPECT_TRUE(content.getLocalBounds().reduced(8).contains(a.area));
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(a.area.intersects(shown[j].area)) << shown[j].area.toString();

            // Texts fit their place on one line, without being squeezed.
            if (auto* label = dynamic_cast<juce::Label*>(a.control))
            {
                const auto font = label->getLookAndFeel().getLabelFont(*label);
                EXPECT_LE(font.getStringWidthFloat(label->getText()), static_cast<float>(a.area.getWidth()))
                    << label->getText();
                EXPECT_LE(font.getHeight(), static_cast<float>(a.area.getHeight()));
            }
            else if (auto* toggle = dynamic_cast<juce::ToggleButton*>(a.control))
            {
                // A switch's text is measured in the regular typeface at 15 points, plus the fixed
                // allowance in the check, against the switch's width.
                const auto font = juce::Font(resources::regularTypeface()).withHeight(15.0f);
                EXPECT_LE(font.getStringWidthFloat(toggle->getButtonText()) + 28.0f,
                          static_cast<float>(a.area.getWidth()));
            }
            else if (auto* button = dynamic_cast<juce::TextButton*>(a.control))
            {
                const auto font = button->getLookAndFeel().getTextButtonFont(*button, button->getHeight());
                EXPECT_LE(font.getStringWidthFloat(button->getButtonText()) + 8.0f,
                          static_cast<float>(a.area.getWidth()));
            }
        }

        // The rows' names end at one edge and their fields start at one column.
        juce::Array<int> labelEnds, fieldStarts;
        for (auto* row : f.rows())
        {
            labelEnds.addIfNotAlreadyThere(
                content.getLocalArea(row, row->getNameLabel().getBounds()).getRight());
            fieldStarts.addIfNotAlreadyThere(
                content.getLocalArea(row, row->getPathEditor().getBounds()).getX());
        }
        // addIfNotAlreadyThere keeps only distinct values. A size of 1 means every row's name ends
        // at the same x position and every field starts at the same x position.
        EXPECT_EQ(labelEnds.size(), 1);
        EXPECT_EQ(fieldStarts.size(), 1);

        const auto& field = f.row("IR:").getPathEditor();
        const auto text = field.getText();
        ASSERT_EQ(text, folderPath(deep));
        const int middle = field.getHeight() / 2;
        // The character index 14 pixels in from the right edge must be one of the last two
        // characters, which shows the end of the path. The index 14 pixels in from the left must
        // be past 0, which shows the start has scrolled out of view.
        EXPECT_GE(field.getTextIndexAt(field.getWidth() - 14, middle), text.length() - 2) << "the end shows";
        EXPECT_GT(field.getTextIndexAt(14, middle), 0) << "the start has made room for it";

        EXPECT_TRUE(saveScreenshot(f.settingsWindow().getDocumentWindow(),
                                   "settings-window-editor-" + juce::String(width), "dialogs"));
    }
}

// One picture shows the window with a switch turned on. The second shows the failure message,
// caused by a file standing where the settings folder should be.
TEST(SettingsWindow, Screenshot)
{
    SettingsWindowFixture f;
    f.openSettings();
    click(f.toggle("Save GUI Size"));
    EXPECT_TRUE(saveScreenshot(f.settingsWindow().getDocumentWindow(), "settings-window"));

    const auto folder = f.settingsFile().getParentDirectory();
    ASSERT_TRUE(folder.deleteRecursively());
    ASSERT_TRUE(folder.replaceWithText("in the way"));
    f.press("Save");
    ASSERT_TRUE(pumpUntil([] { return openMessage() != nullptr; }));
    EXPECT_TRUE(saveScreenshot(*openMessage(), "settings-save-failed"));
    SettingsWindowFixture::dismissMessage();
}
