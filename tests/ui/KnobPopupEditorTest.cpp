// The knob's value field: it opens above the knob on a text that reads back as the knob's value,
// Return without an edit and Escape leave the value exactly as stored, and typed values (negative ones
// too) go through the parameter's own text conversion as one gesture.

#include "ControlsFixture.h"
#include "KnobBinding.h"
#include "ui/ParameterEntryText.h"

namespace tessmark::test
{
namespace
{
using ValueFieldTest = ControlsFixture;

// Opens the value field the way a user does: a shift-held double click at the knob's centre, sent
// as down, double-click and up with a click count of 2, so the knob sees the whole sequence rather
// than a lone double-click.
void shiftDoubleClick(FilmStripKnob& knob)
{
    const juce::Point<float> centre{50.0f, 50.0f};
    knob.mouseDown(mouseEventFor(knob, centre, shiftLeftButton, 2));
    knob.mouseDoubleClick(mouseEventFor(knob, centre, shiftLeftButton, 2));
    knob.mouseUp(mouseEventFor(knob, centre, juce::ModifierKeys::shiftModifier, 2));
}

/** Replaces the field's text as typing does (through the field's input rules). */
void type(juce::TextEditor& field, const juce::String& text)
{
    // Selecting everything first turns the insertion into a replacement, so the text afterwards is
    // exactly what the field's input rules keep of the string; an empty string clears the field.
    field.selectAll();
    field.insertTextAtCaret(text);
}

TEST_F(ValueFieldTest, OpensCentredAboveTheKnobOnItsValue)
{
    auto& knob = addKnob(kMix, {1166, 448});
    // The value is normalised, and at 0.5 on Mix the field is expected to open on "50".
    processor->getParameter(kMix).setValueNotifyingHost(0.5f);
    followParameter(knob);

    shiftDoubleClick(knob);
    auto& field = *knob.popupEditor;
    ASSERT_TRUE(field.isVisible());
    EXPECT_TRUE(field.hasKeyboardFocus(false));
    EXPECT_EQ(field.getText(), "50");
    EXPECT_EQ(field.getHighlightedRegion().getLength(), 2); // all selected: typing replaces it

    // Expected bounds: the width is the text width plus 18, and the height is 1.6 font heights
    // truncated to int. The top sits 1.2 heights above y 448, and the left edge centres the field
    // on 1166 + 107 / 2 using integer division. For a 24-unit font, h = int(38.4) = 38 and the top
    // is int(448 - 45.6) = 402.
    const auto font = mainLookAndFeel.getSliderPopupFont(knob);
    const int w = font.getStringWidth("50");
    const int h = static_cast<int>(font.getHeight() * 1.6f);
    EXPECT_EQ(field.getBounds(), juce::Rectangle<int>(1166 + 107 / 2 - (w + 18) / 2,
                                                      static_cast<int>(448 - 1.2f * h), w + 18, h));
    // The field must sit wholly above the knob, with no overlap.
    EXPECT_LT(field.getBottom(), knob.getY());

    saveScreenshot(snapshot(window, knob.getBounds().getUnion(field.getBounds()).expanded(20)),
                   "value_field");
}

TEST_F(ValueFieldTest, ReturnWithoutAnEditAndEscapeLeaveTheValue)
{
    struct Case
    {
        const char* what;
        int algorithm;
        int index;
        float value;
    };
    // Equality below is exact, not near, so Return on an unedited field passes only if the stored
    // float comes through untouched. A value rewritten from the shown, rounded text would fail
    // here.
    const Case cases[] = {
        {"Time shown in seconds", kRoom, kTime, 0.6f},
        {"Time as a loop gain", kHall, kTime, 0.93f},
        {"Mix at 49.9 %", kRoom, kMix, 0.499f},
        {"Bode's band mix", kBode, kParam2, 0.25f},
        {"Bode's band mix on the other side", kBode, kParam2, 0.8f},
        {"Pre Delay near zero", kRoom, kPreDelay, 0.013f},
        {"Shimmer pitch between semitones", kShimmer, kParam1, 0.3f},
    };

    for (const auto& c : cases)
    {
        for (const auto key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
        {
            SCOPED_TRACE(juce::String(c.what) + (key == juce::KeyPress::returnKey ? ", Return" : ", Escape"));
            // Each pass makes a fresh knob and binding for the selected algorithm. The knobs are
            // cleared while the binding is still alive, and the binding's destructor then skips
            // them because it holds them through safe pointers.
            selectAlgorithm(*processor, c.algorithm);
            auto& knob = addKnob(c.index);
            auto& parameter = processor->getParameter(c.index);
            parameter.setValueNotifyingHost(c.value);
            followParameter(knob);
            KnobBinding binding(*processor);
            binding.bind(knob);

            shiftDoubleClick(knob);
            ASSERT_TRUE(knob.popupEditor->isVisible());

            // The key goes straight to the field's keyPressed, so no real keyboard focus is
            // needed.
            knob.popupEditor->keyPressed(juce::KeyPress(key));
            // Lets anything the key posted run before the field's visibility and the value are
            // checked.
            pumpMessages();
            EXPECT_FALSE(knob.popupEditor->isVisible());
            EXPECT_EQ(parameter.getValue(), c.value);
            // Closing without an edit must neither open a host gesture nor mark the preset as
            // modified.
            EXPECT_EQ(binding.gesturesBegun, 0);
            EXPECT_EQ(binding.presetMarkedModified, 0);
            knobs.clear();
        }
    }
}

TEST_F(ValueFieldTest, TypedValuesGoThroughTheParametersTextAsOneGesture)
{
    struct Case
    {
        const char* what;
        int algorithm;
        int index;
        const char* typed;
        float expectedPlain; // in the parameter's units; NaN: compare with the parameter's own reading
    };
    // NaN marks the cases with no fixed expectation; std::isnan is needed to detect it because NaN
    // never compares equal to anything.
    const float reading = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"Time in ms", kRoom, kTime, "2500", reading},
        {"Mix", kRoom, kMix, "33.5", 33.5f},
        {"Tone", kRoom, kTone, "1000", 1000.0f},
        {"Shimmer pitch down an octave", kShimmer, kParam1, "-12", -12.0f},
        {"Hall mid gain cut", kHall, kParam1, "-4.5", -4.5f},
        {"beyond the range", kRoom, kMix, "250", 100.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        selectAlgorithm(*processor, c.algorithm);
        auto& knob = addKnob(c.index);
        auto& parameter = processor->getParameter(c.index);
        parameter.setValueNotifyingHost(0.5f);
        followParameter(knob);
        KnobBinding binding(*processor);
        binding.bind(knob);

        shiftDoubleClick(knob);
        type(*knob.popupEditor, c.typed);
        // Every typed string here passes the field's input rules, so the field must show it
        // unchanged.
        EXPECT_EQ(knob.popupEditor->getText(), c.typed);
        knob.popupEditor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        pumpMessages();

        EXPECT_FALSE(knob.popupEditor->isVisible());
        // For NaN cases the stored value must equal the parameter's own parse of the same text.
        // For the others, the stored normalised value is mapped back to plain units and must be
        // within 0.001; for example, "250" on Mix must land at the top of the range, 100.
        if (std::isnan(c.expectedPlain))
            EXPECT_FLOAT_EQ(parameter.getValue(), parameter.getValueForText(c.typed));
        else
            EXPECT_NEAR(parameter.getRange().convertFrom0to1(parameter.getValue()), c.expectedPlain, 1.0e-3f);
        // One begin, one end, no host value outside a gesture and one preset mark: the commit
        // wraps its value change in a single gesture.
        EXPECT_EQ(binding.gesturesBegun, 1);
        EXPECT_EQ(binding.gesturesEnded, 1);
        EXPECT_EQ(binding.valuesOutsideGestures, 0);
        EXPECT_EQ(binding.presetMarkedModified, 1);
        knobs.clear();
    }
}

TEST_F(ValueFieldTest, EmptyTextOnlyCloses)
{
    // Empty text followed by Return must close the field and leave the value at exactly 0.37.
    auto& knob = addKnob(kDiffuse);
    processor->getParameter(kDiffuse).setValueNotifyingHost(0.37f);
    followParameter(knob);
    shiftDoubleClick(knob);
    type(*knob.popupEditor, "");
    knob.popupEditor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_FALSE(knob.popupEditor->isVisible());
    EXPECT_EQ(processor->getParameter(kDiffuse).getValue(), 0.37f);
}

TEST_F(ValueFieldTest, AcceptsDigitsOnePointAndALeadingMinus)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    auto& knob = addKnob(kParam1);
    shiftDoubleClick(knob);
    auto& field = *knob.popupEditor;
    // Each case shows one input rule. A minus that is not leading is dropped ("1-2"), as is a
    // second minus ("--5"), a second point ("1.2.3"), and letters, including an exponent's e
    // ("abc7", "-3.5e2"). Input is cut at ten characters ("12345678901234").
    for (const auto& c : {Case{"-12", "-12"}, Case{"1-2", "12"}, Case{"--5", "-5"}, Case{"1.2.3", "1.23"},
                          Case{"abc7", "7"}, Case{"12345678901234", "1234567890"}, Case{"-3.5e2", "-3.52"}})
    {
        type(field, c.typed);
        EXPECT_EQ(field.getText(), c.shown) << c.typed;
    }

    // A minus sign only ever goes in front.
    type(field, "12");
    // A minus at the end is refused; at the start it is accepted, and a second one there is
    // refused because one is already present.
    field.moveCaretToEnd(false);
    field.insertTextAtCaret("-");
    EXPECT_EQ(field.getText(), "12");
    field.moveCaretToTop(false);
    field.insertTextAtCaret("-");
    EXPECT_EQ(field.getText(), "-12");
    field.insertTextAtCaret("-");
    EXPECT_EQ(field.getText(), "-12");
}

TEST_F(ValueFieldTest, OpeningTextsReadBackAcrossEveryKnobAndAlgorithm)
{
    // The field's character limit also caps the opening text, so whatever the field opens with can
    // be edited without first losing characters.
    constexpr int kFieldLength = FilmStripKnob::KnobPopupEditorComponent::kMaxCharacters;
    // Covers every algorithm, the eight knobs and eight normalised values, including both ends and
    // points just under the middle and the top. Each opening text must parse back to within 1e-4
    // of the value that produced it.
    for (int algorithm = 0; algorithm < kNumAlgorithms; ++algorithm)
    {
        selectAlgorithm(*processor, algorithm);
        for (const int index : {kPreDelay, kDiffuse, kTime, kMod, kTone, kParam1, kParam2, kMix})
        {
            const auto& parameter = processor->getParameter(index);
            for (const float value : {0.0f, 0.05f, 0.25f, 0.499f, 0.5f, 0.77f, 0.999f, 1.0f})
            {
                const auto text = editableParameterText(parameter, value, kFieldLength);
                // The field takes ten characters; what it opens with must be editable as it stands.
                EXPECT_LE(text.length(), kFieldLength) << text;
                if (index == kTime && value == 1.0f && kDecayModels[algorithm].kind != DecayKind::time)
                    continue; // a loop gain of one decays forever: no number reads back as it
                EXPECT_NEAR(parameter.getValueForText(text), value, 1.0e-4f)
                    << parameter.getName(32) << " algorithm " << algorithm << " value " << value << " text "
                    << text;
            }
        }
    }
}

} // namespace
} // namespace tessmark::test
