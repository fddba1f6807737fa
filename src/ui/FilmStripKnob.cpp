/*
 * Implements a rotary knob drawn from film-strip frames and bound to a KX_FloatParameterBase. The
 * bound parameter's own conversions carry value to text and back. Mouse handlers divert a menu
 * click to the context menu and keep the rest of that press from reaching the slider.
 * startedDragging, valueChanged and stoppedDragging share gestureOpen and gestureChanged, so
 * listeners hear a gesture start only on its first real change of value. A ValueWatcher on the
 * slider's Value reports every value change to accessibility.
 */
#include "ui/FilmStripKnob.h"

#include "core/KX_NewFloatParameter.h"
#include "ui/KX_ControlContextualMenu.h"
#include "ui/KnobPopupEditorComponent.h"
#include "ui/ParameterEntryText.h"

#include <typeinfo>

namespace tessmark
{
namespace
{
constexpr int kFilmStripFrames = 128;
// Passed as the length argument of every call to the parameter's getText from this knob.
constexpr int kTextLengthArgument = 2; // what the knob asks the parameter's text conversion for

KX_FloatParameterBase& asFloatParameter(juce::AudioProcessorParameter* parameter)
{
    // A null pointer also fails the cast and throws, before any member that uses the parameter is
    // set up.
    auto* floatParameter = dynamic_cast<KX_FloatParameterBase*>(parameter);
    if (floatParameter == nullptr)
        throw std::bad_cast();
    return *floatParameter;
}

bool isMenuClick(const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
} // namespace

// With isHorizontal false, the frames are stacked vertically. A 64 x 8192 strip gives 128 frames
// of 64 x 64 each, and an invalid image gives zero-sized frames that paint skips.
FilmStripKnob::FilmStripKnob(const juce::Image& strip, juce::AudioProcessorParameter* boundParameter)
    : parameterIndex(asFloatParameter(boundParameter).getParameterIndex()), numFrames(kFilmStripFrames),
      filmStrip(strip),
      frameWidth(strip.isValid() ? (isHorizontal ? strip.getWidth() / numFrames : strip.getWidth()) : 0),
      frameHeight(strip.isValid() ? (isHorizontal ? strip.getHeight() : strip.getHeight() / numFrames) : 0),
      parameter(&asFloatParameter(boundParameter))
{
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    // The menu is a child of the knob, and mouseDown shows it only when contextMenuEnabled is
    // true.
    contextMenu = std::make_unique<KX_ControlContextualMenu>(parameter);
    contextMenu->setName("contextMenu");
    addAndMakeVisible(*contextMenu);

    addKeyListener(this);
    setWantsKeyboardFocus(true);
    setTitle(parameter->getName(255));
    getValueObject().addListener(&valueWatcher);
}

FilmStripKnob::~FilmStripKnob()
{
    // valueWatcher is a member and is destroyed before the Slider base that owns the Value, so it
    // must be detached here first.
    getValueObject().removeListener(&valueWatcher);
    removeKeyListener(this);
    popupEditor.reset();
    contextMenu.reset();
}

void FilmStripKnob::mouseEnter(const juce::MouseEvent& e)
{
    hovered = true;
    juce::Slider::mouseEnter(e);
}

void FilmStripKnob::mouseExit(const juce::MouseEvent& e)
{
    hovered = false;
    juce::Slider::mouseExit(e);
}

void FilmStripKnob::mouseDown(const juce::MouseEvent& e)
{
    // Reset on every press, so a flag left set by a press that never got its mouseUp cannot block
    // the next drag.
    pressOpenedMenu = false;
    if (isMenuClick(e) && contextMenuEnabled)
    {
        // The slider never sees this press, so it starts no drag and opens no gesture.
        pressOpenedMenu = true;
        contextMenu->show();
        return;
    }
    juce::Slider::mouseDown(e);
}

void FilmStripKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (!pressOpenedMenu)
        juce::Slider::mouseDrag(e);
}

void FilmStripKnob::mouseUp(const juce::MouseEvent& e)
{
    if (pressOpenedMenu)
    {
        pressOpenedMenu = false;
        return;
    }
    juce::Slider::mouseUp(e);
}

void FilmStripKnob::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown())
    {
        showPopupEditor();
        return;
    }
    juce::Slider::mouseDoubleClick(e);
}

void FilmStripKnob::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove(e, wheel);
}

void FilmStripKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    // contextMenu is null until the constructor body creates it, so a call made before then skips
    // the menu.
    if (contextMenu != nullptr)
        contextMenu->setLookAndFeel(&getLookAndFeel());
}

int FilmStripKnob::frameIndexForValue(double value)
{
    const auto proportion = static_cast<float>(valueToProportionOfLength(value));
    // A proportion of 0.5 gives 127 * 0.5 = 63.5, which truncates to frame 63; a proportion of 1
    // gives the last frame, 127. The clamp keeps out-of-range values inside the strip.
    return juce::jlimit(0, numFrames - 1, static_cast<int>(static_cast<float>(numFrames - 1) * proportion));
}

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;

    const int index = frameIndexForValue(getValue());
    const int sourceX = isHorizontal ? index * frameWidth : 0;
    const int sourceY = isHorizontal ? 0 : index * frameHeight;
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), sourceX, sourceY, frameWidth, frameHeight);
}

void FilmStripKnob::valueChanged()
{
    // Any change of value, including one from automation, closes an open value field so it does
    // not show a stale number.
    if (popupEditor != nullptr && popupEditor->isVisible())
        popupEditor->setVisible(false);

    if (gestureOpen && !gestureChanged)
    {
        gestureChanged = true;
        // The listener array is copied, so a listener that adds or removes itself during the
        // callback does not disturb the loop.
        for (auto* listener : juce::Array<GestureListener*>(gestureListeners))
            listener->knobGestureStarted(*this);
    }
}

void FilmStripKnob::startedDragging()
{
    gestureOpen = true;
    gestureChanged = false;
}

void FilmStripKnob::stoppedDragging()
{
    // Read before the flags are cleared, so knobGestureEnded goes out only after a
    // knobGestureStarted. The flags are already clear when listeners run.
    const bool changed = gestureChanged;
    gestureOpen = false;
    gestureChanged = false;
    if (changed)
        for (auto* listener : juce::Array<GestureListener*>(gestureListeners))
            listener->knobGestureEnded(*this);
}

double FilmStripKnob::getValueFromText(const juce::String& text)
{
    return static_cast<double>(parameter->getValueForText(text));
}

juce::String FilmStripKnob::getTextFromValue(double value)
{
    return parameter->getText(static_cast<float>(value), kTextLengthArgument);
}

juce::String FilmStripKnob::getEditableTextFromValue(double value) const
{
    return editableParameterText(*parameter, static_cast<float>(value),
                                 KnobPopupEditorComponent::kMaxCharacters);
}

// As a key listener on itself, this consumes nothing, so every key still goes on to the slider's
// own handling.
bool FilmStripKnob::keyPressed(const juce::KeyPress&, juce::Component*)
{
    return false;
}

bool FilmStripKnob::keyPressed(const juce::KeyPress& key)
{
    // JUCE's slider steps the value on the arrow keys without announcing a drag; make each step a gesture.
    const bool arrow = key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey) ||
                       key.isKeyCode(juce::KeyPress::leftKey) || key.isKeyCode(juce::KeyPress::rightKey);
    // Keys with a modifier, and any non-arrow key, go through with no gesture around them.
    if (!arrow || key.getModifiers().isAnyModifierKeyDown())
        return juce::Slider::keyPressed(key);
    // Wraps the step in startedDragging/stoppedDragging. A step that changes nothing, such as one
    // at the end of the range, therefore reports no gesture.
    juce::Slider::ScopedDragNotification gesture(*this);
    return juce::Slider::keyPressed(key);
}

void FilmStripKnob::showPopupEditor()
{
    // Does nothing until the owner has supplied popupEditor.
    if (popupEditor != nullptr)
        popupEditor->open();
}

void FilmStripKnob::timerCallback() {}

void FilmStripKnob::ValueWatcher::valueChanged(juce::Value&)
{
    // This fires for value changes made without notification too. It does nothing if no
    // accessibility handler exists.
    if (auto* handler = knob.getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
}

} // namespace tessmark
