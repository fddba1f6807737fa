// The parameter switches: a click toggles, the Return key does not, and a screen reader hears the
// parameter's name and its own ON / OFF text and can press the switch.

#include "ui/KX_ImageButton.h"
#include "ControlsFixture.h"

namespace tessmark::test
{
namespace
{
// Tests KX_ImageButton switches bound to the processor's parameters. SwitchTest builds each switch
// as the editor window does, with off and on art, clicks that toggle it, a tooltip, a starting
// state read from the parameter and a shared ClickCounter as listener. It keeps the switches until
// its TearDown clears them before the base fixture takes the window off the desktop. The tests
// drive the switches with synthetic clicks, key presses sent through the window's peer and
// accessibility actions, and they compare drawn pixels with the art.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked(juce::Button*) override { ++clicks; }
    int clicks = 0;
};

class SwitchTest : public ControlsFixture
{
protected:
    /** A switch made as the editor window makes it. */
    KX_ImageButton& addSwitch(int parameterIndex, resources::SwitchArt art, juce::Point<int> position)
    {
        auto& parameter = processor->getParameter(parameterIndex);
        // The switch is bound to the parameter at construction; the vector owns it, while the
        // window only holds it as a child.
        switches.push_back(std::make_unique<KX_ImageButton>(&parameter));
        auto& button = *switches.back();
        window.addAndMakeVisible(button);
        const auto off = resources::switchImage(art, false);
        const auto on = resources::switchImage(art, true);
        // Off is the normal image and on is the down image, which JUCE's ImageButton shows while
        // pressed or toggled on. The empty over image falls back to the normal one, and the first
        // true sizes the button to its image.
        button.setImages(true, true, true, off, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                         juce::Colours::transparentBlack, on, 1.0f, juce::Colours::transparentBlack, 0.0f);
        button.setTopLeftPosition(position);
        button.setClickingTogglesState(true);
        button.setTooltip(parameter.getName(32) + " Switch");
        // The switch starts on only when the parameter's value is above one half.
        button.setToggleState(parameter.getValue() > 0.5f, juce::dontSendNotification);
        button.addListener(&counter);
        return button;
    }

    void TearDown() override
    {
        // The switches go first, while the window they sit in is still on the desktop and still
        // has its look and feel.
        switches.clear();
        ControlsFixture::TearDown();
    }

    ClickCounter counter;
    std::vector<std::unique_ptr<KX_ImageButton>> switches;
};

TEST_F(SwitchTest, ClicksToggleWithEitherButton)
{
    auto& active = addSwitch(kActive, resources::SwitchArt::active, {118, 648});
    ASSERT_TRUE(active.getToggleState());

    click(active);
    EXPECT_FALSE(active.getToggleState());
    EXPECT_EQ(counter.clicks, 1);

    click(active, rightButton); // the window leaves the switches' lock menu off
    // The right button toggles back, and the listener sees a second click.
    EXPECT_TRUE(active.getToggleState());
    EXPECT_EQ(counter.clicks, 2);
}

TEST_F(SwitchTest, ReturnDoesNotToggleAFocusedSwitch)
{
    auto& freeze = addSwitch(kFreeze, resources::SwitchArt::freeze, {582, 648});
    freeze.grabKeyboardFocus();
    ASSERT_TRUE(freeze.hasKeyboardFocus(false));

    // Through the window's peer, as the keyboard's keys arrive: key listeners, then keyPressed, from the
    // focused component up.
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    for (const auto key : {juce::KeyPress::returnKey, juce::KeyPress::spaceKey})
        EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress(key)));
    pumpMessages(100); // a JUCE button clicks asynchronously
    EXPECT_FALSE(freeze.getToggleState());
    EXPECT_EQ(counter.clicks, 0);
}

TEST_F(SwitchTest, AScreenReaderHearsTheParameterAndCanPressIt)
{
    auto& limit = addSwitch(kLimit, resources::SwitchArt::limiter, {1046, 648});
    auto* handler = limit.getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::toggleButton);
    EXPECT_EQ(handler->getTitle(), "Limit");
    ASSERT_NE(handler->getValueInterface(), nullptr);
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "OFF");
    EXPECT_FALSE(handler->getCurrentState().isChecked());

    processor->getParameter(kLimit).setValueNotifyingHost(1.0f); // automation
    limit.setToggleState(true, juce::dontSendNotification);      // the window's update
    EXPECT_EQ(handler->getValueInterface()->getCurrentValueAsString(), "ON");
    EXPECT_TRUE(handler->getCurrentState().isChecked());

    // The press action clicks the switch, and the click arrives asynchronously, hence the wait for
    // the counter.
    EXPECT_TRUE(handler->getActions().invoke(juce::AccessibilityActionType::press));
    ASSERT_TRUE(pumpUntil([&] { return counter.clicks == 1; }));
}

TEST_F(SwitchTest, ShowsItsOffAndOnImages)
{
    auto& active = addSwitch(kActive, resources::SwitchArt::active, {118, 648});
    auto& freeze = addSwitch(kFreeze, resources::SwitchArt::freeze, {582, 648});
    EXPECT_EQ(active.getBounds(), juce::Rectangle<int>(118, 648, 142, 228)); // sized by its image

    const auto shows = [](KX_ImageButton& b, bool on)
    {
        const auto drawn = b.createComponentSnapshot(b.getLocalBounds());
        // The lambda always compares against the freeze art, so it is only used on the freeze
        // switch.
        const auto expected = resources::switchImage(resources::SwitchArt::freeze, on);
        int same = 0;
        // Every fourth pixel is sampled, 57 rows by 36 columns or 2052 samples, and more than 36 ×
        // 57 × 9 / 10 = 1846 of them must match exactly.
        for (int y = 0; y < 228; y += 4)
            for (int x = 0; x < 142; x += 4)
                same += drawn.getPixelAt(x, y) == expected.getPixelAt(x, y) ? 1 : 0;
        return same > 36 * 57 * 9 / 10;
    };
    EXPECT_TRUE(shows(freeze, false));
    EXPECT_TRUE(active.getToggleState());
    // The area from (100, 630), 640 by 260, covers both switches over the background artwork.
    saveScreenshot(snapshot(window, {100, 630, 640, 260}), "switches_active_on_freeze_off");
    // A left click turns freeze on, so its down image is drawn.
    click(freeze);
    EXPECT_TRUE(shows(freeze, true));
}

} // namespace
} // namespace tessmark::test
