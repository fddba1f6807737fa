// The preset bar's text button: invisible at rest, a capsule as soon as the mouse is over it, its help
// in a label or in a bubble half a second after the mouse came to rest, and a name a screen reader can
// say even though its text is an icon glyph.

#include "ui/KX_TextButton.h"
#include "ControlsFixture.h"
#include "resources/Typefaces.h"

namespace tessmark::test
{
namespace
{
class TextButtonTest : public ControlsFixture
{
protected:
    /** A preset-bar button made as the editor window makes it. */
    KX_TextButton& addButton(const juce::String& glyph, const juce::String& help, juce::Rectangle<int> bounds)
    {
        buttons.push_back(
            std::make_unique<KX_TextButton>(juce::Colour(0xff313030), juce::Colour(0xff313030)));
        auto& button = *buttons.back();
        window.addAndMakeVisible(button);
        button.setButtonText(glyph);
        button.laf.font = juce::Font(resources::iconTypeface()).withHeight(36.0f);
        button.setClickingTogglesState(true);
        button.helpPopupEnabled = true;
        button.popupParent = &window;
        button.helpText = help;
        button.laf.setColour(juce::BubbleComponent::backgroundColourId,
                             juce::Colour(0xff313030).withAlpha(0.85f));
        button.laf.setColour(juce::BubbleComponent::outlineColourId,
                             juce::Colour(0xffececec).withAlpha(0.85f));
        button.laf.setColour(juce::TooltipWindow::textColourId, juce::Colour(0xffececec).withAlpha(0.85f));
        button.setBounds(bounds);
        return button;
    }

    void TearDown() override
    {
        buttons.clear();
        ControlsFixture::TearDown();
    }

    static void hover(KX_TextButton& b) { b.mouseEnter(mouseEventFor(b, {10, 10}, {})); }
    static void leave(KX_TextButton& b) { b.mouseExit(mouseEventFor(b, {-10, -10}, {})); }

    /** How much of a row near the button's top (above its glyph) differs from the artwork behind it. */
    int visiblePixels(KX_TextButton& b)
    {
        const auto image = snapshot(window, b.getBounds());
        const auto behind = resources::background();
        int count = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt(x, 3) != behind.getPixelAt(b.getX() + x, b.getY() + 3) ? 1 : 0;
        return count;
    }

    std::vector<std::unique_ptr<KX_TextButton>> buttons;
};

const juce::String kPrevious = juce::String::charToString(static_cast<juce::juce_wchar>(0xf0d9));

TEST_F(TextButtonTest, TheCapsuleShowsAsSoonAsTheMouseIsOver)
{
    auto& button = addButton(kPrevious, "Previous Preset", {371, 14, 54, 54});
    button.laf.setColour(juce::TextButton::buttonColourId, juce::Colour(0x00000000));
    saveScreenshot(snapshot(window, {351, 0, 94, 82}, 2.0f), "text_button_normal");
    EXPECT_EQ(visiblePixels(button), 0);

    hover(button);
    EXPECT_TRUE(button.isOver());
    EXPECT_GT(visiblePixels(button), 20);
    saveScreenshot(snapshot(window, {351, 0, 94, 82}, 2.0f), "text_button_hover");

    leave(button);
    EXPECT_EQ(visiblePixels(button), 0);
}

TEST_F(TextButtonTest, TheCapsuleKeepsItsInsetAndRoundEnds)
{
    // 100 by 30: W 99, H 29, inset t = 1.305, so the capsule spans x 1.15 .. 98.85 and y 1.15 .. 28.85.
    auto& button = addButton("A", "", {0, 0, 100, 30});
    button.laf.setColour(juce::TextButton::buttonColourId, juce::Colours::white);
    button.laf.font = juce::Font(1.0f);
    const auto image = button.createComponentSnapshot(button.getLocalBounds());
    const auto alphaAt = [&](int x, int y) { return image.getPixelAt(x, y).getAlpha(); };
    EXPECT_EQ(alphaAt(0, 15), 0);
    EXPECT_GT(alphaAt(2, 15), 200); // the round end reaches close to the left edge at mid-height
    EXPECT_EQ(alphaAt(1, 1), 0);    // but not into the corners
    EXPECT_GT(alphaAt(50, 2), 200); // the straight top edge
    EXPECT_EQ(alphaAt(50, 0), 0);
    EXPECT_GT(alphaAt(97, 15), 200);
    EXPECT_EQ(alphaAt(99, 15), 0);
    EXPECT_NEAR(alphaAt(30, 15), juce::roundToInt(255 * 0.9), 2); // enabled: 0.9 of the colour's alpha
}

TEST_F(TextButtonTest, TheHelpBubbleComesAfterTheDelayBelowTheButtonAndGoesOnLeaving)
{
    auto& button = addButton(kPrevious, "Previous Preset", {371, 14, 54, 54});
    hover(button);
    EXPECT_EQ(button.helpPopup, nullptr); // not at once
    EXPECT_TRUE(button.isHelpPending());
    ASSERT_TRUE(pumpUntil([&] { return button.helpPopup != nullptr; }));

    auto& bubble = *button.helpPopup;
    EXPECT_EQ(bubble.getParentComponent(), &window);
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_EQ(bubble.getText(), "Previous Preset");
    // Below only: the bubble keeps a 15-unit margin round its content and puts the tip of its (undrawn)
    // 10-unit arrow on the button's edge, so the box starts 10 units under the button, centred on it.
    EXPECT_EQ(bubble.getY() + HelpBubble::kHelpDistance, button.getBottom() + HelpBubble::kHelpArrowLength);
    EXPECT_NEAR(bubble.getBounds().getCentreX(), button.getBounds().getCentreX(), 1);
    saveScreenshot(snapshot(window, bubble.getBounds().getUnion(button.getBounds()).expanded(10), 2.0f),
                   "help_bubble");

    leave(button);
    EXPECT_EQ(button.helpPopup, nullptr);
    EXPECT_FALSE(button.isHelpPending());
}

TEST_F(TextButtonTest, BubbleSizeFollowsItsTextAndFont)
{
    struct Case
    {
        const char* text;
        bool compact;
        int height;
    };
    for (const auto& c : {Case{"Save Preset", false, 38}, Case{"Save Preset", true, 19},
                          Case{"Randomize", false, 38}, Case{"", false, 38}})
    {
        HelpBubbleComponent bubble(window, c.compact ? 12.0f : 24.0f, juce::BubbleComponent::below);
        bubble.setText(c.text);
        int w = 0, h = 0;
        bubble.getContentSize(w, h);
        EXPECT_EQ(w, bubble.getFont().getStringWidth(c.text) + 18) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
        EXPECT_EQ(bubble.getFont().getHeight(), c.compact ? 12.0f : 24.0f);
    }
}

TEST_F(TextButtonTest, WithoutTheBubbleTheHelpLabelStillShowsAndClears)
{
    auto& button = addButton(kPrevious, "Previous Preset", {371, 14, 54, 54});
    juce::Label label;
    button.helpLabel = &label;
    button.helpPopupEnabled = false;

    hover(button);
    EXPECT_EQ(label.getText(), "Previous Preset");
    EXPECT_FALSE(button.isHelpPending());
    pumpMessages(600); // longer than the delay: still no bubble
    EXPECT_EQ(button.helpPopup, nullptr);
    leave(button);
    EXPECT_EQ(label.getText(), "");
    button.helpLabel = nullptr;
}

TEST_F(TextButtonTest, DisabledButtonsDrawAtHalfStrength)
{
    auto& button = addButton("A", "", {0, 0, 100, 30});
    button.laf.setColour(juce::TextButton::buttonColourId, juce::Colours::white);
    button.laf.font = juce::Font(1.0f);
    button.setEnabled(false);
    const auto image = button.createComponentSnapshot(button.getLocalBounds());
    EXPECT_NEAR(image.getPixelAt(20, 15).getAlpha(), 128, 2);
}

TEST_F(TextButtonTest, AScreenReaderHearsTheHelpTextNotTheGlyph)
{
    auto& button = addButton(kPrevious, "Previous Preset", {371, 14, 54, 54});
    auto* handler = button.getAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ(handler->getTitle(), "Previous Preset");
    button.setTitle("Previous preset");
    EXPECT_EQ(handler->getTitle(), "Previous preset");

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    EXPECT_TRUE(handler->getActions().invoke(juce::AccessibilityActionType::press));
    ASSERT_TRUE(pumpUntil([&] { return clicks == 1; }));
}

} // namespace
} // namespace tessmark::test
