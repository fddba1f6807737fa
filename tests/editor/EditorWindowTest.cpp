// The editor's size, scale and look: opening, resizing, the host's display scale, screenshots.
#include "EditorFixture.h"
#include "core/ProcessorFixture.h"
#include "editor/EditorLayout.h"
#include "ui/KX_ResizableCornerComponent.h"

using namespace tessmark;
using namespace tessmark::test;
using namespace tessmark::editorlayout;

namespace
{
// Builds the "editor" folder under the build's screenshot directory, creating it on first use;
// createDirectory also succeeds when the folder is already there.
juce::File screenshotFolder()
{
    auto folder = juce::File(KELVANE_SCREENSHOT_DIR).getChildFile("editor");
    folder.createDirectory();
    return folder;
}

// Writes a PNG of the whole component, rendered at scale: at 1.5 a 650-pixel-wide component gives
// an image about 975 pixels wide.
void saveScreenshot(juce::Component& component, const juce::String& name, float scale = 1.0f)
{
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, scale);
    const auto file = screenshotFolder().getChildFile(name + ".png");
    // JUCE's FileOutputStream appends to an existing file, so without this delete the new PNG
    // would be written after an older one's bytes.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test carries on
    // without the screenshot.
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(image, out);
}

/** The window drawn through the editor's transform covers the editor exactly: nothing cropped, no
    border. */
void expectWindowFillsEditor(KelvaneAudioProcessorEditor& editor)
{
    // getBoundsInParent applies the window's transform, so this is the rectangle the window
    // actually covers in the editor's coordinates.
    const auto shown = editor.getWindow().getBoundsInParent();
    EXPECT_EQ(shown.getPosition(), juce::Point<int>()) << shown.toString();
    EXPECT_NEAR(shown.getWidth(), editor.getWidth(), 1);
    // Height gets one pixel more leeway than width because the height derived from the ratio is
    // rounded.
    EXPECT_NEAR(shown.getHeight(), editor.getHeight(), 2);
    // mat00 is the horizontal scale of the transform, so the art must be scaled by exactly editor
    // width over kBaseWidth.
    EXPECT_FLOAT_EQ(editor.getWindow().getTransform().mat00,
                    static_cast<float>(editor.getWidth()) / static_cast<float>(kBaseWidth));
}
} // namespace

// Each case is opened in a fresh fixture, so one case's stored size or folder never leaks into the
// next.
TEST(EditorWindow, OpensAtTheStoredSizeBroughtIntoTheLimits)
{
    struct Case
    {
        const char* what;
        bool sizeSaved;
        Size stored; // the settings' saved size, or the processor's from a host state
        Size expected;
    };
    // 960 x 540 keeps its width and gets 662 for the height, since 960 / 662 is about 1.450, the
    // same ratio as 650 / 448; 0 x 0 and a negative width fall to the 433 x 298 minimum, and 5000
    // x 5000 to the 975 x 672 maximum.
    const Case cases[] = {
        {"nothing stored", false, {650, 448}, {650, 448}},
        {"saved big", true, {975, 672}, {975, 672}},
        {"saved small", true, {433, 298}, {433, 298}},
        {"the settings' own default, wider than the ratio", true, {960, 540}, {960, 662}},
        {"a state of 0 x 0", false, {0, 0}, {433, 298}},
        {"a state of 5000 x 5000", false, {5000, 5000}, {975, 672}},
        {"a negative width", true, {-20, 300}, {433, 298}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorFixture f;
        auto& settings = f.processor->getSettings();
        // With guiSizeSaved set, the test supplies the size through the settings; otherwise it
        // supplies it through the processor's currentWidth and currentHeight, as a host state
        // would.
        settings.guiSizeSaved = c.sizeSaved;
        if (c.sizeSaved)
        {
            settings.savedWidth = c.stored.width;
            settings.savedHeight = c.stored.height;
        }
        else
        {
            f.processor->currentWidth = c.stored.width;
            f.processor->currentHeight = c.stored.height;
        }

        auto& editor = f.open();
        EXPECT_EQ(editor.getWidth(), c.expected.width);
        EXPECT_EQ(editor.getHeight(), c.expected.height);
        expectWindowFillsEditor(editor);
        if (c.sizeSaved)
        {
            // Only the editor is brought into the limits; a saved -20 width, for example, is still
            // -20 in the settings afterwards.
            EXPECT_EQ(settings.savedWidth, c.stored.width) << "the stored value stays as it is";
        }
    }
}

TEST(EditorWindow, EveryWayOfResizingKeepsTheLimitsAndTheRatio)
{
    EditorFixture f;
    auto& editor = f.open();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_TRUE(editor.isResizable());

    // A host asks through the constrainer.
    const Size hostRequests[] = {{2000, 2000}, {100, 50}, {800, 300}};
    for (const auto& request : hostRequests)
    {
        // The four flags stretch only the bottom and right edges, as a host dragging its window's
        // corner would; 2000 x 2000 must end at the maximum, 100 x 50 at the minimum, and 800 x
        // 300 at a size back on the ratio.
        constrainer->setBoundsForComponent(&editor, {0, 0, request.width, request.height}, false, false, true,
                                           true);
        SCOPED_TRACE(editor.getBounds().toString());
        EXPECT_GE(editor.getWidth(), kMinimumSize.width);
        EXPECT_LE(editor.getWidth(), kMaximumSize.width);
        EXPECT_NEAR(editor.getWidth() / static_cast<double>(editor.getHeight()), kAspectRatio, 0.01);
        expectWindowFillsEditor(editor);
        // The processor follows every resize, and this is the size the "nothing stored" case above
        // reopens at.
        EXPECT_EQ(f.processor->currentWidth, editor.getWidth());
    }

    // The corner dragged far out, then double-clicked.
    editor.setSize(650, 448);
    auto& corner = editor.getResizeCorner();
    // The 20-pixel corner sits flush with the bottom-right: 650 - 20 = 630 and 448 - 20 = 428.
    EXPECT_EQ(corner.getBounds(), juce::Rectangle<int>(630, 428, 20, 20));
    // 900 pixels is far past the maximum, so the drag must stop at 975 x 672 rather than follow
    // the mouse.
    drag(corner, 900.0f, 900.0f);
    EXPECT_EQ(editor.getWidth(), kMaximumSize.width);
    EXPECT_EQ(editor.getHeight(), kMaximumSize.height);
    // A double-click on the corner brings the editor back to 650 x 448.
    corner.mouseDoubleClick(mouseEvent(corner, {5.0f, 5.0f}, {}, {5.0f, 5.0f}, 2));
    EXPECT_EQ(editor.getWidth(), 650);
    EXPECT_EQ(editor.getHeight(), 448);
    expectWindowFillsEditor(editor);

    // The logo menu's sizes, each twice in a row.
    auto& logoMenu = editor.getWindow().getLogoMenu();
    // kSizeDefault appears twice so that the editor also returns to the default from the big size,
    // not only from the small one.
    const std::pair<int, Size> sizes[] = {{kSizeSmall, kMinimumSize},
                                          {kSizeDefault, kDefaultSize},
                                          {kSizeBig, kMaximumSize},
                                          {kSizeDefault, kDefaultSize}};
    for (const auto& [id, size] : sizes)
    {
        for (int twice = 0; twice < 2; ++twice)
        {
            // Choosing the same id twice only resizes the second time because the menu drops back
            // to no selection; a JUCE ComboBox sends no change when the id it already shows is set
            // again.
            logoMenu.setSelectedId(id, juce::sendNotificationSync);
            EXPECT_EQ(editor.getWidth(), size.width);
            EXPECT_EQ(editor.getHeight(), size.height);
            EXPECT_EQ(logoMenu.getSelectedId(), 0) << "the menu never keeps a selection";
        }
    }
}

TEST(EditorWindow, ASizeAHostImposesGetsTheWholePanelFittedAndCentred)
{
    EditorFixture f;
    auto& editor = f.open();

    // As JUCE's VST3 wrapper passes on whatever size a host gives its view.
    const Size imposed[] = {{1200, 500}, {650, 700}, {433, 299}, {300, 200}};
    for (const auto& size : imposed)
    {
        const auto name = juce::String(size.width) + "x" + juce::String(size.height);
        SCOPED_TRACE(name);
        editor.setSize(size.width, size.height);
        const auto shown = editor.getWindow().getBoundsInParent();
        EXPECT_TRUE(editor.getLocalBounds().contains(shown)) << shown.toString() << ": nothing cut off";
        EXPECT_NEAR(shown.getCentreX(), size.width / 2, 1);
        EXPECT_NEAR(shown.getCentreY(), size.height / 2, 1);
        // The panel is fitted, so at least one of its sides meets the host's size, within a pixel
        // of rounding.
        EXPECT_TRUE(shown.getWidth() >= size.width - 1 || shown.getHeight() >= size.height - 1)
            << "as large as fits";

        // Nothing of the host shows: every edge pixel is drawn, by the panel or the bands beside it.
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
        // The four corners, a point one pixel in on the left edge and one on the bottom edge are
        // sampled; full alpha at each means the bands beside a letterboxed panel are painted too.
        for (const auto& pixel : {juce::Point<int>(0, 0),
                                  {size.width - 1, 0},
                                  {0, size.height - 1},
                                  {size.width - 1, size.height - 1},
                                  {1, size.height / 2},
                                  {size.width / 2, size.height - 1}})
            EXPECT_EQ(image.getPixelAt(pixel.x, pixel.y).getAlpha(), 255) << pixel.toString();
        saveScreenshot(editor, "host-imposed-" + name);
    }
    // What is kept for the next opening is a size of the editor's own.
    EXPECT_EQ(f.processor->currentWidth, 433);
    EXPECT_EQ(f.processor->currentHeight, 298);
    editor.setSize(1200, 500);
    // From 1200 x 500 the height of 500 is kept and the width follows from the ratio, 500 x 1.451
    // rounding to 725, rather than the host's 1200.
    EXPECT_EQ(f.processor->currentWidth, 725);
    EXPECT_EQ(f.processor->currentHeight, 500);
}

TEST(EditorWindow, SizeIsSavedOnCloseWithoutUndoingAnotherInstance)
{
    EditorFixture f;
    // Only with guiSizeSaved set does closing write the size into the settings folder that this
    // fixture owns.
    f.processor->getSettings().guiSizeSaved = true;
    f.open().setSize(975, 672);

    // Another instance changes its settings while this editor is open.
    KelvaneAudioProcessor other;
    other.getSettings().newsfeedDisabled = true;
    // This save happens while f's editor is still open, so f's copy of the settings no longer
    // matches the file when it closes.
    ASSERT_TRUE(other.getSettings().saveSettings());

    f.close();
    // The reader loads from the same fixture's folder, so seeing both 975 x 672 and
    // newsfeedDisabled shows that closing wrote the size without overwriting the other instance's
    // change.
    PluginSettings reader;
    reader.initialiseSettings();
    EXPECT_EQ(reader.savedWidth, 975);
    EXPECT_EQ(reader.savedHeight, 672);
    EXPECT_TRUE(reader.newsfeedDisabled);

    // Reopened (as after a restart) at that size.
    EditorFixture again;
    again.processor->getSettings().guiSizeSaved = true;
    again.processor->getSettings().savedWidth = reader.savedWidth;
    again.processor->getSettings().savedHeight = reader.savedHeight;
    EXPECT_EQ(again.open().getWidth(), 975);
}

TEST(EditorWindow, HostDisplayScaleEnlargesTheWholeEditor)
{
    EditorFixture f;
    auto& editor = f.open();

    // As a plug-in wrapper does: the editor sits in the host's window at the size it reports.
    juce::Component hostWindow;
    // With a parent, getBoundsInParent shows the editor's size after its scale factor, which is
    // what the host's window would hold.
    hostWindow.addAndMakeVisible(editor);

    for (const float scale : {1.5f, 2.0f})
    {
        SCOPED_TRACE(scale);
        editor.setScaleFactor(scale);
        editor.setSize(650, 448);
        auto physical = editor.getBoundsInParent();
        // At 1.5 the 650 x 448 editor takes 975 x 672 physical pixels; at 2.0 it takes 1300 x 896.
        EXPECT_EQ(physical.getWidth(), juce::roundToInt(650 * scale));
        EXPECT_NEAR(physical.getHeight(), 448 * scale, 1.0);

        // The limits are in the editor's own units, so they scale too.
        editor.getConstrainer()->setBoundsForComponent(&editor, {0, 0, 5000, 5000}, false, false, true, true);
        physical = editor.getBoundsInParent();
        // The 5000 x 5000 request is clamped to 975 in the editor's units, so 1462.5 physical
        // pixels at 1.5.
        EXPECT_NEAR(physical.getWidth(), 975 * scale, 1.0);
        editor.getConstrainer()->setBoundsForComponent(&editor, {0, 0, 10, 10}, false, false, true, true);
        // A 10 x 10 request gives the 433-unit minimum: about 650 pixels at 1.5 and 866 at 2.0.
        EXPECT_NEAR(editor.getBoundsInParent().getWidth(), 433 * scale, 1.0);

        // Nothing cropped: the bottom-right corner of the art shows in the host's window.
        editor.setSize(650, 448);
        expectWindowFillsEditor(editor);
        // The host window is sized to the editor's physical bounds so the snapshot covers exactly
        // what the host would show.
        hostWindow.setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
        const auto image = hostWindow.createComponentSnapshot(hostWindow.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(image.getWidth(), juce::roundToInt(650 * scale));
        // A point 30 pixels in from the bottom-right lies inside the art; if the scaled editor
        // were cropped, it would be outside what is drawn.
        const auto corner = image.getPixelAt(image.getWidth() - 30, image.getHeight() - 30);
        EXPECT_GT(corner.getAlpha(), 200) << "the background reaches the corner";
        saveScreenshot(hostWindow, "host-scale-" + juce::String(scale));
    }
    // Detaches the editor so that hostWindow, a local that goes out of scope before the fixture,
    // no longer holds it as a child.
    hostWindow.removeChildComponent(&editor);
}

TEST(EditorWindow, ScreenshotsAtEachSizeAndAlgorithm)
{
    // A single preset at 30 % Mix gives the preset bar a name to show in the screenshots.
    EditorFixture f({{"Init/00 - INIT.aup", 30.0f}});
    f.processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    // The processor is prepared so that runSilentBlock below can run the engine.
    f.processor->prepareToPlay(48000.0, 256);
    auto& editor = f.open();
    f.tick();
    for (const int width : {433, 650, 975})
    {
        // Only the width is given; constrainToLimits supplies the height, which is what the editor
        // is then sized to.
        const auto size = constrainToLimits({width, 0});
        editor.setSize(size.width, size.height);
        saveScreenshot(editor, "editor-" + juce::String(width));

        // HQ's lamp and slide beside the display, switched on.
        f.processor->getParameter(kHQ).setValueNotifyingHost(1.0f);
        // tick makes the editor take up the new HQ value before the screenshot is drawn.
        f.tick();
        saveScreenshot(editor, "editor-hq-on-" + juce::String(width));
        // HQ is switched back off so that the next width's plain screenshot shows it off.
        f.processor->getParameter(kHQ).setValueNotifyingHost(0.0f);
        f.tick();
    }

    editor.setSize(975, 672);
    auto& type = f.processor->getParameter(kType);
    for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
    {
        // Type is set through its normalised value: convertTo0to1 maps the algorithm's index onto
        // the parameter's 0 to 1 range.
        type.setValueNotifyingHost(type.getRange().convertTo0to1(static_cast<float>(algorithm)));
        runSilentBlock(*f.processor); // the engine re-ranges Param 1 and Param 2
        f.processor->noteParameterChanged(kParam1);
        f.tick();
        // The algorithm's display text names the file, with spaces turned into hyphens, so "PLATE
        // 2" becomes "PLATE-2".
        saveScreenshot(editor, "algorithm-" + juce::String(algorithm) + "-" +
                                   type.getText(type.getValue(), 32).replaceCharacter(' ', '-'));
    }
}

TEST(EditorWindow, ControlsAreNamedAndFocusFollowsTheLayout)
{
    EditorFixture f;
    auto& editor = f.open();
    auto& window = editor.getWindow();
    // The editor is put on the desktop so that it has a peer, as it would when shown on screen.
    editor.addToDesktop(0); // screen readers reach what is on screen
    editor.setVisible(true);

    // Every control a screen reader reaches has a name and, where it holds one, a value.
    std::vector<juce::Component*> controls{&window.getLogoMenu(), &window.getPresetMenu(),
                                           &window.getAlgoMenu()};
    for (int i = 0; i < kNumPresetBarButtons; ++i)
        controls.push_back(&window.getBarButton(i));
    for (int i = 0; i < kNumKnobs; ++i)
        controls.push_back(&window.getKnob(i));
    for (int i = 0; i < kNumSwitches; ++i)
        controls.push_back(&window.getSwitch(i));
    controls.push_back(&window.getHqSwitch());

    for (auto* control : controls)
    {
        auto* handler = control->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr) << control->getName();
        EXPECT_TRUE(handler->getTitle().isNotEmpty()) << control->getName();
    }
    auto* algoHandler = window.getAlgoMenu().getAccessibilityHandler();
    ASSERT_NE(algoHandler->getValueInterface(), nullptr);
    // A fresh processor shows the ROOM algorithm, and knob 7 shows 50 %.
    EXPECT_EQ(algoHandler->getValueInterface()->getCurrentValueAsString(), "ROOM");
    auto* knobHandler = window.getKnob(7).getAccessibilityHandler();
    ASSERT_NE(knobHandler->getValueInterface(), nullptr);
    EXPECT_EQ(knobHandler->getValueInterface()->getCurrentValueAsString(), "50 %");

    // Keyboard focus goes left to right, top to bottom: the logo menu, the preset bar, the
    // algorithm and HQ beside it, the knobs row by row, the switches.
    std::unique_ptr<juce::ComponentTraverser> traverser = window.createKeyboardFocusTraverser();
    std::vector<juce::Component*> order;
    // The cap of 40 stops the loop if the traverser wraps round and never returns null.
    for (auto* c = traverser->getDefaultComponent(&window); c != nullptr && order.size() < 40;
         c = traverser->getNextComponent(c))
        order.push_back(c);

    std::vector<juce::Component*> expected{&window.getLogoMenu(),        &window.getBarButton(kRandomise),
                                           &window.getBarButton(kReset), &window.getBarButton(kPrevious),
                                           &window.getPresetMenu(),      &window.getBarButton(kNext),
                                           &window.getBarButton(kSave),  &window.getBarButton(kDelete),
                                           &window.getAlgoMenu(),        &window.getHqSwitch()};
    for (int i = 0; i < kNumKnobs; ++i)
        expected.push_back(&window.getKnob(i));
    for (int i = 0; i < kNumSwitches; ++i)
        expected.push_back(&window.getSwitch(i));
    // Checked first so that order[i] below stays in range for every expected control.
    ASSERT_GE(order.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(order[i], expected[i]) << "position " << i << ": " << order[i]->getName();
}
