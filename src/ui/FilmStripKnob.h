#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessmark
{
class KX_FloatParameterBase;
class KX_ControlContextualMenu;

/** The rotary control: a slider that draws one frame of a vertical film strip chosen by its value,
    converts between value and text through the parameter it is bound to, offers a small field for
    typing an exact value (Shift-double-click) and a right-click / Control-click menu for locking its
    parameter.

    The knob works in normalised units (0..1). The owner sets the slider style, range, listener and
    double-click value, popupParent, the popupEditor and contextMenuEnabled.

    Gestures. JUCE announces a drag start on every press, also one that never moves the knob, and the
    value field or a double-click may end without a change. So that a plain click, a double-click on a
    knob already at its default, or an abandoned value field neither marks the preset modified nor
    leaves an empty gesture in the host's automation, the knob tells its GestureListener about a gesture
    only once its value has really changed:
      - knobGestureStarted(knob): the first change of value within a drag, a double-click or Alt-click
        reset, a mouse-wheel step, an arrow key, a typed value or a screen-reader set. It arrives just
        before the slider's listeners get sliderValueChanged for that change, so the owner can open the
        host gesture (beginChangeGesture) and mark the preset modified there, then write the value in
        sliderValueChanged as usual.
      - knobGestureEnded(knob): the end of a gesture that started (endChangeGesture there).
    The owner should not open or close host gestures in sliderDragStarted / sliderDragEnded. Values set
    by the owner without notification (the periodic sync with the parameter) start no gesture. */
class FilmStripKnob : public juce::Slider, public juce::KeyListener, private juce::Timer
{
public:
    class KnobPopupEditorComponent;

    struct GestureListener
    {
        virtual ~GestureListener() = default;
        virtual void knobGestureStarted(FilmStripKnob& knob) = 0;
        virtual void knobGestureEnded(FilmStripKnob& knob) = 0;
    };

    /** The parameter must be a KX_FloatParameterBase (std::bad_cast otherwise). */
    FilmStripKnob(const juce::Image& filmStrip, juce::AudioProcessorParameter* parameter);
    ~FilmStripKnob() override;

    void addGestureListener(GestureListener* listener) { gestureListeners.addIfNotAlreadyThere(listener); }
    void removeGestureListener(GestureListener* listener) { gestureListeners.removeAllInstancesOf(listener); }

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics&) override;
    void valueChanged() override;
    double getValueFromText(const juce::String& text) override;
    juce::String getTextFromValue(double value) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** Arrow keys step the value (JUCE's slider keys), each step one gesture. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** The text the value field opens with: a number in the parameter's units that its own text
        conversion reads back as `value` (the displayed text may not parse back: "2.5 s" for Time,
        "100% | 50%" for Bode's band mix, or a truncated "49 %"). */
    juce::String getEditableTextFromValue(double value) const;

    /** Opens the value field above the knob (what Shift-double-click does). */
    void showPopupEditor();

    /** The film-strip frame drawn for a value. */
    int frameIndexForValue(double value);

    KX_FloatParameterBase& getBoundParameter() const noexcept { return *parameter; }

    std::unique_ptr<KnobPopupEditorComponent> popupEditor;
    juce::Component* popupParent = nullptr;
    const int parameterIndex;
    const int numFrames = 128;
    const bool isHorizontal = false;
    const juce::Image filmStrip;
    const int frameWidth;
    const int frameHeight;
    KX_FloatParameterBase* const parameter;
    std::unique_ptr<KX_ControlContextualMenu> contextMenu;
    bool contextMenuEnabled = false;
    bool hovered = false;

private:
    void startedDragging() override;
    void stoppedDragging() override;
    void timerCallback() override;

    /** Lets a screen reader hear a value that the owner set without notification (automation). */
    struct ValueWatcher : juce::Value::Listener
    {
        explicit ValueWatcher(FilmStripKnob& k) : knob(k) {}
        void valueChanged(juce::Value&) override;
        FilmStripKnob& knob;
    };

    juce::Array<GestureListener*> gestureListeners;
    bool gestureOpen = false;
    bool gestureChanged = false;
    bool pressOpenedMenu = false; // the rest of that press must not drag
    ValueWatcher valueWatcher{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FilmStripKnob)
};

} // namespace tessmark
