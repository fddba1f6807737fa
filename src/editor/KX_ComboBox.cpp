#include "editor/KX_ComboBox.h"

#include "editor/NamedComboBoxAccessibility.h"

namespace tessmark
{

KX_ComboBox::KX_ComboBox(const juce::String& boxName)
    : juce::ComboBox(boxName), HelpBubble(*this, juce::BubbleComponent::below)
{
}

void KX_ComboBox::mouseEnter(const juce::MouseEvent& event)
{
    mouseEnteredForHelp();
    juce::ComboBox::mouseEnter(event);
}

void KX_ComboBox::mouseExit(const juce::MouseEvent& event)
{
    mouseExitedForHelp();
    juce::ComboBox::mouseExit(event);
}

void KX_ComboBox::mouseDown(const juce::MouseEvent& event)
{
    mouseExitedForHelp();
    juce::ComboBox::mouseDown(event);
}

bool KX_ComboBox::keyPressed(const juce::KeyPress& key)
{
    // Keyboard users open the menu with Return or space and, where that is safe, step through it with
    // the arrow keys.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showPopup();
        return true;
    }
    return arrowKeysSelect && juce::ComboBox::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler> KX_ComboBox::createAccessibilityHandler()
{
    return createNamedComboBoxHandler(*this);
}

} // namespace tessmark
