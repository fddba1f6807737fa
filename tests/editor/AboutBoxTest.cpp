#include "editor/AboutBox.h"
#include "SettingsWindowTestSupport.h"
#include "resources/Artwork.h"
#include "ui/PluginLookAndFeel.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
/** The about box over a window of the editor's base size, with a switch under it that a click through
    the dimming would flip. */
struct AboutFixture
{
    pluginLookAndFeel lookAndFeel;
    juce::Component window;
    juce::ToggleButton behind{"behind"};
    KX_NewAboutComponent about;

    AboutFixture()
    {
        window.setLookAndFeel(&lookAndFeel);
        window.setBounds(0, 0, 1300, 896);
        behind.setBounds(window.getLocalBounds());
        window.addAndMakeVisible(behind);
        window.addChildComponent(about);
        about.setBounds(window.getLocalBounds());
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~AboutFixture() { window.setLookAndFeel(nullptr); }

    void show() { about.setVisible(true); }
    juce::Label& label(const juce::String& name)
    {
        return *findChild<juce::Label>(about, [&](juce::Label& l) { return l.getName() == name; });
    }
};
} // namespace

TEST(AboutBox, ShowsThePanelCentredWithTheVersionAndOnlyTheXClosesIt)
{
    AboutFixture f;
    EXPECT_FALSE(f.about.isVisible());
    f.show();

    auto& panel = f.about.getPanel();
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

    // Clicks on the dimming, on the panel and on its texts leave it open and reach nothing behind.
    for (const auto at : {juce::Point<int>(20, 20), juce::Point<int>(1280, 880), juce::Point<int>(650, 60)})
    {
        click(f.window, at);
        EXPECT_TRUE(f.about.isVisible());
    }
    click(panel, juce::Point<int>(285, 400));
    click(f.label("about_versionLabel"));
    EXPECT_TRUE(f.about.isVisible());
    EXPECT_FALSE(f.behind.getToggleState()) << "a click went through the about box";

    click(*findButton(panel, "x"));
    EXPECT_FALSE(f.about.isVisible());
    click(f.window, juce::Point<int>(20, 20));
    EXPECT_TRUE(f.behind.getToggleState()) << "the window takes clicks again";
}

TEST(AboutBox, Screenshot)
{
    AboutFixture f;
    f.show();
    EXPECT_TRUE(saveScreenshot(f.window, "about-box"));
}
