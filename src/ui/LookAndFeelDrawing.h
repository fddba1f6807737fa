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
