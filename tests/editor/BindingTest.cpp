// How the window writes and mirrors parameters: gestures, switches, randomise, the readout, the
// algorithm's labels, a host's state while open, and automation from another thread.
#include "EditorFixture.h"
#include "core/ProcessorFixture.h"
#include "editor/EditorLayout.h"
#include "resources/Artwork.h"
#include "ui/KX_ControlContextualMenu.h"

#include <atomic>
#include <thread>

using namespace tessmark;
using namespace tessmark::test;
using namespace tessmark::editorlayout;

namespace
{
// These are positions in the window's own knob and switch order, used with getKnob and getSwitch.
// They are separate from parameter indices such as kMix.
constexpr int kMixKnob = 7, kTimeKnob = 2, kParam1Knob = 5, kPreDelayKnob = 0;
constexpr int kActiveSwitch = 0, kFreezeSwitch = 1;

// Takes a value in the parameter's plain units and converts it through the parameter's range to
// 0..1 before notifying the host, as host automation would.
void setPlainValue(KelvaneAudioProcessor& processor, int index, float plain)
{
    auto& parameter = processor.getParameter(index);
    parameter.setValueNotifyingHost(parameter.getRange().convertTo0to1(plain));
}
} // namespace

TEST(EditorBinding, KnobDragIsOneHostGestureAndMarksThePreset)
{
    EditorFixture f({{"Init/00 - INIT.aup", 50.0f}});
    f.open();
    f.tick();
    ASSERT_EQ(f.presetText(), "00 - INIT");
    HostRecorder host;
    f.processor->addListener(&host);

    auto& knob = f.window().getKnob(kMixKnob);
    const float before = f.value(kMix);
    // Drags straight up by 60 px.
    drag(knob, 0.0f, -60.0f); // upwards turns it up
    EXPECT_GT(f.value(kMix), before);
    EXPECT_FLOAT_EQ(static_cast<float>(knob.getValue()), f.value(kMix));
    // Exactly one record for kMix, so the whole drag reached the host as a single gesture and not
    // one gesture per mouse move.
    EXPECT_EQ(host.of(kMix), "b v e");
    EXPECT_TRUE(f.modified());
    // The asterisk after the preset name marks it as modified.
    EXPECT_EQ(f.presetText(), "00 - INIT*");

    // A double-click back to the default is one gesture as well.
    host.events.clear();
    // Double-clicks at the knob's centre to reset it to the default.
    knob.mouseDoubleClick(mouseEvent(knob, {50.0f, 50.0f}, {}, {50.0f, 50.0f}, 2));
    EXPECT_FLOAT_EQ(f.value(kMix), f.processor->getParameter(kMix).getDefaultValue());
    EXPECT_EQ(host.of(kMix), "b v e");
    f.processor->removeListener(&host);
}

TEST(EditorBinding, ClickThatMovesNothingLeavesThePresetAlone)
{
    EditorFixture f({{"Init/00 - INIT.aup", 50.0f}});
    f.open();
    f.tick();
    HostRecorder host;
    f.processor->addListener(&host);

    // A drag of zero distance is only a press and release. It must leave the parameter, the
    // modified flag and the host untouched.
    drag(f.window().getKnob(kTimeKnob), 0.0f, 0.0f);
    EXPECT_FALSE(f.modified());
    EXPECT_EQ(f.presetText(), "00 - INIT");
    EXPECT_EQ(host.of(kTime), "");
    f.processor->removeListener(&host);
}

TEST(EditorBinding, SwitchClickFlipsItsParameterAndEmptiesTheReadout)
{
    EditorFixture f;
    f.open();
    HostRecorder host;
    f.processor->addListener(&host);

    setPlainValue(*f.processor, kMix, 30.0f);
    f.tick();
    // The readout shows the parameter that changed last, in its own units.
    EXPECT_EQ(f.window().getParamLabel().getText(), "MIX: 30 %");

    auto& active = f.window().getSwitch(kActiveSwitch);
    ASSERT_FLOAT_EQ(f.value(kActive), 1.0f);
    active.triggerClick();
    // triggerClick delivers the click through the message loop, so the queue is pumped before the
    // value is read.
    pumpMessages();
    EXPECT_FLOAT_EQ(f.value(kActive), 0.0f);
    EXPECT_EQ(host.of(kActive), "b v e");
    EXPECT_TRUE(f.modified());
    // The switch image and the readout are updated on a tick, not by the click itself.
    f.tick();
    EXPECT_FALSE(active.getToggleState()) << "shows its off image";
    EXPECT_EQ(f.window().getParamLabel().getText(), "") << "a switch has no readout";

    // Automation of the switch shows on the next tick.
    f.processor->getParameter(kFreeze).setValueNotifyingHost(1.0f);
    f.tick();
    EXPECT_TRUE(f.window().getSwitch(kFreezeSwitch).getToggleState());
    f.processor->removeListener(&host);
}

TEST(EditorBinding, ReadoutPrefersTheHoveredKnob)
{
    EditorFixture f;
    // Prepared at 48 kHz so that blocks can run through the processor later in this test.
    f.processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    f.processor->prepareToPlay(48000.0, 256);
    f.open();
    auto& mix = f.window().getKnob(kMixKnob);
    auto& label = f.window().getParamLabel();

    // While the mouse is over Mix, automating Pre-Delay does not take the readout away from Mix's
    // untouched value.
    mix.mouseEnter(mouseEvent(mix, {10.0f, 10.0f}));
    setPlainValue(*f.processor, kPreDelay, 100.0f); // automation elsewhere
    f.tick();
    EXPECT_EQ(label.getText(), "MIX: 50 %");

    // Once the mouse leaves, the readout falls back to the parameter that changed last.
    mix.mouseExit(mouseEvent(mix, {-10.0f, -10.0f}));
    f.tick();
    EXPECT_TRUE(label.getText().startsWith("PRE DEL: ")) << label.getText();

    // Param 1's prefix follows the algorithm.
    setPlainValue(*f.processor, kType, static_cast<float>(kShimmer));
    runSilentBlock(*f.processor); // the engine re-ranges Param 1 for Shimmer
    setPlainValue(*f.processor, kParam1, 12.0f);
    f.tick();
    EXPECT_EQ(label.getText(), "PITCH A: 12 ST");
}

TEST(EditorBinding, TheReadoutWritesUnitsTheLedFaceCannotTurnIntoDigits)
{
    EditorFixture f;
    f.processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    f.processor->prepareToPlay(48000.0, 256);
    f.open();
    auto& label = f.window().getParamLabel();
    auto& time = f.processor->getParameter(kTime);

    // Room's Time is a decay time: above a second in seconds with two decimals, below it in MS.
    for (const float normalised : {0.5f, 0.9f, 0.05f})
    {
        time.setValueNotifyingHost(normalised);
        runSilentBlock(*f.processor);
        f.tick();
        const auto hostText = time.getText(time.getValue(), 32);
        const auto shown = label.getText();
        SCOPED_TRACE(hostText + " -> " + shown);
        ASSERT_TRUE(shown.startsWith("TIME: "));
        if (hostText.endsWith(" s"))
        {
            EXPECT_TRUE(shown.endsWith(" SEC"));
            const auto number =
                shown.fromFirstOccurrenceOf("TIME: ", false, false).upToFirstOccurrenceOf(" ", false, false);
            // The two texts may round differently, so the figures need only agree within about
            // 0.05 s.
            EXPECT_NEAR(number.getDoubleValue(), hostText.getDoubleValue(), 0.051);
            // Two decimals are required only below 10 s. From 10 s up, the number of decimals is
            // not checked.
            if (number.getDoubleValue() < 10.0)
            {
                EXPECT_EQ(number.fromFirstOccurrenceOf(".", false, false).length(), 2);
            }
        }
        else
        {
            EXPECT_TRUE(hostText.endsWith(" ms")) << "hosts keep their own text";
            EXPECT_TRUE(shown.endsWith(" MS"));
        }
        EXPECT_FALSE(shown.containsAnyOf("abcdefghijklmnopqrstuvwxyz")) << "the LED face has capitals only";
    }

    setPlainValue(*f.processor, kMix, 48.0f);
    f.tick();
    EXPECT_EQ(label.getText(), "MIX: 48 %");
    // The host's text has no prefix, while the readout adds "MIX: " in front of the same figure.
    EXPECT_EQ(f.processor->getParameter(kMix).getText(f.value(kMix), 32), "48 %");
}

TEST(EditorBinding, TheHqSwitchBesideTheDisplayFlipsHqInAGesture)
{
    EditorFixture f;
    auto& editor = f.open();
    editor.addToDesktop(0); // screen readers reach what is on screen
    editor.setVisible(true);
    auto& window = f.window();
    auto& hq = window.getHqSwitch();
    HostRecorder host;
    f.processor->addListener(&host);

    // Beside the display, in the algorithm section, clear of the display itself, the version and the
    // picture under it, and of the knobs.
    const auto bounds = hq.getBoundsInParent();
    // Fixed rectangles in the window's coordinates: the display, the area below it, and the
    // algorithm section.
    const juce::Rectangle<int> display(42, 236, 432, 96), below(40, 342, 440, 218), section(0, 98, 516, 512);
    EXPECT_TRUE(section.contains(bounds)) << bounds.toString();
    EXPECT_FALSE(bounds.intersects(display)) << bounds.toString();
    EXPECT_FALSE(bounds.intersects(below)) << bounds.toString();
    for (int i = 0; i < kNumKnobs; ++i)
        EXPECT_FALSE(bounds.intersects(window.getKnob(i).getBoundsInParent()));
    EXPECT_FALSE(bounds.intersects(window.getAlgoMenu().getBoundsInParent()));

    auto* handler = hq.getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getTitle(), "HQ");
    // The accessible value is the word OFF or ON, the same word the readout shows after a tick.
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "OFF");

    ASSERT_FLOAT_EQ(f.value(kHQ), 0.0f);
    hq.triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ(f.value(kHQ), 1.0f);
    EXPECT_EQ(host.of(kHQ), "b v e");
    f.tick();
    EXPECT_TRUE(hq.getToggleState());
    EXPECT_EQ(window.getParamLabel().getText(), "HQ: ON");
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "ON");
    EXPECT_TRUE(handler->getCurrentState().isChecked());

    // Automation shows on the next tick, in the switch and the readout.
    f.processor->getParameter(kHQ).setValueNotifyingHost(0.0f);
    f.tick();
    EXPECT_FALSE(hq.getToggleState());
    EXPECT_EQ(window.getParamLabel().getText(), "HQ: OFF");
    f.processor->removeListener(&host);
}

TEST(EditorBinding, AlgorithmChangeSwapsPrefixesAndPlates)
{
    EditorFixture f;
    auto& editor = f.open();
    editor.addToDesktop(0); // screen readers reach what is on screen
    editor.setVisible(true);
    auto& window = f.window();
    auto& menu = window.getAlgoMenu();

    struct Case
    {
        int menuId, algorithm;
        const char *prefix1, *prefix2;
        resources::Plate plate1, plate2;
        const char *name1, *name2;
    };
    // Menu item ids are not the algorithm numbers, so each case pairs the id it selects with the
    // algorithm that must follow. Room and Room B share their prefixes and plates.
    const Case cases[] = {
        {8, kShimmer, "PITCH A: ", "PITCH B: ", resources::Plate::pitchA, resources::Plate::pitchB, "Pitch A",
         "Pitch B"},
        {1, kRoom, "SIZE: ", "LF CUT: ", resources::Plate::size, resources::Plate::lfCut, "Size", "LF Cut"},
        {11, kRoomB, "SIZE: ", "LF CUT: ", resources::Plate::size, resources::Plate::lfCut, "Size", "LF Cut"},
        {9, kBode, "FREQ: ", "BAND MIX: ", resources::Plate::freq, resources::Plate::bandMix, "Frequency",
         "Band Mix"},
        {10, kFormant, "FORMANT: ", "PEAK: ", resources::Plate::formant, resources::Plate::peak, "Formant",
         "Peak"},
        {5, kSpringy, "CHIRP: ", "LF CUT: ", resources::Plate::chirp, resources::Plate::lfCut, "Chirp",
         "LF Cut"},
    };
    HostRecorder host;
    f.processor->addListener(&host);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.prefix1);
        // Sent synchronously, so the processor has the new algorithm before the assertion, with no
        // message pumping.
        menu.setSelectedId(c.menuId, juce::sendNotificationSync);
        EXPECT_EQ(f.processor->getCurrentAlgorithm(), c.algorithm);
        f.tick();
        EXPECT_EQ(window.getParam1Prefix(), c.prefix1);
        EXPECT_EQ(window.getParam2Prefix(), c.prefix2);
        // JUCE images compare equal only when they share pixel data. The plate must therefore be
        // the very image resources::plate returns, not a redrawn copy.
        EXPECT_TRUE(window.getPlate(0).image == resources::plate(c.plate1));
        EXPECT_TRUE(window.getPlate(1).image == resources::plate(c.plate2));
        // A screen reader names Param 1 and Param 2 as their plates do.
        const auto title = [&](int knob)
        { return window.getKnob(knob).getAccessibilityHandler()->getTitle(); };
        EXPECT_EQ(title(kParam1Knob), c.name1);
        EXPECT_EQ(title(kParam1Knob + 1), c.name2);
    }
    EXPECT_TRUE(f.modified());
    // Six menu changes each send a gesture, so the record only has to begin with one complete
    // gesture.
    EXPECT_TRUE(host.of(kType).startsWith("b v e"));

    // Host automation of the algorithm moves the menu.
    setPlainValue(*f.processor, kType, static_cast<float>(kGlass));
    f.tick();
    EXPECT_EQ(menu.getText(), "GLASS");
    f.processor->removeListener(&host);
}

TEST(EditorBinding, RandomiseRespectsLocksAndLeavesTheSwitches)
{
    EditorFixture f;
    f.open();
    auto& window = f.window();

    // Every switch is set away from its default first, so it would show if randomise touched it.
    f.processor->getParameter(kHQ).setValueNotifyingHost(1.0f);
    f.processor->getParameter(kActive).setValueNotifyingHost(0.0f);
    f.processor->getParameter(kFreeze).setValueNotifyingHost(1.0f);
    f.processor->getParameter(kLimit).setValueNotifyingHost(1.0f);
    setPlainValue(*f.processor, kPreDelay, 123.0f);
    setPlainValue(*f.processor, kMix, 42.0f);
    // Locked through the knobs' menus, as a user does.
    window.getKnob(kPreDelayKnob).contextMenu->handleMenuResult(KX_ControlContextualMenu::lockItem);
    window.getKnob(kMixKnob).contextMenu->handleMenuResult(KX_ControlContextualMenu::lockItem);

    // Read after locking, so these are the values randomise must keep.
    const float preDelay = f.value(kPreDelay), mix = f.value(kMix);
    const float time = f.value(kTime), tone = f.value(kTone);
    HostRecorder host;
    f.processor->addListener(&host);

    // The bar button's click arrives through the message loop, like the switch click above.
    window.getBarButton(kRandomise).triggerClick();
    pumpMessages();
    EXPECT_FLOAT_EQ(f.value(kHQ), 1.0f);
    EXPECT_FLOAT_EQ(f.value(kActive), 0.0f);
    EXPECT_FLOAT_EQ(f.value(kFreeze), 1.0f);
    EXPECT_FLOAT_EQ(f.value(kLimit), 1.0f);
    EXPECT_FLOAT_EQ(f.value(kPreDelay), preDelay);
    EXPECT_FLOAT_EQ(f.value(kMix), mix);
    // Either unlocked parameter may happen to keep its value, so only one of the two has to move.
    EXPECT_TRUE(f.value(kTime) != time || f.value(kTone) != tone) << "the unlocked ones moved";
    // The algorithm is randomised too, but always to a valid number from 0 to kMaxAlgorithm.
    EXPECT_TRUE(juce::isPositiveAndNotGreaterThan(f.processor->getCurrentAlgorithm(), kMaxAlgorithm));
    for (const int written : {kType, kTime, kTone, kParam1})
        EXPECT_EQ(host.of(written), "b v e")
            << kParameterSpecs[written].id << ": touch and latch modes record it";
    for (const int kept : {kHQ, kActive, kFreeze, kLimit, kPreDelay, kMix})
        EXPECT_EQ(host.of(kept), "") << kParameterSpecs[kept].id;
    EXPECT_TRUE(f.modified());

    // The readout empties at once; the next tick shows the last parameter randomise wrote (Param 2, as
    // Mix is locked).
    window.randomise();
    EXPECT_EQ(window.getParamLabel().getText(), "");
    f.tick();
    EXPECT_TRUE(window.getParamLabel().getText().startsWith(window.getParam2Prefix()))
        << window.getParamLabel().getText();

    // Unlock All from any knob clears every lock within one tick.
    window.getKnob(3).contextMenu->handleMenuResult(KX_ControlContextualMenu::unlockAllItem);
    f.tick();
    // One lock is checked through the processor's array and the other through the parameter
    // itself, so both views must be cleared.
    EXPECT_FALSE(f.processor->parameterLocks[kPreDelay]);
    EXPECT_FALSE(f.processor->getParameter(kMix).isLocked());
    f.processor->removeListener(&host);
}

TEST(EditorBinding, LocksOutliveTheEditor)
{
    EditorFixture f;
    f.open();
    f.window().getKnob(kTimeKnob).contextMenu->handleMenuResult(KX_ControlContextualMenu::lockItem);
    // The lock reaches the processor's array by the next tick.
    f.tick();
    EXPECT_TRUE(f.processor->parameterLocks[kTime]);
    f.close();
    // The parameter's own flag is cleared while no editor exists. A new editor must lock it again
    // from the processor's array.
    f.processor->getParameter(kTime).setLocked(false);
    f.open();
    EXPECT_TRUE(f.processor->getParameter(kTime).isLocked()) << "restored from the processor";
}

TEST(EditorBinding, StateRestoredWhileOpenShowsItsNameOnTheNextTick)
{
    EditorFixture f({{"Init/00 - INIT.aup", 50.0f}, {"Halls/Big.aup", 30.0f}});
    f.open();
    f.tick();
    setPlainValue(*f.processor, kMix, 80.0f);
    // The settings and the catalogue are both marked modified, so the asterisk shows before the
    // restore.
    f.processor->getSettings().presetModified = true;
    f.presetMenu().catalogue.setPresetModified(true);
    ASSERT_EQ(f.presetText(), "00 - INIT*");

    struct Case
    {
        const char* name;
        const char* shown;
        bool listed;
    };
    // Big is in the catalogue and the other name is not. An unlisted name is still shown as it
    // stands, and the catalogue's index becomes -1.
    const Case cases[] = {{"Big", "Big", true}, {"Not A Preset Here", "Not A Preset Here", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        restore(*f.processor, stateBlob("<Kelvane_Preset presetName=\"" + juce::String(c.name) +
                                        "\" majorVersion=\"1\" minorVersion=\"5\" Mix=\"0.25\"/>"));
        f.tick();
        EXPECT_EQ(f.presetText(), c.shown);
        const auto& catalogue = f.presetMenu().catalogue;
        EXPECT_EQ(catalogue.currentIndex, c.listed ? catalogue.names.indexOf(c.name) : -1);
        // The Mix attribute of the restored state reaches the knob on the same tick as the name.
        EXPECT_FLOAT_EQ(static_cast<float>(f.window().getKnob(kMixKnob).getValue()), 0.25f);
    }
}

TEST(EditorBinding, AutomationOnAnotherThreadWhileTheEditorTicks)
{
    EditorFixture f;
    f.processor->setPlayConfigDetails(2, 2, 48000.0, 256);
    f.processor->prepareToPlay(48000.0, 256);
    f.open();

    // A host's audio thread: blocks, with automation of every re-ranged and texted parameter.
    std::atomic<bool> running{true};
    // Runs blocks on a second thread while this thread ticks the editor. The editor then reads
    // texts and ranges that are being changed under it.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            for (int i = 0; running.load(); ++i)
            {
                auto& p = *f.processor;
                p.getParameter(kType).setValueNotifyingHost(
                    p.getParameter(kType).getRange().convertTo0to1(static_cast<float>(i % kNumAlgorithms)));
                p.getParameter(kParam1).setValueNotifyingHost(static_cast<float>(i % 100) / 100.0f);
                // Periods of 100, 37 and 13 blocks keep the parameter combinations changing from
                // one block to the next.
                p.getParameter(kParam2).setValueNotifyingHost(static_cast<float>(i % 37) / 37.0f);
                p.getParameter(kTime).setValueNotifyingHost(static_cast<float>(i % 13) / 13.0f);
                buffer.clear();
                p.processBlock(buffer, midi);
            }
        });

    auto& param2 = f.window().getKnob(6);
    for (int tick = 0; tick < 200; ++tick)
    {
        // The mouse enters Param 2 halfway through the ticks, so from then on the readout should
        // prefer Param 2 over the automated parameters.
        if (tick == 100)
            param2.mouseEnter(mouseEvent(param2, {5.0f, 5.0f}));
        f.tick();
        (void)f.window().getParamLabel().getText();
    }
    running.store(false);
    // Joined before the last tick, so no more writes happen while the final readout is checked.
    audio.join();
    f.tick();
    // With automation stopped, the hovered Param 2 still owns the readout.
    EXPECT_TRUE(f.window().getParamLabel().getText().startsWith(f.window().getParam2Prefix()));
}
