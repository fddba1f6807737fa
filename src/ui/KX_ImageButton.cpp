/*
 * Ties a parameter switch to its parameter, its right-click menu and its hover help. The
 * constructor checks the parameter's kind and, for a real parameter, adds a
 * KX_ControlContextualMenu child. The mouse handlers send right-clicks and Ctrl-clicks to that
 * menu instead of the button; other clicks go on to juce::ImageButton, and hovering starts or
 * stops the help bubble. Keys are declined on both the KeyListener path and the component path.
 * Screen readers get a toggle handler whose value text comes from the parameter rather than from
 * the button.
 */
#include "ui/KX_ImageButton.h"

#include "core/KX_NewFloatParameter.h"
#include "ui/KX_ControlContextualMenu.h"

#include <typeinfo>

namespace tessmark
{
namespace
{
// Delay used to bring the bubble back after a click on a switch whose bubble was showing.
constexpr int kHelpAfterClickMs = 100;

KX_FloatParameterBase* asFloatParameter(juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return nullptr;
    // A pointer dynamic_cast yields null on a mismatch, so the wrong kind is turned into a throw
    // here; only a null input returns null.
    auto* floatParameter = dynamic_cast<KX_FloatParameterBase*>(parameter);
    if (floatParameter == nullptr)
        throw std::bad_cast();
    return floatParameter;
}

/** A toggle named after its parameter whose value is the parameter's own text. */
class SwitchAccessibility : public juce::AccessibilityHandler
{
public:
    explicit SwitchAccessibility(KX_ImageButton& b)
        : juce::AccessibilityHandler(
              b, juce::AccessibilityRole::toggleButton,
              juce::AccessibilityActions()
                  .addAction(juce::AccessibilityActionType::press, [&b] { b.triggerClick(); })
                  .addAction(juce::AccessibilityActionType::toggle, [&b] { b.triggerClick(); }),
              Interfaces{std::make_unique<ValueText>(b)}),
          button(b)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Always checkable; it is reported checked only while the toggle state is on.
        auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

    // Falls back from the component title to the parameter name (up to 255 characters) and then to
    // the tooltip.
    juce::String getTitle() const override
    {
        if (button.getTitle().isNotEmpty())
            return button.getTitle();
        if (button.parameter != nullptr)
            return button.parameter->getName(255);
        return button.getTooltip();
    }

    juce::String getHelp() const override { return button.getTooltip(); }

private:
    struct ValueText : juce::AccessibilityTextValueInterface
    {
        explicit ValueText(KX_ImageButton& b) : button(b) {}
        bool isReadOnly() const override { return true; }
        // For example, a parameter value of 1.0 reads "ON" and 0.5 reads "OFF", because the test
        // is strictly greater than 0.5.
        juce::String getCurrentValueAsString() const override
        {
            // Read from the parameter itself, not its host text: HQ's is a number.
            const bool on =
                button.parameter != nullptr ? button.parameter->getValue() > 0.5f : button.getToggleState();
            return on ? "ON" : "OFF";
        }
        // Read-only, so text written by a screen reader is ignored.
        void setValueAsString(const juce::String&) override {}
        KX_ImageButton& button;
    };

    KX_ImageButton& button;
};
} // namespace

KX_ImageButton::KX_ImageButton(juce::AudioProcessorParameter* boundParameter)
    : juce::ImageButton(juce::String()), HelpBubble(*this, juce::BubbleComponent::above),
      parameter(asFloatParameter(boundParameter)),
      parameterIndex(parameter != nullptr ? parameter->getParameterIndex() : 0)
{
    if (parameter != nullptr)
    {
        // The menu exists only for a real parameter, so opensMenu() is false for a null one. Its
        // constructor makes it ignore clicks, so the button still receives them.
        contextMenu = std::make_unique<KX_ControlContextualMenu>(parameter);
        contextMenu->setName("contextMenu");
        addAndMakeVisible(*contextMenu);
    }
    // The button listens to its own keys; removed again in the destructor.
    addKeyListener(this);
    setWantsKeyboardFocus(true);
}

KX_ImageButton::~KX_ImageButton()
{
    // Hides any bubble and pending delay before the button goes.
    hideHelpBubble();
    removeKeyListener(this);
}

bool KX_ImageButton::opensMenu(const juce::MouseEvent& e) const
{
    // Right button or Ctrl opens the menu only when contextMenuEnabled is set; otherwise every
    // button toggles.
    return contextMenuEnabled && contextMenu != nullptr &&
           (e.mods.isRightButtonDown() || e.mods.isCtrlDown());
}

void KX_ImageButton::mouseEnter(const juce::MouseEvent& e)
{
    if (helpPopupEnabled)
        mouseEnteredForHelp();
    juce::ImageButton::mouseEnter(e);
}

void KX_ImageButton::mouseExit(const juce::MouseEvent& e)
{
    mouseExitedForHelp();
    juce::ImageButton::mouseExit(e);
}

void KX_ImageButton::mouseDown(const juce::MouseEvent& e)
{
    // Returns before the base class, so opening the menu never presses the switch.
    if (opensMenu(e))
    {
        hideHelpBubble();
        contextMenu->show();
        return;
    }
    juce::ImageButton::mouseDown(e);
}

void KX_ImageButton::mouseDrag(const juce::MouseEvent& e)
{
    juce::ImageButton::mouseDrag(e);
}

void KX_ImageButton::mouseUp(const juce::MouseEvent& e)
{
    // The release that ends a menu click is also kept from the base class.
    if (opensMenu(e))
    {
        hideHelpBubble();
        return;
    }
    // If a bubble was showing, it comes back 100 ms after the click.
    if (helpPopup != nullptr)
        mouseEnteredForHelp(kHelpAfterClickMs);
    juce::ImageButton::mouseUp(e);
}

void KX_ImageButton::paint(juce::Graphics& g)
{
    juce::ImageButton::paint(g);
}

// Returning false lets the key go on to other listeners and the window.
bool KX_ImageButton::keyPressed(const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool KX_ImageButton::keyPressed(const juce::KeyPress&)
{
    // JUCE buttons click on Return; a focused switch must not flip the reverb from the keyboard.
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> KX_ImageButton::createAccessibilityHandler()
{
    return std::make_unique<SwitchAccessibility>(*this);
}

} // namespace tessmark
