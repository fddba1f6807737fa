/*
 * Declares a JUCE LookAndFeel_V3 subclass that replaces the drawing and sizing hooks for popup
 * menus, combo boxes, labels and the corner resizer. JUCE calls these overrides whenever a
 * component that uses this look and feel paints or lays itself out, so JUCE sets the order of the
 * calls, not this class. The overrides share the public font scale and the two fixed colours
 * declared below, and the class cannot be copied.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** The look and feel of the algorithm section ("algoLabel", "algoMenu", "paramLabel"): the LED display
    face for those three names, and plain full-row highlights in its menu. */
class TarnwellLookAndFeel : public juce::LookAndFeel_V3
{
public:
    TarnwellLookAndFeel();

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    // JUCE asks this override and the next one when a combo box opens its list: one supplies the
    // menu's options, the other the component the menu is placed in.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Public and non-const, unlike the two colours, so an owner can change it after construction;
    // 1.0 is its starting value.
    float fontScale = 1.0f;
    const juce::Colour darkColour{0xff2b302c};
    const juce::Colour lightColour{0xffe8e0cb};

private:
    // The JUCE macro deletes the copy constructor and copy assignment, and in debug builds adds a
    // leak detector that reports instances never destroyed.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarnwellLookAndFeel)
};

} // namespace tessmark
