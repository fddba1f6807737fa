/*
 * Gives the editor's dialogs their colours, fonts and button, tick-box and text-field drawing. The
 * constructor fills JUCE's colour IDs from a single table, so any dialog component that sets no
 * colour of its own takes the panel, field, ink and accent colours from here. markPrimary tags one
 * button through its properties, and drawButtonBackground reads that tag each time it paints, so
 * the accent fill follows the button wherever it is drawn. Every font is fetched through
 * lookandfeel::fontFor, at kTextHeight or kTitleHeight.
 */
#include "ui/DialogLookAndFeel.h"

#include "ui/LookAndFeelDrawing.h"

namespace tessmark
{
namespace
{
using lookandfeel::Face;

constexpr const char* kPrimaryProperty = "primary";
constexpr float kCornerSize = 5.0f;
// Outlines are stroked on a box inset by half this width, so the whole line stays inside the
// component. For a 100 x 30 button, the box runs from 0.5 to 99.5 across and 0.5 to 29.5 down.
constexpr float kOutline = 1.0f;
constexpr float kFieldEdgeInk = 0.22f;
constexpr float kButtonEdgeInk = 0.3f;
constexpr float kHoverLift = 0.06f;
constexpr float kDownDarken = 0.15f;
constexpr float kTickBoxSize = 18.0f;
constexpr float kTickBoxGap = 10.0f;
constexpr float kTitleHeight = 17.0f;

// A button never passed to markPrimary has no such property, and the empty value reads as false,
// so it is drawn in its own buttonColourId.
bool isPrimary(const juce::Button& button)
{
    return static_cast<bool>(button.getProperties()[kPrimaryProperty]);
}
} // namespace

DialogLookAndFeel::DialogLookAndFeel()
{
    const juce::Colour panel(kPanel), field(kField), ink(kInk), accent(kAccent);
    const struct
    {
        int id;
        juce::Colour colour;
    } scheme[] = {
        {juce::ResizableWindow::backgroundColourId, panel},
        {juce::DocumentWindow::textColourId, ink},
        {juce::AlertWindow::backgroundColourId, panel},
        {juce::AlertWindow::textColourId, ink},
        {juce::AlertWindow::outlineColourId, ink.withAlpha(kButtonEdgeInk)},
        {juce::Label::textColourId, ink},
        {juce::TextEditor::backgroundColourId, field},
        {juce::TextEditor::textColourId, ink},
        {juce::TextEditor::highlightColourId, accent.withAlpha(0.35f)},
        {juce::TextEditor::highlightedTextColourId, ink},
        {juce::TextEditor::outlineColourId, ink.withAlpha(kFieldEdgeInk)},
        {juce::TextEditor::focusedOutlineColourId, accent},
        {juce::TextButton::buttonColourId, juce::Colour(0xff3a403b)},
        {juce::TextButton::buttonOnColourId, accent},
        {juce::TextButton::textColourOffId, ink},
        {juce::TextButton::textColourOnId, panel},
        {juce::ToggleButton::textColourId, ink},
        {juce::ToggleButton::tickColourId, panel},
        {juce::ToggleButton::tickDisabledColourId, ink.withAlpha(0.4f)},
        {juce::PopupMenu::backgroundColourId, panel},
        {juce::PopupMenu::textColourId, ink},
        {juce::PopupMenu::highlightedBackgroundColourId, ink},
        {juce::PopupMenu::highlightedTextColourId, panel},
        {juce::CaretComponent::caretColourId, accent},
    };
    // These are set on the look and feel, so they only fill in for components that have not set
    // the same colour ID themselves.
    for (const auto& c : scheme)
        setColour(c.id, c.colour);
}

void DialogLookAndFeel::markPrimary(juce::Button& button)
{
    // Call this before the button is first painted; drawButtonBackground checks the property on
    // every paint.
    button.getProperties().set(kPrimaryProperty, true);
    // The panel's dark on the accent.
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(kPanel));
}

juce::Font DialogLookAndFeel::getLabelFont(juce::Label& label)
{
    // A label given a face of its own keeps it (the headings); the rest take the text face.
    const auto font = label.getFont();
    // A font with no typeface pointer, or one that is still the default sans serif, counts as
    // unset and gets the regular face at kTextHeight.
    if (font.getTypefacePtr() != nullptr &&
        font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return font;
    return lookandfeel::fontFor(Face::regular, kTextHeight);
}

juce::Font DialogLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return lookandfeel::fontFor(Face::bold, kTextHeight);
}

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool isMouseOverButton, bool isButtonDown)
{
    const auto box = button.getLocalBounds().toFloat().reduced(kOutline * 0.5f);
    // The background colour JUCE passes in is ignored: a primary button is always filled with the
    // accent, and any other button with its buttonColourId.
    auto fill =
        isPrimary(button) ? juce::Colour(kAccent) : button.findColour(juce::TextButton::buttonColourId);
    // The changes stack in this order. A pressed button under the mouse is first lifted by
    // kHoverLift, then darkened by kDownDarken, and a disabled one is also drawn at half alpha.
    if (isMouseOverButton)
        fill = fill.brighter(kHoverLift);
    if (isButtonDown)
        fill = fill.darker(kDownDarken);
    if (!button.isEnabled())
        fill = fill.withMultipliedAlpha(0.5f);
    // A vertical gradient from slightly brighter at the top edge to darker at the bottom edge,
    // both taken from the same fill colour.
    g.setGradientFill(juce::ColourGradient(fill.brighter(0.08f), 0.0f, box.getY(), fill.darker(0.12f), 0.0f,
                                           box.getBottom(), false));
    g.fillRoundedRectangle(box, kCornerSize);
    // Keyboard focus replaces the faint ink edge with the accent, so tabbing through a dialog
    // shows which button Return or Space would press.
    g.setColour(button.hasKeyboardFocus(false) ? juce::Colour(kAccent)
                                               : juce::Colour(kInk).withAlpha(kButtonEdgeInk));
    g.drawRoundedRectangle(box, kCornerSize, kOutline);
}

void DialogLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                         bool)
{
    const auto area = button.getLocalBounds().toFloat();
    // The 18 px box sits 1 px in from the left and is centred vertically. In a 24 px tall button
    // it spans y 3 to 21.
    const auto box = juce::Rectangle<float>(kTickBoxSize, kTickBoxSize)
                         .withPosition(area.getX() + 1.0f, area.getCentreY() - kTickBoxSize * 0.5f);
    const bool on = button.getToggleState();

    g.setColour(on ? juce::Colour(kAccent) : juce::Colour(kField));
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(button.hasKeyboardFocus(false) || isHighlighted
                    ? juce::Colour(kAccent)
                    : juce::Colour(kInk).withAlpha(kButtonEdgeInk));
    g.drawRoundedRectangle(box, 4.0f, kOutline);
    if (on)
    {
        juce::Path tick;
        // The tick runs from the box's left middle down to near its bottom, then up to its top
        // right, drawn in the panel colour so it stands out on the accent fill.
        tick.startNewSubPath(box.getX() + 4.5f, box.getCentreY());
        tick.lineTo(box.getX() + 7.5f, box.getBottom() - 5.0f);
        tick.lineTo(box.getRight() - 4.0f, box.getY() + 4.5f);
        g.setColour(juce::Colour(kPanel));
        g.strokePath(tick,
                     juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour(button.findColour(juce::ToggleButton::textColourId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    g.setFont(lookandfeel::fontFor(Face::regular, kTextHeight));
    // The label starts kTickBoxSize + kTickBoxGap (28 px) from the left. It is a single line with
    // a minimum horizontal scale of 1.0, so it is never squeezed to fit.
    g.drawFittedText(button.getButtonText(), area.withTrimmedLeft(kTickBoxSize + kTickBoxGap).toNearestInt(),
                     juce::Justification::centredLeft, 1, 1.0f);
}

void DialogLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                 juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(juce::Rectangle<int>(width, height).toFloat(), kCornerSize);
}

void DialogLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                              juce::TextEditor& editor)
{
    // hasKeyboardFocus(true) also counts focus held by the editor's children. A read-only editor
    // never gets the accent outline, even when it has focus.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle(juce::Rectangle<int>(width, height).toFloat().reduced(kOutline * 0.5f),
                           kCornerSize, kOutline);
}

// The dialog title is the only text drawn at kTitleHeight; the message and all other alert text
// use kTextHeight.
juce::Font DialogLookAndFeel::getAlertWindowTitleFont()
{
    return lookandfeel::fontFor(Face::bold, kTitleHeight);
}

juce::Font DialogLookAndFeel::getAlertWindowMessageFont()
{
    return lookandfeel::fontFor(Face::regular, kTextHeight);
}

juce::Font DialogLookAndFeel::getAlertWindowFont()
{
    return lookandfeel::fontFor(Face::regular, kTextHeight);
}

} // namespace tessmark
