#include "editor/AboutBox.h"
#include "EditorFixture.h"
#include "SettingsWindowTestSupport.h"
#include "editor/EditorLayout.h"
#include "editor/KX_Kelvane_Window.h"
#include "resources/Artwork.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
/** An editor on screen, so that clicks land where a user's would. */
struct AboutFixture : EditorFixture
{
    AboutFixture()
    {
        auto& shown = EditorFixture::open();
        shown.addToDesktop(0);
        shown.setVisible(true);
    }

    KX_NewAboutComponent& about() { return window().getAboutBox(); }
    void show() { window().getLogoMenu().setSelectedId(editorlayout::kAbout, juce::sendNotificationSync); }
    juce::Label& label(const juce::String& name)
    {
        return *findChild<juce::Label>(about(), [&](juce::Label& l) { return l.getName() == name; });
    }
};
} // namespace

TEST(AboutBox, ShowsThePanelCentredWithTheVersionAndOnlyTheXClosesIt)
{
    AboutFixture f;
    EXPECT_FALSE(f.about().isVisible());
    f.show();

    auto& panel = f.about().getPanel();
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(365, 108, 570, 680));
    EXPECT_EQ(f.label("about_title").getY(), 100);
    EXPECT_EQ(f.label("about_versionLabel").getY(), 136);
    EXPECT_EQ(f.label("about_title").getText(), "Kelvane");
    EXPECT_TRUE(f.label("about_versionLabel").getText().startsWith("v1.5.1 ("));
    EXPECT_TRUE(f.label("about_contentBox").getText().startsWith("Multiple algorithms reverb.\r\n\r\n"));

    // The logo at its natural size, its top at 20 and its left edge at 203 (285 - 82): the panel shows
    // exactly the logo laid over the panel's colour there.
    const auto logo = resources::aboutLogo();
    ASSERT_EQ(logo.getBounds(), juce::Rectangle<int>(0, 0, 165, 32));
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    int worst = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            auto expected = juce::Colour(0xff393a3c);
            expected = expected.overlaidWith(logo.getPixelAt(x, y));
            const auto seen = image.getPixelAt(203 + x, 20 + y);
            worst = std::max({worst, std::abs(seen.getRed() - expected.getRed()),
                              std::abs(seen.getGreen() - expected.getGreen()),
                              std::abs(seen.getBlue() - expected.getBlue())});
        }
    EXPECT_LE(worst, 3);

    // Clicks on the dimming (over the logo menu, the preset selector, the Active switch), on the panel
    // and on its texts leave it open and reach nothing behind.
    auto& window = f.window();
    auto& active = window.getSwitch(0);
    const auto activeBefore = f.value(kActive);
    for (juce::Component* target :
         {static_cast<juce::Component*>(&window.getLogoMenu()),
          static_cast<juce::Component*>(&window.getPresetMenu()), static_cast<juce::Component*>(&active)})
    {
        click(*target);
        EXPECT_TRUE(f.about().isVisible());
    }
    click(panel, juce::Point<int>(285, 400));
    click(f.label("about_versionLabel"));
    EXPECT_TRUE(f.about().isVisible());
    EXPECT_EQ(f.value(kActive), activeBefore) << "a click went through the about box";

    // Nor does the keyboard reach behind it: the focus is on "x" and Tab keeps it inside the panel.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ(focused, findButton(panel, "x"));
    for (int tab = 0; tab < 3 && focused != nullptr; ++tab)
    {
        f.editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
        focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE(f.about().isParentOf(focused));
    }
    EXPECT_EQ(EditorFixture::modalComponent(), nullptr) << "a click opened a menu behind the about box";

    click(*findButton(panel, "x"));
    EXPECT_FALSE(f.about().isVisible());
    click(active);
    EXPECT_NE(f.value(kActive), activeBefore) << "the window takes clicks again";
}

TEST(AboutBox, TheLogoMenuOffersItAgainAfterItWasClosed)
{
    AboutFixture f;
    auto& menu = f.window().getLogoMenu();
    for (int twice = 0; twice < 2; ++twice)
    {
        EXPECT_TRUE(isMenuEntryEnabled(menu, editorlayout::kAbout));
        f.show();
        EXPECT_TRUE(f.about().isVisible());
        EXPECT_EQ(menu.getSelectedId(), 0);
        click(*findButton(f.about().getPanel(), "x"));
        EXPECT_FALSE(f.about().isVisible());
    }
}

TEST(AboutBox, Screenshot)
{
    AboutFixture f;
    f.show();
    EXPECT_TRUE(saveScreenshot(f.window(), "about-box"));
}
