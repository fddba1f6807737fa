/*
 * Implements the shared painting and sizing helpers that the look-and-feel classes forward their
 * JUCE overrides to. Each helper reads colours from the LookAndFeel or component it is handed, so
 * one routine serves several palettes. Menu rows, sizes and section headers take their font from
 * laf.getPopupMenuFont, which lets each class pick the face while the row geometry stays common.
 * drawMenuItem carves the row rectangle in a fixed order (icon strip, arrow strip, right margin),
 * and the text and shortcut get whatever remains. fontFor maps a Face to an embedded typeface and
 * falls back to the default font.
 */
#include "ui/LookAndFeelDrawing.h"

#include "resources/Typefaces.h"

namespace tessmark::lookandfeel
{
namespace
{
// Menu rows and boxes.
constexpr float kMenuCornerSize = 8.0f;
constexpr int kSeparatorInset = 5;
constexpr juce::uint32 kSeparatorDark = 0x33000000;
constexpr juce::uint32 kSeparatorLight = 0x66ffffff;
constexpr int kRowInset = 2;
constexpr int kHighlightInsetX = 4;
constexpr int kHighlightInsetY = 2;
// A font is at most the row height divided by 1.3; for a 52-unit row that is 40, exactly
// kMenuFontHeight.
constexpr float kMaxFontToRowHeight = 1.0f / 1.3f;
constexpr int kIconInset = 3;
constexpr float kTickDotDiameter = 10.0f;
constexpr float kTickDotOffset = 4.0f;
constexpr float kArrowToAscent = 0.6f;
constexpr int kTextRightMargin = 3;
constexpr float kShortcutHeightFactor = 0.75f;
constexpr float kShortcutHorizontalScale = 0.95f;
constexpr float kInactiveOpacity = 0.3f;
constexpr float kMenuOutline = 1.5f;
constexpr float kMenuOutlineAlpha = 0.35f;
constexpr float kHeaderHeightFactor = 0.62f;
constexpr float kHeaderTracking = 0.12f;
constexpr float kHeaderAlpha = 0.6f;
constexpr int kHeaderIndent = 16;
// Bubbles.
constexpr float kBubbleCornerSize = 6.0f;
constexpr float kBubbleOutline = 2.0f;
// Resize corner: four pairs of diagonal lines.
constexpr float kCornerLineFactor = 0.075f;
// Fractions of width and height at which each of the four light/dark line pairs meets the bottom
// and right edges.
constexpr float kCornerLineSteps[] = {0.0f, 0.3f, 0.6f, 0.9f};
} // namespace

// Separators return early. Otherwise the highlight, icon or tick dot, sub-menu arrow, text and
// shortcut are painted in that order, and each takes its strip off r so later parts stay clear of
// earlier ones.
void drawMenuItem(juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
                  bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                  const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon,
                  const juce::Colour* textColour, MenuRowStyle style)
{
    if (isSeparator)
    {
        auto r = area.reduced(kSeparatorInset, 0);
        // Skips just under half the height so the two 1-unit lines sit in the middle: a 14-unit
        // separator row skips 6, then draws at 6 and 7. jmin stops a zero-height row from asking
        // for more than it has.
        r.removeFromTop(juce::jmin(r.getHeight(), r.getHeight() / 2 - 1));
        g.setColour(juce::Colour(kSeparatorDark));
        g.fillRect(r.removeFromTop(1));
        g.setColour(juce::Colour(kSeparatorLight));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    // A per-item colour from the menu wins over the scheme's text colour; a highlight replaces
    // both below.
    auto colour = textColour != nullptr ? *textColour : laf.findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(kRowInset);

    if (isHighlighted)
    {
        g.setColour(laf.findColour(juce::PopupMenu::highlightedBackgroundColourId));
        // The rounded highlight is inset 4 by 2 inside r; jmax stops a very small row from
        // producing a negative width or height.
        if (style.highlight == MenuHighlight::rounded)
            g.fillRoundedRectangle(juce::Rectangle<int>(r.getX() + kHighlightInsetX,
                                                        r.getY() + kHighlightInsetY,
                                                        juce::jmax(0, r.getWidth() - 2 * kHighlightInsetX),
                                                        juce::jmax(0, r.getHeight() - 2 * kHighlightInsetY))
                                       .toFloat(),
                                   kMenuCornerSize);
        else
            g.fillRect(r);
        // Highlighted text takes its own colour so it contrasts with the highlight fill.
        colour = laf.findColour(juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour(colour);
    // setOpacity scales the alpha of the colour currently set on g, so it has to follow setColour.
    if (!isActive)
        g.setOpacity(kInactiveOpacity);

    auto font = laf.getPopupMenuFont();
    // The clamp uses the full row height, not r: a 39-unit row allows 30 units of font.
    const auto maxFontHeight = static_cast<float>(area.getHeight()) * kMaxFontToRowHeight;
    if (font.getHeight() > maxFontHeight)
        font.setHeight(maxFontHeight);
    g.setFont(font);

    // The icon strip is 5/4 of r's height, limited to r's width. A 52-unit row gives r a height of
    // 48 and a 60-wide strip, which the 3-unit inset turns into a 54 by 42 area. The strip is
    // taken even without an icon or tick, so all texts line up.
    const auto iconArea =
        r.removeFromLeft(juce::jmin(r.getWidth(), r.getHeight() * 5 / 4)).reduced(kIconInset).toFloat();
    if (icon != nullptr)
    {
        // onlyReduceInSize keeps small icons at their own size instead of scaling them up.
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    }
    else if (isTicked)
    {
        // A dot rather than a tick mark, and the entry in the accent: it reads at a third of the drawn
        // size.
        if (!isHighlighted)
            colour = juce::Colour(kAccent);
        g.setColour(colour);
        const auto centre = iconArea.getCentre();
        // Past the 10-unit minimum the diameter grows with the row: 52 × 0.22 = 11.44. The offset
        // scales with it to 4.576 and places the dot's top-left corner that far up and left of the
        // strip's centre.
        const auto diameter = juce::jmax(kTickDotDiameter, static_cast<float>(area.getHeight()) * 0.22f);
        const auto offset = kTickDotOffset * diameter / kTickDotDiameter;
        g.fillEllipse(centre.x - offset, centre.y - offset, diameter, diameter);
    }

    if (hasSubMenu)
    {
        // The arrow height follows the ascent of the unclamped popup font, not of the clamped font
        // set on g.
        const auto arrowH = kArrowToAscent * laf.getPopupMenuFont().getAscent();
        const auto stripWidth =
            juce::jmin(r.getWidth(), static_cast<int>(style.subMenuArrowWidthFactor * arrowH));
        // Taking the strip off r keeps the text clear of the arrow. The triangle starts at the
        // strip's left edge and points right, 0.6 arrow heights wide.
        const auto x = static_cast<float>(r.removeFromRight(stripWidth).getX());
        const auto cy = static_cast<float>(r.getCentreY());
        juce::Path arrow;
        arrow.addTriangle(x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + kArrowToAscent * arrowH, cy);
        g.fillPath(arrow);
    }

    // jmin stops the margin from exceeding an r that is already narrower than 3.
    r.removeFromRight(juce::jmin(kTextRightMargin, r.getWidth()));
    // One line only: text that is too long is squeezed horizontally and, if still too long, cut
    // with an ellipsis.
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle but is right-aligned, at 75% height and 95%
        // width, so a 40-unit font gives 30.
        auto shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * kShortcutHeightFactor);
        shortcutFont.setHorizontalScale(kShortcutHorizontalScale);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void drawMenuBackground(juce::LookAndFeel& laf, juce::Graphics& g, int width, int height)
{
    // The half-unit offset with one unit less in size puts the stroke on whole pixels; jmax keeps
    // a zero-size window from producing a negative rectangle.
    const juce::Rectangle<float> body(0.5f, 0.5f, static_cast<float>(juce::jmax(width - 1, 0)),
                                      static_cast<float>(juce::jmax(height - 1, 0)));
    // The whole area, corners too: a menu window that the platform makes opaque starts out white.
    g.fillAll(laf.findColour(juce::PopupMenu::backgroundColourId).withAlpha(1.0f));
    // A fine edge in the ink, so a dark menu stays apart from the dark panel it opens over.
    g.setColour(laf.findColour(juce::PopupMenu::textColourId).withMultipliedAlpha(kMenuOutlineAlpha));
    g.drawRect(body, kMenuOutline);
}

void drawMenuSectionHeader(juce::LookAndFeel& laf, juce::Graphics& g, const juce::Rectangle<int>& area,
                           const juce::String& text)
{
    auto font = laf.getPopupMenuFont();
    // Only the popup font's height is kept. The header is always the bold face at 62% of it, so 40
    // becomes 24.8.
    font = fontFor(Face::bold, font.getHeight() * kHeaderHeightFactor);
    font.setExtraKerningFactor(kHeaderTracking);
    g.setFont(font);
    g.setColour(laf.findColour(juce::PopupMenu::headerTextColourId).withMultipliedAlpha(kHeaderAlpha));
    // Uppercased, trimmed 16 units on both sides, and fitted to one line.
    g.drawFittedText(text.toUpperCase(), area.withTrimmedLeft(kHeaderIndent).withTrimmedRight(kHeaderIndent),
                     juce::Justification::centredLeft, 1);
}

void idealMenuItemSize(juce::LookAndFeel& laf, const juce::String& text, bool isSeparator,
                       int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // Separators get a fixed width and kMenuSeparatorHeight; their text is ignored.
        idealWidth = 50;
        idealHeight = kMenuSeparatorHeight;
        return;
    }
    // Never shorter than kMenuRowHeight, even when the menu asks for a smaller standard height.
    idealHeight = juce::jmax(standardMenuItemHeight, kMenuRowHeight);
    auto font = laf.getPopupMenuFont();
    // Measures with the same clamped font that drawMenuItem uses, so the width matches what is
    // drawn.
    font.setHeight(juce::jmin(font.getHeight(), static_cast<float>(idealHeight) * kMaxFontToRowHeight));
    // Room for the dot on the left and a sub-menu's arrow on the right.
    idealWidth = font.getStringWidth(text) + idealHeight * 2;
}

// The selected id is both scrolled to and preselected; in JUCE, 0 means nothing is selected. The
// minimum width keeps the menu at least as wide as the box.
juce::PopupMenu::Options comboBoxMenuOptions(juce::ComboBox& box)
{
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withInitiallySelectedItem(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(kMenuRowHeight);
}

// Prefers the target's parent. Without a target or a parent it returns the options' own parent
// component, which may be null.
juce::Component* parentForMenu(const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;
    return options.getParentComponent();
}

void drawFlatComboBox(juce::Graphics& g, int width, int height, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));

    const juce::Rectangle<int> outline(0, 0, width, height);
    // A focused, enabled box gets a 2-unit ring in the button colour. In every case the 1-unit
    // outline is then drawn over the outer unit.
    if (box.isEnabled() && box.hasKeyboardFocus(false))
    {
        g.setColour(box.findColour(juce::ComboBox::buttonColourId));
        g.drawRect(outline, 2);
    }
    else
    {
        g.setColour(box.findColour(juce::ComboBox::outlineColourId));
        g.drawRect(outline, 1);
    }
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(outline, 1);
}

juce::Label* createNamedComboLabel(juce::ComboBox& box)
{
    // The label starts with empty text, and the caller takes ownership of it.
    return new juce::Label(box.getName(), juce::String());
}

void drawCornerLines(juce::Graphics& g, int width, int height, juce::Colour light, juce::Colour dark)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // Lines are 7.5% of the shorter side thick, so a 20 by 20 corner gives 1.5. Each pair runs
    // from the bottom edge at w × i to the right edge at h × i, reaching one unit past the corner.
    // The dark line is shifted by t so it sits beside the light one.
    const auto t = juce::jmin(w, h) * kCornerLineFactor;
    for (const auto i : kCornerLineSteps)
    {
        g.setColour(light);
        g.drawLine(w * i, h + 1.0f, w + 1.0f, h * i, t);
        g.setColour(dark);
        g.drawLine(w * i + t, h + 1.0f, w + 1.0f, h * i + t, t);
    }
}

void drawBubbleBox(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Rectangle<float>& body)
{
    juce::Path box;
    // Fill and stroke share one path so the outline follows the fill's corners.
    box.addRoundedRectangle(body, kBubbleCornerSize);
    g.setColour(bubble.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillPath(box);
    g.setColour(bubble.findColour(juce::BubbleComponent::outlineColourId));
    g.strokePath(box, juce::PathStrokeType(kBubbleOutline));
}

juce::Font fontFor(Face face, float height)
{
    juce::Typeface::Ptr typeface;
    // Face::standard leaves the typeface null. A null from an embedded-face loader also falls back
    // to the default font.
    switch (face)
    {
    case Face::regular:
        typeface = resources::regularTypeface();
        break;
    case Face::bold:
        typeface = resources::boldTypeface();
        break;
    case Face::display:
        typeface = resources::displayTypeface();
        break;
    case Face::standard:
        break;
    }
    return (typeface != nullptr ? juce::Font(typeface) : juce::Font()).withHeight(height);
}

} // namespace tessmark::lookandfeel
