#pragma once

#include "ui/HelpBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessmark
{

/** A combo box with the editor's hover help bubble (off unless helpPopupEnabled is set). */
class KX_ComboBox : public juce::ComboBox, public HelpBubble
{
public:
    explicit KX_ComboBox(const juce::String& boxName = {});

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    /** Whether the arrow keys may change the selection. A menu whose entries are actions (the logo
        menu) only opens from the keyboard. */
    bool arrowKeysSelect = true;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};

} // namespace tessmark
