/*
 * Defines the look and feel of the algorithm section. The constructor loads an opaque colour
 * table. Menus and combo boxes forward to the shared lookandfeel helpers with a plain full-row
 * highlight and the bold menu face. Fonts are chosen by component name, and two cases scale with
 * the member fontScale: the algorithm menu's box-sized font and the display-face labels.
 */
#include "ui/TarnwellLookAndFeel.h"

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

// The same menu colours as the plugin's table, but fully opaque.
const ColourRow kTarnwellColours[] = {
    {juce::PopupMenu::highlightedBackgroundColourId, 0xffe8e0cb},
    {juce::PopupMenu::highlightedTextColourId, 0xff2b302c},
    {juce::PopupMenu::backgroundColourId, 0xff2b302c},
    {juce::PopupMenu::textColourId, 0xffe8e0cb},
    {juce::TextEditor::highlightColourId, 0xffdedddd},
    {juce::TextEditor::outlineColourId, 0xff313030},
};

struct NamedFont
{
    const char* name; // nullptr: any other name
    Face face;
    float height; // 0: sized by the box (algorithm menu)
};

// The first match wins. The zero height of algoMenu sends it to the box-sized branch in
// getComboBoxFont, and the nullptr row has to stay last.
const NamedFont kComboBoxFonts[] = {
    {"presetMenu", Face::regular, 16.0f},  {"logoMenu", Face::standard, 14.0f},
    {"sampleMenu", Face::standard, 12.0f}, {"algoMenu", Face::regular, 0.0f},
    {nullptr, Face::standard, 14.0f},
};

// The algorithm section's three names get the display face; everything else the bold face.
const char* const kDisplayLabels[] = {"algoMenu", "algoLabel", "paramLabel"};
constexpr float kDisplayLabelHeight = 26.0f;
constexpr float kDisplayKerning = 0.1f;
constexpr float kOtherLabelHeight = 22.0f;
// The algorithm menu's font is 85% of the box height, capped at 32 before fontScale is applied.
constexpr float kAlgoMenuHeightToBox = 0.85f;
constexpr float kAlgoMenuMaxHeight = 32.0f;
} // namespace

TarnwellLookAndFeel::TarnwellLookAndFeel()
{
    for (const auto& row : kTarnwellColours)
        setColour(row.colourId, juce::Colour(row.argb));
}

void TarnwellLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    lookandfeel::drawMenuBackground(*this, g, width, height);
}

void TarnwellLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted,
                                            bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    // A plain full-row highlight and an arrow strip one arrow height wide.
    lookandfeel::drawMenuItem(*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                              text, shortcutKeyText, icon, textColour,
                              {lookandfeel::MenuHighlight::plain, 1.0f});
}

juce::Font TarnwellLookAndFeel::getPopupMenuFont()
{
    // The bold face, where the plugin's menus use the regular face; section headers are bold in
    // both.
    return lookandfeel::fontFor(Face::bold, lookandfeel::kMenuFontHeight);
}

void TarnwellLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    lookandfeel::drawMenuSectionHeader(*this, g, area, sectionName);
}

void TarnwellLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight)
{
    lookandfeel::idealMenuItemSize(*this, text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

juce::PopupMenu::Options TarnwellLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                             juce::Label&)
{
    return lookandfeel::comboBoxMenuOptions(box);
}

juce::Component*
TarnwellLookAndFeel::getParentComponentForMenuOptions(const juce::PopupMenu::Options& options)
{
    return lookandfeel::parentForMenu(options);
}

void TarnwellLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    lookandfeel::drawFlatComboBox(g, width, height, box);
}

juce::Font TarnwellLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    for (const auto& row : kComboBoxFonts)
    {
        // Named rows that don't match are skipped; a nullptr row matches any name.
        if (row.name != nullptr && box.getName() != row.name)
            continue;
        if (row.height > 0.0f)
            return lookandfeel::fontFor(row.face, row.height);
        // A 30-unit box gives 25.5, and a 50-unit box gives 42.5, capped to 32; either is then
        // multiplied by fontScale.
        const auto height =
            juce::jmin(kAlgoMenuHeightToBox * static_cast<float>(box.getHeight()), kAlgoMenuMaxHeight);
        return lookandfeel::fontFor(row.face, height * fontScale);
    }
    // Reached only if the table has no nullptr row.
    return {};
}

juce::Label* TarnwellLookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    return lookandfeel::createNamedComboLabel(box);
}

void TarnwellLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // All boxes share one layout, the logo menu included.
    label.setBounds(1, 0, box.getWidth() - 1, box.getHeight() - 1);
    label.setFont(getComboBoxFont(box));
}

juce::Font TarnwellLookAndFeel::getLabelFont(juce::Label& label)
{
    // An exact-name match against the three display names. A match returns the display face at 26
    // × fontScale with 0.1 extra kerning.
    for (const auto* name : kDisplayLabels)
    {
        if (label.getName() == name)
        {
            auto font = lookandfeel::fontFor(Face::display, kDisplayLabelHeight * fontScale);
            font.setExtraKerningFactor(kDisplayKerning);
            return font;
        }
    }
    // Every other label gets bold 22, not scaled by fontScale.
    return lookandfeel::fontFor(Face::bold, kOtherLabelHeight);
}

void TarnwellLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    // Draws pairs of lines in lightColour and darkColour.
    lookandfeel::drawCornerLines(g, w, h, lightColour, darkColour);
}

} // namespace tessmark
