// The built VST3's editor and every kind of window it opens (menus, a help bubble, an alert, the save
// dialog; the settings window is made with the editor), in a host process that does nothing for a server
// without a window manager: unlike the other window tests, this program carries no code that creates the
// window manager's atoms, and, not being a JUCE application, it leaves Xlib's default error handler in place,
// which ends the process on the first X error. Run it under a plain `xvfb-run -a`.
#include "../HostedInstance.h"
#include "../ScratchHome.h"
#include "ScreenUser.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

namespace
{
using namespace tessmark::editorlayout;

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** The centre of a box of the window's layout on the screen, for an editor at its default size. */
juce::Point<int> onScreen(const juce::Component& editor, Box box)
{
    const auto centre = box.toRectangle().getCentre();
    return editor.getScreenPosition() + juce::Point<int>(centre.x * kDefaultSize.width / kBaseWidth,
                                                         centre.y * kDefaultSize.height / kBaseHeight);
}

void click(tessmark::test::ScreenUser& x, juce::Point<int> at, unsigned int button = 1)
{
    x.click(at.x, at.y, button);
}
} // namespace

TEST(EditorOnBareXServer, EveryWindowOpensAndClosesWithoutTheWindowManagersAtoms)
{
    // No JUCE window or display look-up before the plug-in is loaded, as in a host that loads plug-ins
    // before it shows anything.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    tessmark::test::ScreenUser x;
    ASSERT_TRUE(x.isReady()) << "the test needs the XTest library (libxtst6)";

    tessmark::test::ScratchHome home;
    // A preset file to delete (Delete asks first), loaded by the new instance as its initial preset.
    const auto presets = home.getFolder().getChildFile("Documents/Tessmark/Presets/Kelvane");
    ASSERT_TRUE(juce::File(KELVANE_PRESET_DIR)
                    .getChildFile("00 Init")
                    .copyDirectoryTo(presets.getChildFile("00 Init")));

    juce::VST3PluginFormat format;
    auto instance = tessmark::test::loadStereoPrepared(format, KELVANE_VST3_BUNDLE, 48000.0, 256);
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditor());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    pump(500);
    ASSERT_EQ(editor->getWidth(), kDefaultSize.width);

    const int withEditor = x.countShownWindows();
    EXPECT_GE(withEditor, 1);

    struct Popup
    {
        const char* what;
        Box where;
        unsigned int button;
    };
    const Popup menus[] = {
        {"logo menu", kLogoMenu, 1},
        {"preset menu",
         {kBaseWidth / 2 - kPresetMenuWidth / 2, kPresetMenuY, kPresetMenuWidth, kPresetMenuHeight},
         1},
        {"algorithm menu", kAlgoMenu, 1},
        {"a knob's lock menu", {kKnobs[0].x, kKnobs[0].y, 107, 103}, 3},
        {"delete's question", {983, 14, 54, 54}, 1},
    };
    const auto editorArea = editor->getScreenBounds();
    const auto drawn = [&] {
        return x.checksum(editorArea.getX(), editorArea.getY(), editorArea.getWidth(),
                          editorArea.getHeight());
    };
    const auto asShown = drawn();
    for (const auto& menu : menus)
    {
        SCOPED_TRACE(menu.what);
        click(x, onScreen(*editor, menu.where), menu.button);
        pump(600);
        // A window of its own, or, for a menu inside the editor's window, a change there.
        EXPECT_TRUE(x.countShownWindows() > withEditor || drawn() != asShown) << "it opened";
        x.pressKey(x.escape);
        pump(600);
        EXPECT_EQ(x.countShownWindows(), withEditor) << "it closed";
    }

    // A help bubble, shown while the mouse rests on the randomise button.
    const auto randomise = onScreen(*editor, {263, 14, 54, 54});
    x.moveTo(randomise.x, randomise.y);
    pump(1500);
    const auto away = onScreen(*editor, {600, 600, 10, 10});
    x.moveTo(away.x, away.y);
    pump(300);

    // The save dialog.
    click(x, onScreen(*editor, {929, 14, 54, 54}));
    pump(800);
    EXPECT_GT(x.countShownWindows(), withEditor) << "the save dialog opened";
    x.pressKey(x.escape);
    pump(600);
    EXPECT_EQ(x.countShownWindows(), withEditor) << "the save dialog closed";

    // The settings window's native window is made, hidden, with the editor (where JUCE first reads a
    // window's WM_STATE), so opening the editor above already covered it.

    // Everything goes with the editor.
    editor.reset();
    pump(500);
    EXPECT_LT(x.countShownWindows(), withEditor);
    instance->releaseResources();
}
