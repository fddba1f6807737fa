// The two look-and-feel classes: fonts and text placement by component name, the menu rows (highlight,
// dot, separator, font limit), the colour scheme in force while the editor shows, and how a menu looks
// with each of them.

#include "ControlsFixture.h"
#include "resources/Typefaces.h"
#include "ui/HelpBubble.h"
#include "ui/KX_ResizableCornerComponent.h"
#include "ui/LookAndFeelDrawing.h"

namespace tessmark::test
{
namespace
{
// The typeface a font is expected to have. Standard is compared by typeface name against the
// default sans-serif name; the other three are compared by pointer with the resource typefaces.
enum class Face
{
    standard,
    regular,
    bold,
    display,
};

// The height is compared with EXPECT_FLOAT_EQ, and SCOPED_TRACE labels any failure with what.
void expectFace(const juce::Font& font, Face face, float height, const juce::String& what)
{
    SCOPED_TRACE(what);
    EXPECT_FLOAT_EQ(font.getHeight(), height);
    switch (face)
    {
    case Face::standard:
        EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        break;
    case Face::regular:
        EXPECT_EQ(font.getTypefacePtr(), resources::regularTypeface());
        break;
    case Face::bold:
        EXPECT_EQ(font.getTypefacePtr(), resources::boldTypeface());
        break;
    case Face::display:
        EXPECT_EQ(font.getTypefacePtr(), resources::displayTypeface());
        break;
    }
}

// A component name paired with the face and height a look-and-feel should give a label or combo
// box of that name.
struct NamedCase
{
    const char* name;
    Face face;
    float height;
};

using LookAndFeelTest = ControlsFixture;

TEST_F(LookAndFeelTest, LabelFontsByName)
{
    // The empty name pins down the font an unnamed label gets; it matches "About" and "algoMenu"
    // at bold 24.
    const NamedCase pluginCases[] = {
        {"presetMenu", Face::regular, 28.0f},
        {"pluginVersion", Face::regular, 18.0f},
        {"circuitMenu", Face::bold, 20.0f},
        {"about_title", Face::bold, 24.0f},
        {"about_contentBox", Face::regular, 20.0f},
        {"about_versionLabel", Face::regular, 20.0f},
        {"about_footerLabel", Face::regular, 20.0f},
        {"About", Face::bold, 24.0f},
        {"algoMenu", Face::bold, 24.0f},
        {"", Face::bold, 24.0f},
    };
    for (const auto& c : pluginCases)
    {
        juce::Label label(c.name);
        expectFace(mainLookAndFeel.getLabelFont(label), c.face, c.height, juce::String("plugin ") + c.name);
    }

    // Names are case-sensitive: "algoLabel" gets the display face at 26 while "AlgoLabel" gets
    // bold at 22. Only display faces carry 0.1 extra kerning, as checked below.
    const NamedCase tarnwellCases[] = {
        {"algoMenu", Face::display, 26.0f},   {"algoLabel", Face::display, 26.0f},
        {"paramLabel", Face::display, 26.0f}, {"AlgoLabel", Face::bold, 22.0f},
        {"presetMenu", Face::bold, 22.0f},
    };
    for (const auto& c : tarnwellCases)
    {
        juce::Label label(c.name);
        const auto font = labelLookAndFeel.getLabelFont(label);
        expectFace(font, c.face, c.height, juce::String("tarnwell ") + c.name);
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), c.face == Face::display ? 0.1f : 0.0f) << c.name;
    }

    // fontScale multiplies the label height, so 0.5 takes algoLabel's 26 down to 13.
    labelLookAndFeel.fontScale = 0.5f;
    juce::Label algo("algoLabel");
    EXPECT_FLOAT_EQ(labelLookAndFeel.getLabelFont(algo).getHeight(), 13.0f);
}

TEST_F(LookAndFeelTest, ComboBoxFontsAndTextPlacementByName)
{
    const NamedCase pluginCases[] = {
        {"presetMenu", Face::regular, 24.0f},  {"logoMenu", Face::regular, 24.0f},
        {"sampleMenu", Face::standard, 28.0f}, {"algoMenu", Face::standard, 28.0f},
        {"other", Face::standard, 28.0f},
    };
    // In this look, algoMenu's height follows the box's height; the other names keep fixed sizes.
    const NamedCase tarnwellCases[] = {
        {"presetMenu", Face::regular, 16.0f},  {"logoMenu", Face::standard, 14.0f},
        {"sampleMenu", Face::standard, 12.0f}, {"algoMenu", Face::regular, 28.9f}, // 0.85 x 34
        {"other", Face::standard, 14.0f},
    };
    for (const auto& c : pluginCases)
    {
        juce::ComboBox box(c.name);
        box.setSize(200, 34);
        expectFace(mainLookAndFeel.getComboBoxFont(box), c.face, c.height, juce::String("plugin ") + c.name);
    }
    for (const auto& c : tarnwellCases)
    {
        juce::ComboBox box(c.name);
        box.setSize(200, 34);
        expectFace(labelLookAndFeel.getComboBoxFont(box), c.face, c.height,
                   juce::String("tarnwell ") + c.name);
    }
    // A 60-high box would give 0.85 x 60 = 51, so the result shows the cap taking over.
    juce::ComboBox tall("algoMenu");
    tall.setSize(200, 60);
    EXPECT_FLOAT_EQ(labelLookAndFeel.getComboBoxFont(tall).getHeight(), 32.0f); // at most 32

    struct Placement
    {
        juce::LookAndFeel* laf;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    // For a 206 by 58 box, the plug-in look's logoMenu label is 206 - 58 + 15 = 163 wide at (1, 1)
    // and 56 high. presetMenu, and logoMenu in the algorithm look, get 205 by 57 at (1, 0).
    for (const auto& c : {Placement{&mainLookAndFeel, "logoMenu", {1, 1, 206 - 58 + 15, 56}},
                          Placement{&mainLookAndFeel, "presetMenu", {1, 0, 205, 57}},
                          Placement{&labelLookAndFeel, "logoMenu", {1, 0, 205, 57}}})
    {
        // The text label a box makes for itself carries the box's name and sits where the table says.
        juce::ComboBox box(c.name);
        // The look-and-feel is set before setSize, so the resize lays out the box's own label with
        // that look.
        box.setLookAndFeel(c.laf);
        box.setSize(206, 58);
        auto* label =
            findComponent(box, [](juce::Component& child) { return dynamic_cast<juce::Label*>(&child); });
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getName(), c.name);
        EXPECT_EQ(label->getBounds(), c.bounds) << c.name;
        EXPECT_FLOAT_EQ(static_cast<juce::Label*>(label)->getFont().getHeight(),
                        c.laf->getComboBoxFont(box).getHeight());
        // Detaches the box from the fixture's look-and-feel before the box goes out of scope.
        box.setLookAndFeel(nullptr);
    }
}

TEST_F(LookAndFeelTest, ValuePopupsAndBubbles)
{
    juce::Slider slider;
    // The value pop-up font is bold 24 and is placed above the slider.
    expectFace(mainLookAndFeel.getSliderPopupFont(slider), Face::bold, 24.0f, "slider pop-up");
    EXPECT_EQ(mainLookAndFeel.getSliderPopupPlacement(slider), juce::BubbleComponent::above);
}

/** Draws one menu row into an image the size of the row. */
juce::Image drawRow(juce::LookAndFeel& laf, int width, int height, bool separator, bool highlighted,
                    bool ticked, const juce::String& text = {})
{
    // A cleared ARGB image leaves every undrawn pixel at zero alpha, which the row checks rely on.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    // The arguments are separator, active (always true here), highlighted, ticked, no submenu, the
    // text, an empty shortcut, no icon and no text colour.
    laf.drawPopupMenuItem(g, {0, 0, width, height}, separator, true, highlighted, ticked, false, text, {},
                          nullptr, nullptr);
    return image;
}

TEST_F(LookAndFeelTest, MenuRows)
{
    // A separator: a dark line, then a light one, one unit each, in the middle of the row.
    {
        const auto row = drawRow(mainLookAndFeel, 200, 20, true, false, false);
        // Exact ARGB values on rows 9 and 10 of a 20-high row, with rows 8 and 11 empty, pin the
        // two one-unit lines to the row's middle.
        EXPECT_EQ(row.getPixelAt(100, 9).getARGB(), 0x33000000u);
        EXPECT_EQ(row.getPixelAt(100, 10).getARGB(), 0x66ffffffu);
        EXPECT_EQ(row.getPixelAt(100, 8).getAlpha(), 0);
        EXPECT_EQ(row.getPixelAt(100, 11).getAlpha(), 0);
        EXPECT_EQ(row.getPixelAt(3, 9).getAlpha(), 0); // inset by 5
    }
    // A ticked row without an icon: a filled dot 10 across at the icon place, no tick mark.
    {
        const auto row = drawRow(mainLookAndFeel, 200, 40, false, false, true);
        // Icon area: left 45 of the 196 x 36 row inside the 2-unit inset, less 3: centre (24.5, 20).
        int dot = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                dot += row.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_NEAR(dot, 79, 10); // pi x 5 x 5
        // The centre is filled but the point seven units above it is empty, so the dot's radius is
        // under seven.
        EXPECT_GT(row.getPixelAt(25, 20).getAlpha(), 200);
        EXPECT_EQ(row.getPixelAt(25, 13).getAlpha(), 0);
    }
    // Highlight: an inset rounded box in the plug-in's look, the whole row in the algorithm section's.
    {
        const auto rounded = drawRow(mainLookAndFeel, 200, 40, false, true, false);
        const auto plain = drawRow(labelLookAndFeel, 200, 40, false, true, false);
        // The rounded highlight leaves x 4 and y 3 clear and is filled in the middle. The plain
        // highlight already covers (2, 2) and (100, 3), but not x 1.
        EXPECT_EQ(rounded.getPixelAt(4, 20).getAlpha(), 0);
        EXPECT_EQ(rounded.getPixelAt(100, 3).getAlpha(), 0);
        EXPECT_EQ(rounded.getPixelAt(100, 20).getARGB(), 0xffe1e1e3); // the window's final light colour
        EXPECT_EQ(plain.getPixelAt(2, 2).getARGB(), 0xffececec);
        EXPECT_EQ(plain.getPixelAt(100, 3).getARGB(), 0xffececec);
        EXPECT_EQ(plain.getPixelAt(1, 20).getAlpha(), 0);
    }
    // The menu font (40, 13 px at the smallest editor) is held to the row: a 40-unit row draws text no
    // taller than 40 / 1.3.
    {
        // Measures the height of the ink with alpha over 64 in columns from 50 on, past the icon
        // area. For a blank image, top stays at the height and bottom at -1.
        const auto inked = [](const juce::Image& row)
        {
            int top = row.getHeight(), bottom = -1;
            for (int y = 0; y < row.getHeight(); ++y)
                for (int x = 50; x < row.getWidth(); ++x)
                    if (row.getPixelAt(x, y).getAlpha() > 64)
                    {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            return bottom - top + 1;
        };
        const auto small = inked(drawRow(mainLookAndFeel, 400, 40, false, false, false, "Hg"));
        const auto large = inked(drawRow(mainLookAndFeel, 400, 80, false, false, false, "Hg"));
        EXPECT_LT(small, large);
        // A 40-row limits the text to 40 / 1.3 = 30.8. A height-80 row allows 61.5, above the menu
        // font's own height, so the font keeps its full size. The ratio therefore comes to about
        // 30.8 / kMenuFontHeight.
        EXPECT_NEAR(static_cast<float>(small) / static_cast<float>(large),
                    (40.0f / 1.3f) / lookandfeel::kMenuFontHeight, 0.08f);
    }
}

TEST_F(LookAndFeelTest, TheColoursInForceWhileTheEditorShows)
{
    struct Case
    {
        juce::LookAndFeel* laf;
        int colourId;
        juce::uint32 argb;
        const char* what;
    };
    // Exact ARGB values, so any alpha or channel change to the scheme fails the named row.
    const Case cases[] = {
        {&mainLookAndFeel, juce::PopupMenu::backgroundColourId, 0xd91b1b1b, "menu background"},
        {&mainLookAndFeel, juce::PopupMenu::textColourId, 0xffe1e1e3, "menu text"},
        {&mainLookAndFeel, juce::PopupMenu::headerTextColourId, 0xffe1e1e3, "menu header"},
        {&mainLookAndFeel, juce::PopupMenu::highlightedBackgroundColourId, 0xffe1e1e3, "menu highlight"},
        {&mainLookAndFeel, juce::PopupMenu::highlightedTextColourId, 0xd91b1b1b, "highlighted text"},
        {&mainLookAndFeel, juce::BubbleComponent::outlineColourId, 0xd9e1e1e3, "bubble outline"},
        {&mainLookAndFeel, juce::Slider::textBoxBackgroundColourId, 0xd91b1b1b, "value field"},
        {&mainLookAndFeel, juce::TextEditor::textColourId, 0xd9e1e1e3, "value field text"},
        {&mainLookAndFeel, juce::TextEditor::highlightColourId, 0xffdedddd, "own selection colour"},
        {&mainLookAndFeel, juce::CaretComponent::caretColourId, 0xffdedddd, "own caret colour"},
        {&labelLookAndFeel, juce::PopupMenu::backgroundColourId, 0xf2313030, "algorithm menu background"},
        {&labelLookAndFeel, juce::PopupMenu::textColourId, 0xffececec, "algorithm menu text"},
        {&labelLookAndFeel, juce::BubbleComponent::outlineColourId, 0xf2ececec, "algorithm bubble outline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.laf->findColour(c.colourId).getARGB(), c.argb) << c.what;

    // The algorithm section keeps the rows the scheme leaves out.
    TarnwellLookAndFeel fresh;
    EXPECT_EQ(labelLookAndFeel.findColour(juce::PopupMenu::headerTextColourId),
              fresh.findColour(juce::PopupMenu::headerTextColourId));
    EXPECT_EQ(labelLookAndFeel.findColour(juce::TextEditor::textColourId),
              fresh.findColour(juce::TextEditor::textColourId));
}

TEST_F(LookAndFeelTest, TheResizeCornerDrawsItsLinesInBothColours)
{
    juce::Component editor;
    editor.setSize(650, 448);
    juce::ComponentBoundsConstrainer constrainer;
    KX_ResizableCornerComponent corner(&editor, &constrainer);
    corner.setLookAndFeel(&mainLookAndFeel);
    corner.setBounds(0, 0, 20, 20);
    // A snapshot at scale 4 gives an 80 by 80 image; more than 100 opaque light and 100 opaque
    // dark pixels show both line colours were drawn.
    const auto image = corner.createComponentSnapshot(corner.getLocalBounds(), true, 4.0f);
    int light = 0, dark = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            light += c.getAlpha() > 200 && c.getBrightness() > 0.8f ? 1 : 0;
            dark += c.getAlpha() > 200 && c.getBrightness() < 0.3f ? 1 : 0;
        }
    EXPECT_GT(light, 100);
    EXPECT_GT(dark, 100);
    EXPECT_EQ(image.getPixelAt(4, 4).getAlpha(), 0); // the top-left stays clear
    saveScreenshot(image, "resize_corner");

    // The corner is fully opaque while hovered and fully transparent once the mouse leaves.
    corner.mouseEnter(mouseEventFor(corner, {10, 10}, {}));
    EXPECT_EQ(corner.getAlpha(), 1.0f);
    corner.mouseExit(mouseEventFor(corner, {-10, -10}, {}));
    EXPECT_EQ(corner.getAlpha(), 0.0f);
    // After the editor is enlarged, a double-click puts it back to resetSize, here 650 by 448.
    editor.setSize(900, 620);
    corner.resetSize = {650, 448};
    corner.mouseDoubleClick(mouseEventFor(corner, {10, 10}, leftButton, 2));
    EXPECT_EQ(editor.getWidth(), 650);
    EXPECT_EQ(editor.getHeight(), 448);
    corner.setLookAndFeel(nullptr);
}

TEST_F(LookAndFeelTest, MenusWithEachLookOpenInsideTheWindow)
{
    struct Case
    {
        juce::LookAndFeel* laf;
        const char* name;
    };
    for (const auto& c :
         {Case{&mainLookAndFeel, "menu_plugin_look"}, Case{&labelLookAndFeel, "menu_algorithm_look"}})
    {
        // The target is given the same look as the menu, so both parts of the screenshot share one
        // scheme.
        juce::ComboBox target("algoMenu");
        target.setLookAndFeel(c.laf);
        window.addAndMakeVisible(target);
        target.setBounds(258, 248, 200, 34);

        juce::PopupMenu menu;
        menu.setLookAndFeel(c.laf);
        menu.addSectionHeader("Parameter: Mix");
        menu.addSeparator();
        menu.addItem(1, "Lock parameter", true, true);
        menu.addItem(2, "Unlock All");
        menu.addItem(3, "Disabled row", false, false);
        juce::PopupMenu sub;
        sub.addItem(10, "Hall");
        menu.addSubMenu("More", sub);
        // Rows are 40 high, the height the menu-row tests above assume.
        menu.showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(&target).withStandardItemHeight(40));
        // showMenuAsync opens the menu later, so the loop waits until a menu appears in the
        // window.
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) != nullptr; }));
        auto* open = openMenu(window);
        EXPECT_EQ(open->getParentComponent(), &window);
        // The menu may close while the loop runs (JUCE dismisses it when focus leaves its windows), so
        // only its area is kept across the pump, never the menu itself.
        const auto menuArea = open->getBoundsInParent();
        // If no row named "Unlock All" is found, the screenshot is simply taken without a
        // highlighted row.
        if (auto* row = menuItem(*open, "Unlock All"))
            row->getActions().invoke(juce::AccessibilityActionType::focus); // highlighted, as under the mouse
        pumpMessages(50);
        saveScreenshot(snapshot(window, menuArea.expanded(16).getUnion(target.getBounds())), c.name);

        // Waiting for the menu to close keeps this pass's menu from being found by the next look's
        // openMenu check.
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(pumpUntil([&] { return openMenu(window) == nullptr; }));
        target.setLookAndFeel(nullptr);
    }
}

} // namespace
} // namespace tessmark::test
