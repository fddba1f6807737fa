/*
 * Implements the knob's value field and the filter that limits what can be typed into it. open()
 * reads the knob's value as editable text, sizes the field to that text and places it above the
 * knob. commit() parses changed text back through the knob, snaps it and sets it, then hides the
 * field. The field takes its look and feel and font from the knob, and refreshes the font whenever
 * the look and feel changes.
 */
#include "ui/KnobPopupEditorComponent.h"

namespace tessmark
{
namespace
{
constexpr int kFieldMargin = 18;
constexpr float kFieldHeightFactor = 1.6f;
constexpr float kFieldRaise = 1.2f; // field heights between the field's and the knob's top
} // namespace

juce::String SignedNumberFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    const auto range = editor.getHighlightedRegion();
    const auto text = editor.getText();
    const auto before = text.substring(0, range.getStart());
    const auto after = text.substring(range.getEnd());
    // A point outside the replaced selection blocks any new point.
    const bool pointElsewhere = before.containsChar('.') || after.containsChar('.');

    juce::String accepted;
    for (const auto c : newInput)
    {
        // A minus is allowed only as the very first character and never in front of an existing
        // one. Example: text "-3" with the caret at the end and input "a4.5" gives "4.5"; the
        // letter is dropped.
        const bool atStart = before.isEmpty() && accepted.isEmpty();
        if (juce::CharacterFunctions::isDigit(c))
            accepted += c;
        else if (c == '.' && !pointElsewhere && !accepted.containsChar('.'))
            accepted += c;
        else if (c == '-' && atStart && !after.startsWithChar('-'))
            accepted += c;
    }

    // Whatever does not fit in maxLength is cut from the end of the insert. For example, 10 − 2 −
    // 0 leaves room for 8.
    const int room = juce::jmax(0, maxLength - before.length() - after.length());
    return accepted.substring(0, room);
}

FilmStripKnob::KnobPopupEditorComponent::KnobPopupEditorComponent(juce::Component& parent,
                                                                  FilmStripKnob& owner)
    : parentComponent(parent), knob(owner)
{
    setAlwaysOnTop(true);
    setLookAndFeel(&knob.getLookAndFeel());
    popupFont = getLookAndFeel().getSliderPopupFont(knob);
    applyFontToAllText(popupFont);
    setSelectAllWhenFocused(true);
    // The true argument hands the filter to the editor to delete.
    setInputFilter(new SignedNumberFilter(kMaxCharacters), true);
    setJustification(juce::Justification::centred);
    setTitle(knob.getTitle() + " value");

    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { setVisible(false); };
    // Clicking elsewhere closes the field without applying the text.
    onFocusLost = [this] { setVisible(false); };
}

FilmStripKnob::KnobPopupEditorComponent::~KnobPopupEditorComponent()
{
    setLookAndFeel(nullptr);
}

void FilmStripKnob::KnobPopupEditorComponent::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    // Keeps the field's font in step when the knob's look and feel changes.
    popupFont = getLookAndFeel().getSliderPopupFont(knob);
    applyFontToAllText(popupFont);
}

void FilmStripKnob::KnobPopupEditorComponent::open()
{
    openingText = knob.getEditableTextFromValue(knob.getValue());
    setText(openingText, false);
    applyFontToAllText(popupFont);

    const int w = popupFont.getStringWidth(openingText);
    const int h = static_cast<int>(popupFont.getHeight() * kFieldHeightFactor);
    auto knobBounds = knob.getBounds();
    // The knob's bounds are in its parent's space, so they are converted when that parent is not
    // parentComponent.
    if (auto* knobParent = knob.getParentComponent(); knobParent != nullptr && knobParent != &parentComponent)
        knobBounds = parentComponent.getLocalArea(knobParent, knobBounds);

    // Centred over the knob and raised by 1.2 field heights. Example: a knob at (100, 200) 60
    // wide, with text 30 wide and a font height of 15, gives h = 24, width 48, x = 106 and y =
    // 171.
    setBounds(knobBounds.getX() + knobBounds.getWidth() / 2 - (w + kFieldMargin) / 2,
              static_cast<int>(static_cast<float>(knobBounds.getY()) - kFieldRaise * static_cast<float>(h)),
              w + kFieldMargin, h);
    repaint();
    setVisible(true);
    grabKeyboardFocus();
}

void FilmStripKnob::KnobPopupEditorComponent::commit()
{
    const auto text = getText().trim();
    // Return on the text the field opened with, or on nothing, only closes it: the value stays exactly
    // as stored, even where the text is a rounded form of it.
    if (text.isNotEmpty() && text != openingText.trim())
    {
        // Snapping happens before the comparison, so typed text that snaps to the current value
        // sends nothing.
        const auto v = knob.snapValue(knob.getValueFromText(text), juce::Slider::notDragging);
        if (v != knob.getValue())
        {
            // Brackets the change in drag start and end notifications so listeners see a single
            // gesture.
            juce::Slider::ScopedDragNotification gesture(knob);
            knob.setValue(v, juce::sendNotificationSync);
        }
    }
    setVisible(false);
}

} // namespace tessmark
