/*
 * Defines the plugin editor's look and feel. The constructor loads a fixed colour table, and most
 * drawing and sizing overrides forward to the shared lookandfeel helpers. Fonts for combo boxes
 * and labels are looked up by component name in small tables whose last row catches every other
 * name. This class itself sets the rounded menu highlight, the text-field box, the slider pop-up
 * placed above, and the invisible resize frame.
 */
#include "ui/PluginLookAndFeel.h"

#include "ui/LookAndFeelDrawing.h"

namespace tessmark
{
namespace
{
using lookandfeel::Face;

struct ColourRow
{
    int colourId;
    juce::uint32 argb;
};

// Highlighted text and the menu background share one translucent dark colour, so a highlighted
// row's text takes the menu's background colour over the light highlight.
const ColourRow kPluginColours[] = {
    {juce::PopupMenu::highlightedBackgroundColourId, 0xffe8e0cb},
    {juce::PopupMenu::highlightedTextColourId, 0xe62b302c},
    {juce::PopupMenu::backgroundColourId, 0xe62b302c},
    {juce::PopupMenu::textColourId, 0xffe8e0cb},
    {juce::BubbleComponent::backgroundColourId, 0xd525251d},
    {juce::BubbleComponent::outlineColourId, 0xd5eeece7},
    {juce::TooltipWindow::textColourId, 0xd5eeece7},
    {juce::TextEditor::highlightColourId, 0xffdedddd},
    {juce::TextEditor::outlineColourId, 0xff313030},
    {juce::CaretComponent::caretColourId, 0xffdedddd},
};

struct NamedFont
{
    const char* name; // nullptr: any other name
    Face face;
    float height;
};

// The first matching row wins. The nullptr row has to stay last, since no row after it could ever
// be reached.
const NamedFont kComboBoxFonts[] = {
    {"presetMenu", Face::regular, 24.0f},  {"logoMenu", Face::regular, 24.0f},
    {"sampleMenu", Face::standard, 28.0f}, {"algoMenu", Face::standard, 28.0f},
    {nullptr, Face::standard, 28.0f},
};

const NamedFont kLabelFonts[] = {
    {"presetMenu", Face::regular, 28.0f},        {"pluginVersion", Face::regular, 18.0f},
    {"circuitMenu", Face::bold, 20.0f},          {"about_title", Face::bold, 24.0f},
    {"about_contentBox", Face::regular, 20.0f},  {"about_versionLabel", Face::regular, 20.0f},
    {"about_footerLabel", Face::regular, 20.0f}, {nullptr, Face::bold, 24.0f},
};

constexpr float kSliderPopupFontHeight = 24.0f;
constexpr int kSliderPopupAbove = juce::BubbleComponent::above;
constexpr float kTextFieldCornerSize = 6.0f;
constexpr float kTextFieldOutline = 2.0f;
constexpr int kLogoMenuTextExtra = 15; // the logo menu's text runs past the box's square end

// A linear search by exact name. It returns a default font only if a table has no nullptr row.
template <size_t N> juce::Font fontByName(const NamedFont (&table)[N], const juce::String& name)
{
    for (const auto& row : table)
        if (row.name == nullptr || name == row.name)
            return lookandfeel::fontFor(row.face, row.height);
    return {};
}
} // namespace

pluginLookAndFeel::pluginLookAndFeel()
{
    for (const auto& row : kPluginColours)
        setColour(row.colourId, juce::Colour(row.argb));
}

void pluginLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                 juce::TextEditor& editor)
{
    // Inset by one unit so the 2-unit stroke, centred on the box edge, stays inside the component.
    const juce::Rectangle<float> box(1.0f, 1.0f, static_cast<float>(width - 2),
                                     static_cast<float>(height - 2));
    // The colours are looked up through the editor under the Slider text-box ids, so the field
    // matches a slider's value box.
    g.setColour(editor.findColour(juce::Slider::textBoxBackgroundColourId));
    g.fillRoundedRectangle(box, kTextFieldCornerSize);
    g.setColour(editor.findColour(juce::Slider::textBoxOutlineColourId));
    juce::Path outline;
    outline.addRoundedRectangle(box, kTextFieldCornerSize);
    g.strokePath(outline, juce::PathStrokeType(kTextFieldOutline, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

// Left empty because fillTextEditorBackground already strokes the outline.
void pluginLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

void pluginLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble,
                                   const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    // The tip position is ignored, so bubbles are drawn without a pointer.
    lookandfeel::drawBubbleBox(g, bubble, body);
}

void pluginLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    lookandfeel::drawMenuBackground(*this, g, width, height);
}

void pluginLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    // A rounded inset highlight and an arrow strip 1.5 arrow heights wide.
    lookandfeel::drawMenuItem(*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                              text, shortcutKeyText, icon, textColour,
                              {lookandfeel::MenuHighlight::rounded, 1.5f});
}

juce::Font pluginLookAndFeel::getPopupMenuFont()
{
    return lookandfeel::fontFor(Face::regular, lookandfeel::kMenuFontHeight);
}

void pluginLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    lookandfeel::drawMenuSectionHeader(*this, g, area, sectionName);
}

void pluginLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth,
                                                  int& idealHeight)
{
    lookandfeel::idealMenuItemSize(*this, text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::PopupMenu::Options pluginLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label&)
{
    return lookandfeel::comboBoxMenuOptions(box);
}

juce::Component* pluginLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    return lookandfeel::parentForMenu(options);
}

void pluginLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    lookandfeel::drawFlatComboBox(g, width, height, box);
}

juce::Font pluginLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return fontByName(kComboBoxFonts, box.getName());
}

juce::Label* pluginLookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    return lookandfeel::createNamedComboLabel(box);
}

void pluginLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    const int w = box.getWidth();
    const int h = box.getHeight();
    // For names that contain logoMenu, the label stops 15 units into the square end of width h: w
    // = 200 and h = 40 give a 175-wide label. Other boxes get the whole box less one unit at the
    // right and bottom.
    if (box.getName().contains("logoMenu"))
        label.setBounds(1, 1, w - h + kLogoMenuTextExtra, h - 2);
    else
        label.setBounds(1, 0, w - 1, h - 1);
    // The font comes from the exact-name table, unlike the substring test above.
    label.setFont(getComboBoxFont(box));
}

juce::Font pluginLookAndFeel::getLabelFont(juce::Label& label)
{
    return fontByName(kLabelFonts, label.getName());
}

juce::Font pluginLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    // Every slider pop-up gets the bold face at 24, whatever the slider.
    return lookandfeel::fontFor(Face::bold, kSliderPopupFontHeight);
}

int pluginLookAndFeel::getSliderPopupPlacement(juce::Slider&)
{
    return kSliderPopupAbove;
}

void pluginLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    // Draws pairs of lines in lightColour and darkColour.
    lookandfeel::drawCornerLines(g, w, h, lightColour, darkColour);
}

void pluginLookAndFeel::drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
    // The editor's frame stays invisible: only the corner shows, and only under the mouse.
}

} // namespace tessmark
