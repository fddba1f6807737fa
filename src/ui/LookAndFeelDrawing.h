#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drawing that the editor's look-and-feel classes share. Each function draws with the colours of
    the look and feel (or component) it is given, so the classes differ only in what they pass. */
namespace tessmark::lookandfeel
{

enum class MenuHighlight
{
    rounded, // an inset rounded box
    plain,   // the whole row
};

struct MenuRowStyle
{
    MenuHighlight highlight = MenuHighlight::rounded;
    float subMenuArrowWidthFactor = 1.5f; // strip kept for the sub-menu arrow, in arrow heights
};

void drawMenuItem(juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                  const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon,
                  const juce::Colour* textColour, MenuRowStyle style);

void drawMenuBackground(juce::LookAndFeel& laf, juce::Graphics& g, int width, int height);

/** A section header ("Parameter: Mix"): small tracked capitals, dimmed, so it reads as a caption and not
    as an entry. */
void drawMenuSectionHeader(juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
                           const juce::String& text);

/** Menu rows tall enough to read at the smallest editor: the menus open inside the editor and shrink
    with it to a third, so a row is never below kMenuRowHeight units, whatever the caller asked for. */
void idealMenuItemSize(juce::LookAndFeel& laf, const juce::String& text, bool isSeparator,
                       int standardMenuItemHeight, int& idealWidth, int& idealHeight);

/** A combo box's menu with the rows above, scrolled to and starting at the current entry. */
juce::PopupMenu::Options comboBoxMenuOptions(juce::ComboBox& box);

constexpr float kMenuFontHeight = 40.0f; // 13.3 px at the smallest editor
constexpr int kMenuRowHeight = 52; // the font in full: 52 / 1.3 = 40
constexpr int kMenuSeparatorHeight = 14;
/** The panel's accent, which marks what is on or chosen (the current algorithm in its menu). */
constexpr juce::uint32 kAccent = 0xfff0a830;

/** Menus attached to a control open as children of the control's parent, so they stay inside the
    editor and scale with it. */
juce::Component* parentForMenu(const juce::PopupMenu::Options& options);

void drawFlatComboBox(juce::Graphics& g, int width, int height, juce::ComboBox& box);

/** The combo box's text label carries the box's name, which the label fonts are chosen by. */
juce::Label* createNamedComboLabel(juce::ComboBox& box);

void drawCornerLines(juce::Graphics& g, int width, int height, juce::Colour light, juce::Colour dark);

/** A rounded box with a 2-unit outline, without the arrow. */
void drawBubbleBox(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Rectangle<float>& body);

/** The faces the look-and-feel tables name: the system's default font or one of the embedded faces. */
enum class Face
{
    standard,
    regular,
    bold,
    display,
};

juce::Font fontFor(Face face, float height);

} // namespace tessmark::lookandfeel
