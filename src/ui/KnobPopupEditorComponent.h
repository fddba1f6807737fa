#pragma once

#include "ui/FilmStripKnob.h"

namespace tessmark
{

/** The knob's value field: a small text field centred just above the knob, in the look and feel's
    slider pop-up font. It opens with a text that reads back as the knob's value; Return with that text
    unchanged (or empty) only closes it, so opening and closing the field never moves the value. Typed
    text goes through the parameter's own text conversion, in the parameter's units; a leading "-" is
    accepted for the parameters that go below zero. Return applies a changed value as one gesture;
    Escape, losing focus or any change of the knob's value closes the field. */
class FilmStripKnob::KnobPopupEditorComponent : public juce::TextEditor
{
public:
    static constexpr int kMaxCharacters = 10;

    KnobPopupEditorComponent(juce::Component& parentComponent, FilmStripKnob& knob);
    ~KnobPopupEditorComponent() override;

    /** Fills the field with the knob's value, places it above the knob, shows it and takes focus. */
    void open();
    /** What Return does. */
    void commit();
    void lookAndFeelChanged() override;

    juce::Component& parentComponent;
    FilmStripKnob& knob;
    juce::Font popupFont;
    juce::String openingText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobPopupEditorComponent)
};

/** Digits, one decimal point and a leading minus sign, at most maxLength characters in all. */
class SignedNumberFilter : public juce::TextEditor::InputFilter
{
public:
    explicit SignedNumberFilter(int maximumLength) : maxLength(maximumLength) {}
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    const int maxLength;
};

} // namespace tessmark
