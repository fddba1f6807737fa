/*
 * Fills a look and feel's colour table from two colours. A static table lists each colour id and
 * the variant it takes. applyMenuColourScheme works out the two translucent variants once, then
 * walks the table, skipping optional rows when the caller asks for the reduced set.
 */
#include "ui/MenuColourScheme.h"

namespace tessmark
{
namespace
{
enum class Source
{
    light,            // the light colour as given
    translucentDark,  // dark with the scheme's alpha
    translucentLight, // light with the scheme's alpha
};

struct SchemeRow
{
    int colourId;
    Source source;
    bool optional; // left out with MenuColourRows::withoutHeaderAndEditorText
};

// Each colour id appears once, so the order of rows does not affect the result. Only the header
// and text-editor rows are optional.
const SchemeRow kMenuColourScheme[] = {
    {juce::PopupMenu::highlightedBackgroundColourId, Source::light, false},
    {juce::PopupMenu::highlightedTextColourId, Source::translucentDark, false},
    {juce::PopupMenu::backgroundColourId, Source::translucentDark, false},
    {juce::PopupMenu::textColourId, Source::light, false},
    {juce::PopupMenu::headerTextColourId, Source::light, true},
    {juce::BubbleComponent::backgroundColourId, Source::translucentDark, false},
    {juce::BubbleComponent::outlineColourId, Source::translucentLight, false},
    {juce::TooltipWindow::textColourId, Source::translucentLight, false},
    {juce::Slider::textBoxBackgroundColourId, Source::translucentDark, false},
    {juce::Slider::textBoxOutlineColourId, Source::translucentLight, false},
    {juce::Slider::textBoxHighlightColourId, Source::translucentLight, false},
    {juce::Slider::textBoxTextColourId, Source::translucentLight, false},
    {juce::TextEditor::textColourId, Source::translucentLight, true},
};
} // namespace

void applyMenuColourScheme(juce::LookAndFeel& laf, juce::Colour dark, juce::Colour light, juce::uint8 alpha,
                           MenuColourRows rows)
{
    // withAlpha replaces the alpha rather than scaling it. With the default 0xd9, both variants
    // become 217/255, about 85% opaque, whatever their own alpha was.
    const auto translucentDark = dark.withAlpha(alpha);
    const auto translucentLight = light.withAlpha(alpha);

    for (const auto& row : kMenuColourScheme)
    {
        if (row.optional && rows == MenuColourRows::withoutHeaderAndEditorText)
            continue;
        // A light row keeps light's own alpha untouched.
        const auto colour = row.source == Source::light             ? light
                            : row.source == Source::translucentDark ? translucentDark
                                                                    : translucentLight;
        laf.setColour(row.colourId, colour);
    }
}

} // namespace tessmark
