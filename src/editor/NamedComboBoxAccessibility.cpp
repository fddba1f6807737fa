/*
 * Gives combo boxes an accessibility handler that names them by their title and reports their
 * shown text as a read-only value, so a box showing nothing still has a name.
 */
#include "editor/NamedComboBoxAccessibility.h"

namespace tessmark
{
namespace
{
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue(juce::ComboBox& comboBox) : box(comboBox) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override
    {
        const auto text = box.getText();
        // An empty box reports its nothing-selected text instead of an empty value.
        return text.isNotEmpty() ? text : box.getTextWhenNothingSelected();
    }
    // Read-only, so a value written by a screen reader is ignored.
    void setValueAsString(const juce::String&) override {}

private:
    juce::ComboBox& box;
};

class NamedComboBoxHandler : public juce::AccessibilityHandler
{
public:
    explicit NamedComboBoxHandler(juce::ComboBox& comboBox)
        : juce::AccessibilityHandler(comboBox, juce::AccessibilityRole::comboBox, actionsFor(comboBox),
                                     {std::make_unique<TextValue>(comboBox)}),
          box(comboBox)
    {
    }

    juce::String getTitle() const override { return box.getTitle(); }
    juce::String getHelp() const override { return box.getTooltip(); }

private:
    static juce::AccessibilityActions actionsFor(juce::ComboBox& comboBox)
    {
        // Both actions call the virtual showPopup, so a subclass such as the preset menu rebuilds
        // its list before showing it.
        auto open = [&comboBox] { comboBox.showPopup(); };
        return juce::AccessibilityActions()
            .addAction(juce::AccessibilityActionType::press, open)
            .addAction(juce::AccessibilityActionType::showMenu, open);
    }

    juce::ComboBox& box;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> createNamedComboBoxHandler(juce::ComboBox& box)
{
    return std::make_unique<NamedComboBoxHandler>(box);
}

} // namespace tessmark
