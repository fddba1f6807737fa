// The knob as a user meets it: the frame it shows for a value, what a click, a drag, a double-click,
// the wheel or the arrow keys do to its parameter and the host's gestures, the lock menu, and what a
// screen reader hears.

#include "ControlsFixture.h"
#include "KnobBinding.h"

#include <functional>

namespace tessmark::test
{
namespace
{
// Tests FilmStripKnob through the ControlsFixture window, with each knob built by addKnob as the
// editor builds it and then driven by synthetic mouse, wheel and key events or through the
// accessibility tree. A coded strip of 128 frames, each 8 × 8 pixels, lets a test read back which
// frame was painted. A KnobBinding made after the start value is set, and before the action,
// counts gestures, preset marks and host value changes. Menu tests open the lock menu with a right
// or control press, run the message loop until the popup appears, press rows through their
// accessibility handlers and wait again until it closes.
constexpr int kFrames = 128;
constexpr int kFrameSide = 8;

/** A strip whose frame i is filled with a colour that names i, to read back which frame a knob drew. */
juce::Image codedStrip()
{
    // RGB without alpha keeps each frame's colour exact and opaque. The frames are stacked
    // vertically, so the strip is 8 wide and 8 × 128 = 1024 tall, and the knob is expected to take
    // one 8 × 8 cell as its frame size.
    juce::Image strip(juce::Image::RGB, kFrameSide, kFrameSide * kFrames, false);
    juce::Graphics g(strip);
    for (int i = 0; i < kFrames; ++i)
    {
        // Red is 2 × i, which stays within 0..254 for the 128 frames, so frame 63 is filled with
        // red 126; green runs down from 255 and blue is fixed.
        g.setColour(juce::Colour(static_cast<juce::uint8>(i * 2), static_cast<juce::uint8>(255 - i), 64));
        g.fillRect(0, i * kFrameSide, kFrameSide, kFrameSide);
    }
    return strip;
}

int frameShown(FilmStripKnob& knob)
{
    const auto image = knob.createComponentSnapshot(knob.getLocalBounds());
    // Reads the centre pixel, well inside the 8 × 8 frame, and halves its red: red 126 gives back
    // frame 63.
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getRed() / 2;
}

using KnobTest = ControlsFixture;

TEST_F(KnobTest, ShowsTheFrameOfItsValue)
{
    auto& knob = addKnob(kMix, {600, 226}, codedStrip());
    EXPECT_EQ(knob.frameWidth, kFrameSide);
    EXPECT_EQ(knob.frameHeight, kFrameSide);

    struct Case
    {
        double value;
        int frame;
    };
    // The expected frames fit truncating value × 127, the last frame index: 0.25 × 127 = 31.75
    // gives 31, 0.5 gives 63.5 and so 63, 0.999 gives 126.87 and so 126, and only 1.0 reaches 127.
    for (const auto& c : {Case{0.0, 0}, Case{0.25, 31}, Case{0.5, 63}, Case{0.999, 126}, Case{1.0, 127}})
    {
        // Sets the knob without notification, the way followParameter does, so only the drawing is
        // under test.
        knob.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(frameShown(knob), c.frame) << "value " << c.value;
    }
}

TEST_F(KnobTest, FramesOfTheRealStripAreOneFrameOfTheKnobsSize)
{
    auto& knob = addKnob(kTime);
    // The real strip gives 107 × 103 frames, and addKnob sizes the knob to one frame, hence a
    // width of 107.
    EXPECT_EQ(knob.frameWidth, 107);
    EXPECT_EQ(knob.frameHeight, 103);
    EXPECT_EQ(knob.getWidth(), 107);

    // Three frames side by side over a dark fill, for values 0, 0.5 and 1, saved for a person to
    // look at.
    juce::Image row(juce::Image::ARGB, 107 * 3, 103, true);
    {
        juce::Graphics g(row);
        g.fillAll(juce::Colour(0xff2b302c));
        for (int i = 0; i < 3; ++i)
        {
            knob.setValue(i * 0.5, juce::dontSendNotification);
            g.drawImageAt(knob.createComponentSnapshot(knob.getLocalBounds()), i * 107, 0);
        }
    }
    saveScreenshot(row, "knob_values_0_half_1");

    // The drawn knob is the strip's frame, pixel for pixel.
    knob.setValue(0.5, juce::dontSendNotification);
    const auto drawn = knob.createComponentSnapshot(knob.getLocalBounds());
    // Value 0.5 is expected to show frame 63, as with the coded strip, which starts 63 × 103 =
    // 6489 pixels down the real strip.
    const auto frame = knob.filmStrip.getClippedImage({0, 63 * 103, 107, 103});
    int differing = 0;
    // Every third pixel in each direction is compared, 35 rows by 36 columns, and a single
    // difference fails.
    for (int y = 0; y < 103; y += 3)
        for (int x = 0; x < 107; x += 3)
            differing += drawn.getPixelAt(x, y).getARGB() != frame.getPixelAt(x, y).getARGB() ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

TEST_F(KnobTest, OnlyARealChangeIsAGestureAndMarksThePreset)
{
    struct Case
    {
        const char* what;
        double startValue;
        std::function<void(FilmStripKnob&)> act;
        bool changes; // the value moves at some point: one gesture, the preset marked
        // Defaults to changes; the there-and-back drag overrides it, since its value moves and
        // returns to the start yet still makes one gesture and marks the preset.
        bool endsElsewhere = changes;
    };
    const Case cases[] = {
        {"plain click", 0.3, [](FilmStripKnob& k) { click(k); }, false},
        {"drag up", 0.3, [](FilmStripKnob& k) { drag(k, -40.0f); }, true},
        {"drag there and back", 0.3,
         [](FilmStripKnob& k)
         {
             // The drag goes 20 units up and then back to the press point before the release.
             const auto c = k.getLocalBounds().getCentre().toFloat();
             k.mouseDown(mouseEventFor(k, c, leftButton));
             k.mouseDrag(mouseEventFor(k, c.translated(0, -20), leftButton, 1, c, true));
             k.mouseDrag(mouseEventFor(k, c, leftButton, 1, c, true));
             k.mouseUp(mouseEventFor(k, c, {}, 1, c, true));
         },
         true, false},
        {"double-click away from the default", 0.3,
         [](FilmStripKnob& k) {
             // A double-click goes to the parameter's default, which addKnob took from
             // getDefaultValue; from 0.3 that is a change.
             k.mouseDoubleClick(mouseEventFor(k, {50, 50}, leftButton, 2));
         },
         true},
        {"double-click at the default", 0.5,
         [](FilmStripKnob& k) {
             // The case takes 0.5 to be Mix's default, so returning to it moves nothing and must
             // count no gesture.
             k.mouseDoubleClick(mouseEventFor(k, {50, 50}, leftButton, 2));
         },
         false},
        {"alt-click", 0.3,
         [](FilmStripKnob& k) {
             // addKnob made Alt the modifier for return to default, so an alt-click also moves 0.3
             // to the default.
             click(k, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                         juce::ModifierKeys::altModifier));
         },
         true},
        {"wheel", 0.3,
         [](FilmStripKnob& k)
         {
             // A wheel step of 0.1 on the vertical axis, not reversed, smooth or inertial.
             juce::MouseWheelDetails wheel{0.0f, 0.1f, false, false, false};
             k.mouseWheelMove(mouseEventFor(k, {50, 50}, {}), wheel);
         },
         true},
        {"arrow up", 0.3, [](FilmStripKnob& k) { k.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); },
         true},
        {"a key the knob ignores", 0.3,
         [](FilmStripKnob& k) { k.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }, false},
        {"shift-double-click, then Escape", 0.3,
         [](FilmStripKnob& k)
         {
             // The press, double-click and release all carry Shift and a click count of 2; Escape
             // then goes to the knob's popup editor, and the case expects the value to be left
             // where it was.
             k.mouseDown(mouseEventFor(k, {50, 50}, shiftLeftButton, 2));
             k.mouseDoubleClick(mouseEventFor(k, {50, 50}, shiftLeftButton, 2));
             k.mouseUp(mouseEventFor(k, {50, 50}, juce::ModifierKeys::shiftModifier, 2));
             k.popupEditor->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
         },
         false},
    };

    auto& knob = addKnob(kMix);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The parameter is set before the binding exists, and followParameter copies it into the
        // knob without notification, so each case starts from its own start value.
        processor->getParameter(kMix).setValueNotifyingHost(static_cast<float>(c.startValue));
        followParameter(knob);
        // A fresh binding for each case keeps its counters at zero when the action begins.
        KnobBinding binding(*processor);
        binding.bind(knob);

        c.act(knob);
        // Lets asynchronous notifications from the action arrive before the counts are read.
        pumpMessages();

        const float after = processor->getParameter(kMix).getValue();
        // The start value goes through the same float conversion used when it was set, so an
        // untouched parameter compares equal.
        EXPECT_EQ(after != static_cast<float>(c.startValue), c.endsElsewhere) << after;
        EXPECT_EQ(binding.presetMarkedModified, c.changes ? 1 : 0);
        EXPECT_EQ(binding.gesturesBegun, c.changes ? 1 : 0);
        // Every gesture begun must end, and no value may reach the parameter outside a gesture.
        EXPECT_EQ(binding.gesturesEnded, binding.gesturesBegun);
        EXPECT_EQ(binding.valuesOutsideGestures, 0);
        EXPECT_EQ(binding.hostValueChanges > 0, c.changes);
    }
}

TEST_F(KnobTest, RightAndControlClickOpenTheLockMenuAndLeaveTheValue)
{
    auto& knob = addKnob(kPreDelay);
    processor->getParameter(kPreDelay).setValueNotifyingHost(0.4f);
    followParameter(knob);
    KnobBinding binding(*processor);
    binding.bind(knob);

    // Both the right button and control with the left button are tried, each as a whole 60-unit
    // upward drag with that modifier.
    for (const auto mods : {rightButton, controlLeftButton})
    {
        // The press opens the menu; a drag before the release must not turn the knob either.
        drag(knob, -60.0f, mods);
        // The menu opens asynchronously, so the loop runs until a popup menu appears inside the
        // window.
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) != nullptr; }));
        auto* menu = openMenu(window);
        EXPECT_NE(menuItem(*menu, "Lock parameter"), nullptr);
        EXPECT_NE(menuItem(*menu, "Unlock All"), nullptr);
        // The menu also shows a row titled with the parameter's name.
        EXPECT_NE(findComponent(*menu,
                                [](juce::Component& c)
                                {
                                    auto* h = c.getAccessibilityHandler();
                                    return h != nullptr && h->getTitle() == "Parameter: Pre Delay";
                                }),
                  nullptr);

        // Closing the menu without choosing anything must leave the value, the knob, the preset,
        // the gestures and the lock as they were.
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) == nullptr; }));
        EXPECT_FLOAT_EQ(processor->getParameter(kPreDelay).getValue(), 0.4f);
        EXPECT_FLOAT_EQ(static_cast<float>(knob.getValue()), 0.4f);
        EXPECT_EQ(binding.presetMarkedModified, 0);
        EXPECT_EQ(binding.gesturesBegun, 0);
        EXPECT_FALSE(processor->getParameter(kPreDelay).isLocked());
    }
}

TEST_F(KnobTest, LockTogglesWithATickAndUnlockAllClearsEveryLock)
{
    auto& preDelay = addKnob(kPreDelay, {600, 226});
    auto& diffuse = addKnob(kDiffuse, {788, 226});
    auto& mix = addKnob(kMix, {1166, 448});

    // Opens the lock menu with a right click, checks whether Lock parameter is ticked, presses the
    // given row through its accessibility handler and waits until the menu has closed and its
    // result has been handled. An ASSERT failing inside this lambda returns only from the lambda,
    // not from the test.
    const auto choose = [this](FilmStripKnob& knob, const juce::String& item, bool expectTicked)
    {
        click(knob, rightButton);
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) != nullptr; }));
        auto* lock = menuItem(*openMenu(window), "Lock parameter");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->getCurrentState().isChecked(), expectTicked) << knob.getName();
        auto* row = menuItem(*openMenu(window), item);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->getActions().invoke(juce::AccessibilityActionType::press));
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) == nullptr; }));
        pumpMessages();
    };

    choose(preDelay, "Lock parameter", false);
    EXPECT_TRUE(processor->getParameter(kPreDelay).isLocked());
    choose(preDelay, "Lock parameter", true); // ticked now; choosing it again unlocks
    EXPECT_FALSE(processor->getParameter(kPreDelay).isLocked());

    choose(preDelay, "Lock parameter", false);
    choose(mix, "Lock parameter", false);
    EXPECT_TRUE(processor->getParameter(kMix).isLocked());

    // Chosen from a third knob, Unlock All only records a request on that knob's menu holder; the
    // other knobs' locks stay until the request is applied.
    choose(diffuse, "Unlock All", false);
    EXPECT_TRUE(diffuse.contextMenu->unlockAllRequested);
    EXPECT_TRUE(processor->getParameter(kPreDelay).isLocked()); // until the window's next update

    const juce::Array<KX_ControlContextualMenu*> holders{preDelay.contextMenu.get(),
                                                         diffuse.contextMenu.get(), mix.contextMenu.get()};
    // Applying the requests over all three holders clears every lock and the request flag and
    // reports true; a second pass, with no request left, reports false.
    EXPECT_TRUE(KX_ControlContextualMenu::applyUnlockAllRequests(holders));
    for (const int index : {kPreDelay, kDiffuse, kMix})
        EXPECT_FALSE(processor->getParameter(index).isLocked()) << index;
    EXPECT_FALSE(diffuse.contextMenu->unlockAllRequested);
    EXPECT_FALSE(KX_ControlContextualMenu::applyUnlockAllRequests(holders));
}

TEST_F(KnobTest, AKnobMayGoWhileItsMenuIsOpen)
{
    auto& knob = addKnob(kMix);
    click(knob, rightButton);
    ASSERT_TRUE(pumpUntil([&] { return openMenu(window) != nullptr; }));
    auto* lock = menuItem(*openMenu(window), "Lock parameter");
    ASSERT_NE(lock, nullptr);

    knobs.clear(); // the host closes the editor
    // The menu must close by itself once its knob is gone, and the lock must not be applied.
    ASSERT_TRUE(pumpUntil([&] { return openMenu(window) == nullptr; }));
    EXPECT_FALSE(processor->getParameter(kMix).isLocked());
}

TEST_F(KnobTest, AScreenReaderHearsTheParametersNameAndTextAndFollowsAutomation)
{
    struct Case
    {
        int index;
        const char* name;
        float value;
    };
    // Each case builds another knob at the default position, and the knobs stay in the fixture
    // until teardown.
    for (const auto& c : {Case{kPreDelay, "Pre Delay", 0.3f}, Case{kMix, "Mix", 0.499f},
                          Case{kTone, "Tone", 0.8f}, Case{kParam2, "Param 2", 0.25f}})
    {
        auto& knob = addKnob(c.index);
        auto* handler = knob.getAccessibilityHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::slider);
        // The title is the parameter's name.
        EXPECT_EQ(handler->getTitle(), c.name);
        EXPECT_TRUE(knob.getWantsKeyboardFocus());

        // Automation moves the parameter; the window's update moves the knob without notification.
        auto& parameter = processor->getParameter(c.index);
        parameter.setValueNotifyingHost(c.value);
        followParameter(knob);
        ASSERT_NE(handler->getValueInterface(), nullptr);
        // After the update, the value a screen reader hears must match the parameter's own text
        // for that value, with 2 as getText's length argument.
        EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), parameter.getText(c.value, 2));
    }
}

TEST_F(KnobTest, ConstructionNeedsThePluginsOwnParameter)
{
    // A plain AudioParameterFloat, not one made by the processor.
    juce::AudioParameterFloat foreign(juce::ParameterID("X", 1), "X", 0.0f, 1.0f, 0.5f);
    // The knob is expected to reject it at construction with std::bad_cast.
    EXPECT_THROW(FilmStripKnob(resources::knobStrip(), &foreign), std::bad_cast);
}

} // namespace
} // namespace tessmark::test
