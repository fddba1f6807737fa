#include "editor/AboutBox.h"
#include "EditorFixture.h"
#include "SettingsWindowTestSupport.h"
#include "editor/EditorLayout.h"
#include "editor/KX_Kelvane_Window.h"

#include <gtest/gtest.h>

using namespace tessmark;
using namespace tessmark::test;

namespace
{
/** An editor on screen, so that clicks and keys land where a user's would. */
struct AboutFixture : EditorFixture
{
    AboutFixture()
    {
        auto& shown = EditorFixture::open();
        shown.addToDesktop(0);
        shown.setVisible(true);
    }

    KX_NewAboutComponent& about() { return window().getAboutBox(); }
    KX_AboutGUI& panel() { return about().getPanel(); }
    void show() { window().getLogoMenu().setSelectedId(editorlayout::kAbout, juce::sendNotificationSync); }
    juce::Label& label(const juce::String& name)
    {
        return *findChild<juce::Label>(about(), [&](juce::Label& l) { return l.getName() == name; });
    }
    juce::Array<juce::Label*> shownLabels()
    {
        juce::Array<juce::Label*> labels;
        for (auto* child : panel().getChildren())
            if (auto* l = dynamic_cast<juce::Label*>(child); l != nullptr && l->isVisible())
                labels.add(l);
        return labels;
    }
    juce::String allText()
    {
        juce::String text;
        for (auto* l : shownLabels())
            text << l->getText() << "\n";
        return text;
    }
};

/** The height the label's text takes when wrapped into its width, as the label draws it. */
float wrappedHeight(const juce::Label& label)
{
    juce::AttributedString text;
    text.append(label.getText(), label.getFont());
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(label.getWidth()));
    return layout.getHeight();
}
} // namespace

TEST(AboutBox, SaysWhatKelvaneIsAndCreditsWhatItShipsLegiblyAtTheSmallestSize)
{
    AboutFixture f;
    EXPECT_FALSE(f.about().isVisible());
    f.show();
    ASSERT_TRUE(f.about().isVisible());
    EXPECT_EQ(f.panel().getBounds(), juce::Rectangle<int>(1040, 800).withCentre({650, 448}));

    // The version as users read it, the build beside it in smaller type.
    auto& version = f.label("about_versionLabel");
    auto& build = f.label("about_buildLabel");
    EXPECT_EQ(version.getText(), "Version 1.5.1");
    EXPECT_TRUE(build.getText().contains("JUCE")) << build.getText();
    EXPECT_LT(build.getFont().getHeight(), version.getFont().getHeight());
    EXPECT_TRUE(f.label("about_contentBox").getText().contains("reverb"));

    // Credits with their licences for what the product ships and is built on.
    const auto text = f.allText();
    for (const auto* credit : {"JUCE", "VST3 SDK", "Inter", "DSEG14", "Font Awesome"})
        EXPECT_TRUE(text.contains(credit)) << credit;
    EXPECT_TRUE(text.contains("GPL-3.0"));
    EXPECT_TRUE(text.contains("SIL Open Font License 1.1"));
    EXPECT_TRUE(text.contains("GNU General Public License"));
    EXPECT_TRUE(text.contains("version 3 or later"));
    EXPECT_FALSE(text.contains("Framework version")) << "no bare build identifiers";

    // At 433 wide (a third of the drawn size) every text is at least 10 px high and fits its place, and
    // nothing lies over anything else.
    const float smallest = 433.0f / editorlayout::kBaseWidth;
    const auto labels = f.shownLabels();
    for (auto* l : labels)
    {
        SCOPED_TRACE(l->getText());
        EXPECT_GE(l->getFont().getHeight() * smallest, 10.0f);
        EXPECT_LE(wrappedHeight(*l), static_cast<float>(l->getHeight()) + 0.5f);
        EXPECT_TRUE(f.panel().getLocalBounds().reduced(20).contains(l->getBounds()));
        for (auto* other : labels)
            if (other != l)
            {
                EXPECT_FALSE(l->getBounds().intersects(other->getBounds())) << other->getText();
            }
        EXPECT_FALSE(l->getBounds().intersects(findButton(f.panel(), "x")->getBounds()));
    }
}

TEST(AboutBox, XEscapeAndAClickOutsideCloseItAndNothingBehindTakesTheClick)
{
    AboutFixture f;
    auto& window = f.window();
    auto& active = window.getSwitch(0);
    const auto activeBefore = f.value(kActive);
    f.show();

    // Clicks on the panel and its texts leave it open.
    click(f.panel(), juce::Point<int>(520, 380));
    click(f.label("about_versionLabel"));
    EXPECT_TRUE(f.about().isVisible());

    // The keyboard stays inside it: the focus is on "x" and Tab keeps it there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_EQ(focused, findButton(f.panel(), "x"));
    for (int tab = 0; tab < 3 && focused != nullptr; ++tab)
    {
        f.editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
        focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE(f.about().isParentOf(focused));
    }

    // A click on the dimming over the Active switch closes it and does not reach the switch.
    const juce::Point<int> outside(124, 760);
    ASSERT_TRUE(active.getBoundsInParent().contains(outside));
    ASSERT_FALSE(f.panel().getBoundsInParent().contains(outside));
    click(f.about(), outside);
    EXPECT_FALSE(f.about().isVisible());
    EXPECT_EQ(f.value(kActive), activeBefore) << "a click went through the about box";
    EXPECT_EQ(EditorFixture::modalComponent(), nullptr);

    f.show();
    f.editor->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(f.about().isVisible()) << "Escape closes it";

    f.show();
    click(*findButton(f.panel(), "x"));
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

TEST(AboutBox, ScreenshotsAtEachSize)
{
    AboutFixture f;
    f.show();
    for (const int width : {433, 650, 975})
    {
        const auto size = editorlayout::constrainToLimits({width, 0});
        f.editor->setSize(size.width, size.height);
        pump();
        EXPECT_TRUE(saveScreenshot(*f.editor, "about-box-" + juce::String(width), "dialogs"));
    }
}
