/*
 * Draws the decay curves of the three bands on a dB-over-time grid, with a legend that gives the
 * reverb time, and offers the same figures to accessibility. setSummary swaps in a new shared
 * summary and keeps the old one, which the timer cross-fades out over fadeMs. paint works out the
 * time axis from the current summary, then draws the grid, then the curves (or the flat frozen
 * lines), then the legend. Frozen replaces the curves with level lines and the figure with an
 * infinity sign; greyed only recolours. The legend text and the accessible value both come from
 * decayOf on the same summary.
 */
#include "ui/DecayDisplay.h"

#include "ui/LookAndFeelDrawing.h"

#include <cmath>
#include <limits>

namespace tessmark
{
namespace
{
/** The display's look, at the window's base size. */
struct DecayLook
{
    // Low, mid, high: the accent and two lighter tints of it, apart in brightness as well as hue.
    static constexpr juce::uint32 bandColours[analysis::kNumDecayBands] = {0xfff0a830, 0xfff7d08a,
                                                                           0xfffff4dc};
    // Indexed like bandColours and the summary's bands: 0 low, 1 mid, 2 high.
    static constexpr const char* bandNames[analysis::kNumDecayBands] = {"LOW", "MID", "HIGH"};
    static constexpr juce::uint32 ink = 0xffe8e0cb; // the panel's cream
    static constexpr juce::uint32 greyedCurve = 0xff6b6a64;
    static constexpr float gridAlpha = 0.16f;
    static constexpr float labelAlpha = 0.6f;
    static constexpr float curveWidth = 3.0f;
    static constexpr float padding = 10.0f;
    static constexpr float headerHeight = 38.0f;
    static constexpr float footerHeight = 26.0f;
    static constexpr float scaleWidth = 48.0f;
    static constexpr float decayTextHeight = 32.0f;
    static constexpr float legendTextHeight = 23.0f;
    static constexpr float scaleTextHeight = 21.0f;
    // The plot's bottom edge: the grid draws 0, -20, -40 and -60 dB, and each curve stops where it
    // first reaches this level.
    static constexpr double floorDb = -60.0;
    static constexpr double gridStepDb = 20.0;
    // At 60 ticks a second, a 150 ms fade takes about nine repaints.
    static constexpr double fadeMs = 150.0;
    static constexpr int fadeTimerHz = 60;
    static constexpr int maxTicks = 5;
};

/** 0.66, 2.4, 18: two figures that matter, at most one decimal from a second on. */
juce::String seconds(double value)
{
    // 0.657 gives "0.66", 2.43 gives "2.4", 17.6 gives "18".
    if (value < 1.0)
        return juce::String(value, 2);
    if (value < 10.0)
        return juce::String(value, 1);
    return juce::String(juce::roundToInt(value));
}

/** The decay time a user reads: T30, or T20 or EDT when the response is too short or too quiet for it. */
double decayOf(const analysis::DecayTimes& times)
{
    // The first finite figure in the order T30, T20, EDT; NaN when none is, which the callers show
    // as "-".
    for (double t : {times.t30, times.t20, times.edt})
        if (std::isfinite(t))
            return t;
    return std::numeric_limits<double>::quiet_NaN();
}

// The smallest step that splits the span into at most five parts: 2.3 s takes 0.5 (4.6 parts), and
// 0.06 s skips 0.01 (6 parts) for 0.02 (3). Spans over 50 s fall back to 10 and get more than five
// ticks.
double niceStep(double span)
{
    for (double step : {0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0})
        if (span / step <= DecayLook::maxTicks)
            return step;
    return 10.0;
}

// Read-only: the text is asked for afresh from the display each time, and anything written to it
// is ignored.
class DecayValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit DecayValue(DecayDisplay& d) : display(d) {}
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return display.getAccessibleValue(); }
    void setValueAsString(const juce::String&) override {}

private:
    DecayDisplay& display;
};
} // namespace

DecayDisplay::DecayDisplay()
{
    setName("decayDisplay");
    setTitle("Decay");
    // Clicks pass through to whatever lies beneath, and, since the component is not opaque, its
    // parent paints the background behind it.
    setInterceptsMouseClicks(false, false);
    setOpaque(false);
}

DecayDisplay::~DecayDisplay() = default;

std::unique_ptr<juce::AccessibilityHandler> DecayDisplay::createAccessibilityHandler()
{
    // An image role that carries a text value, so a screen reader can read the decay figures.
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::image, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{std::make_unique<DecayValue>(*this)});
}

void DecayDisplay::announceValue()
{
    // Does nothing when the component has no accessibility handler.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent(juce::AccessibilityEvent::valueChanged);
}

void DecayDisplay::setSummary(std::shared_ptr<const analysis::DecaySummary> summary)
{
    // The first summary (previous null) shows at once with fade 1 and no timer. Any later one
    // fades in from 0, and a call during a fade drops the summary that was fading out.
    previous = std::move(current);
    current = std::move(summary);
    fade = previous != nullptr ? 0.0f : 1.0f;
    fadeStartMs = juce::Time::getMillisecondCounterHiRes();
    if (fade < 1.0f)
        startTimerHz(DecayLook::fadeTimerHz);
    repaint();
    announceValue();
}

void DecayDisplay::setFrozen(bool shouldBeFrozen)
{
    // Nothing changes, so there is no repaint or announcement.
    if (frozen == shouldBeFrozen)
        return;
    frozen = shouldBeFrozen;
    repaint();
    announceValue();
}

void DecayDisplay::setGreyed(bool shouldBeGreyed)
{
    if (greyed == shouldBeGreyed)
        return;
    // Not announced: the accessible value does not depend on greyed.
    greyed = shouldBeGreyed;
    repaint();
}

void DecayDisplay::timerCallback()
{
    // Fade is worked out from the elapsed time, not from counted ticks, so late ticks do not slow
    // it: 75 ms in gives 0.5.
    fade = static_cast<float>(
        juce::jlimit(0.0, 1.0, (juce::Time::getMillisecondCounterHiRes() - fadeStartMs) / DecayLook::fadeMs));
    if (fade >= 1.0f)
    {
        stopTimer();
        // The outgoing summary is released as soon as it can no longer be seen.
        previous.reset();
    }
    repaint();
}

juce::String DecayDisplay::getDecayText() const
{
    // U+221E, the infinity sign.
    if (frozen)
        return juce::String("RT ") + juce::String::charToString(0x221e);
    // A missing or silent summary gives NaN, and the text becomes "RT -".
    const double decay = current != nullptr && !current->silent ? decayOf(current->broadband)
                                                                : std::numeric_limits<double>::quiet_NaN();
    return std::isfinite(decay) ? "RT " + seconds(decay) + " s" : juce::String("RT -");
}

juce::String DecayDisplay::getAccessibleValue() const
{
    // Frozen is checked first, so it reads "infinite" even before any summary has come.
    if (frozen)
        return "infinite, frozen";
    if (current == nullptr)
        return "being measured";
    if (current->silent)
        return "no sound";
    const auto figure = [](double t) { return std::isfinite(t) ? seconds(t) : juce::String("-"); };
    // Each band falls back to "-" on its own, e.g. "2.4 s; low 3.1, mid -, high 1.2 s".
    return figure(decayOf(current->broadband)) + " s; low " + figure(decayOf(current->bands[0])) + ", mid " +
           figure(decayOf(current->bands[1])) + ", high " + figure(decayOf(current->bands[2])) + " s";
}

juce::Rectangle<float> DecayDisplay::plotArea() const
{
    // 10 of padding on every side, then 38 for the header, 26 for the footer and 48 on the left
    // for the dB scale.
    auto area = getLocalBounds().toFloat().reduced(DecayLook::padding);
    area.removeFromTop(DecayLook::headerHeight);
    area.removeFromBottom(DecayLook::footerHeight);
    area.removeFromLeft(DecayLook::scaleWidth);
    return area;
}

DecayDisplay::Axis DecayDisplay::axisFor(const analysis::DecaySummary* summary) const
{
    Axis axis;
    // A missing or silent summary gives Axis's defaults.
    if (summary == nullptr || summary->silent)
        return axis;
    // Long enough for the slowest band to reach the floor, so every curve ends inside the picture.
    double end = summary->onsetSeconds;
    for (const auto& curve : summary->curvesDb)
    {
        std::size_t i = 0;
        // Counts the points still above the floor: at 0.01 s a point with 240 of them and an onset
        // of 0.02 s, that band ends at 2.42 s; the slowest band sets the end.
        while (i < curve.size() && static_cast<double>(curve[i]) > DecayLook::floorDb)
            ++i;
        end = std::max(end, summary->onsetSeconds + static_cast<double>(i) * summary->curveStepSeconds);
    }
    // At least 50 ms past the onset, so the span used as a divisor by the painters is never zero.
    axis.endSeconds = std::max(end, summary->onsetSeconds + 0.05);
    return axis;
}

void DecayDisplay::paintGrid(juce::Graphics& g, const Axis& axis) const
{
    const auto plot = plotArea();
    const juce::Colour ink(DecayLook::ink);
    const auto scaleFont = lookandfeel::fontFor(lookandfeel::Face::bold, DecayLook::scaleTextHeight);
    g.setFont(scaleFont);

    for (double db = 0.0; db >= DecayLook::floorDb; db -= DecayLook::gridStepDb)
    {
        // 0 dB lies on the top edge and -60 dB on the bottom; each label is right-aligned in the
        // scale column left of the plot.
        const float y = plot.getY() + static_cast<float>(db / DecayLook::floorDb) * plot.getHeight();
        g.setColour(ink.withAlpha(DecayLook::gridAlpha));
        g.fillRect(plot.getX(), y - 0.75f, plot.getWidth(), 1.5f);
        g.setColour(ink.withAlpha(DecayLook::labelAlpha));
        g.drawText(juce::String(juce::roundToInt(db)),
                   juce::Rectangle<float>(plot.getX() - DecayLook::scaleWidth, y - 12.0f,
                                          DecayLook::scaleWidth - 8.0f, 24.0f),
                   juce::Justification::centredRight, false);
    }

    const double span = axis.endSeconds - axis.startSeconds;
    const double step = niceStep(span);
    // Ticks count seconds from the axis start. The 1e-9 keeps a tick that falls on the span itself
    // from being lost to rounding in the repeated additions; only the last label gets " s".
    for (double t = step; t <= span + 1e-9; t += step)
    {
        const float x = plot.getX() + static_cast<float>(t / span) * plot.getWidth();
        g.setColour(ink.withAlpha(DecayLook::gridAlpha));
        g.fillRect(x - 0.75f, plot.getY(), 1.5f, plot.getHeight());
        g.setColour(ink.withAlpha(DecayLook::labelAlpha));
        const auto label =
            (step < 1.0 ? juce::String(t, step < 0.1 ? 2 : 1) : juce::String(juce::roundToInt(t))) +
            (t + step > span + 1e-9 ? " s" : "");
        // The last label may sit at the edge: it moves inside rather than being cut.
        const auto slot =
            juce::Rectangle<float>(x - 40.0f, plot.getBottom() + 2.0f, 80.0f, DecayLook::footerHeight)
                .constrainedWithin(getLocalBounds().toFloat().reduced(DecayLook::padding / 2.0f, 0.0f));
        g.drawText(label, slot, juce::Justification::centred, false);
    }
}

void DecayDisplay::paintCurves(juce::Graphics& g, const analysis::DecaySummary& summary, const Axis& axis,
                               float alpha) const
{
    if (summary.silent)
        return;
    const auto plot = plotArea();
    const double span = axis.endSeconds - axis.startSeconds;
    // Times map linearly across the plot; yAt clamps, so levels below the floor sit on the bottom
    // edge.
    const auto xAt = [&](double t)
    { return plot.getX() + static_cast<float>((t - axis.startSeconds) / span) * plot.getWidth(); };
    const auto yAt = [&](double db)
    {
        return plot.getY() +
               static_cast<float>(juce::jlimit(0.0, 1.0, db / DecayLook::floorDb)) * plot.getHeight();
    };

    // The pre-delay: a thin cream tick where the response begins.
    const float onsetX = xAt(summary.onsetSeconds);
    g.setColour(juce::Colour(DecayLook::ink).withAlpha(0.45f * alpha));
    g.fillRect(onsetX - 0.75f, plot.getY(), 1.5f, plot.getHeight());

    // High first, so the low band, in the strongest colour, lies on top.
    for (int b = analysis::kNumDecayBands - 1; b >= 0; --b)
    {
        const auto& curve = summary.curvesDb[static_cast<std::size_t>(b)];
        if (curve.empty())
            continue;
        // One point per unit of width at most: a long response has many thousands.
        const double perUnit = static_cast<double>(plot.getWidth()) * summary.curveStepSeconds / span;
        const std::size_t stride =
            std::max<std::size_t>(1, static_cast<std::size_t>(1.0 / std::max(perUnit, 1e-9)));
        juce::Path path;
        for (std::size_t i = 0; i < curve.size(); i += stride)
        {
            // A non-finite level is put just below the floor, which also ends the path at that
            // point.
            const double db =
                std::isfinite(curve[i]) ? static_cast<double>(curve[i]) : DecayLook::floorDb - 1.0;
            const auto p = juce::Point<float>(
                xAt(summary.onsetSeconds + static_cast<double>(i) * summary.curveStepSeconds), yAt(db));
            if (i == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
            // The path stops on the first point at or below the floor, so the curve ends on the
            // bottom edge.
            if (db <= DecayLook::floorDb)
                break;
        }
        const auto colour =
            greyed ? juce::Colour(DecayLook::greyedCurve) : juce::Colour(DecayLook::bandColours[b]);
        g.setColour(colour.withAlpha(alpha));
        g.strokePath(path, juce::PathStrokeType(DecayLook::curveWidth, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void DecayDisplay::paintFrozen(juce::Graphics& g, const Axis& axis) const
{
    // A frozen tail holds its level: three flat lines from where the response begins.
    const auto plot = plotArea();
    // The lines start at the current onset, or at 0 s when there is no audible summary.
    const double onset = current != nullptr && !current->silent ? current->onsetSeconds : 0.0;
    const float x = plot.getX() +
                    static_cast<float>((onset - axis.startSeconds) / (axis.endSeconds - axis.startSeconds)) *
                        plot.getWidth();
    for (int b = analysis::kNumDecayBands - 1; b >= 0; --b)
    {
        // Band 0 lies 2 below the top, with each later band 4.5 lower; drawn high first, at full
        // strength, with no fade.
        const float y = plot.getY() + 2.0f + static_cast<float>(b) * DecayLook::curveWidth * 1.5f;
        const auto colour =
            greyed ? juce::Colour(DecayLook::greyedCurve) : juce::Colour(DecayLook::bandColours[b]);
        g.setColour(colour);
        g.fillRect(juce::Rectangle<float>(x, y - DecayLook::curveWidth / 2.0f, plot.getRight() - x,
                                          DecayLook::curveWidth));
    }
}

void DecayDisplay::paintLegend(juce::Graphics& g) const
{
    auto header =
        getLocalBounds().toFloat().reduced(DecayLook::padding).removeFromTop(DecayLook::headerHeight);

    // "RT 2.4 s", right-aligned, in the bold face with the figure larger. Not the LED face of the
    // readout above: at 433 wide its decimal point all but vanishes ("36" for 3.6), its "s" reads as a
    // 5, and it has no infinity sign.
    g.setColour(greyed ? juce::Colour(DecayLook::greyedCurve) : juce::Colour(DecayLook::bandColours[0]));
    const auto text = getDecayText();
    // "RT 2.4 s" gives "2.4", "RT -" gives "-", and frozen gives the infinity sign; the unit is
    // drawn only when the text ends in " s".
    const auto figure =
        text.fromFirstOccurrenceOf("RT ", false, false).upToFirstOccurrenceOf(" ", false, false);
    const auto unit = text.endsWith(" s") ? juce::String(" s") : juce::String();
    // Each part takes a slot cut from the right edge, so they are drawn right to left: unit,
    // figure, then "RT ". The figure is 32 high, or 1.3 times that when frozen.
    const auto drawRight = [&g, &header](const juce::String& part, const juce::Font& font)
    {
        g.setFont(font);
        g.drawText(part, header.removeFromRight(font.getStringWidthFloat(part) + 1.0f),
                   juce::Justification::centredRight, false);
    };
    const auto bold = lookandfeel::fontFor(lookandfeel::Face::bold, DecayLook::legendTextHeight);
    drawRight(unit, bold);
    drawRight(figure, lookandfeel::fontFor(lookandfeel::Face::bold,
                                           DecayLook::decayTextHeight * (frozen ? 1.3f : 1.0f)));
    drawRight("RT ", bold);
    // 8 of space separate the reading from the legend, which fills the rest of the header from the
    // left.
    header.removeFromRight(8.0f);

    const auto legendFont = lookandfeel::fontFor(lookandfeel::Face::bold, DecayLook::legendTextHeight);
    g.setFont(legendFont);
    for (int b = 0; b < analysis::kNumDecayBands; ++b)
    {
        const juce::String name = DecayLook::bandNames[b];
        const float width = legendFont.getStringWidthFloat(name);
        // A 16-wide swatch, 6 of gap, then the name, with 16 left over before the next entry.
        auto slot = header.removeFromLeft(width + 38.0f);
        const auto colour =
            greyed ? juce::Colour(DecayLook::greyedCurve) : juce::Colour(DecayLook::bandColours[b]);
        g.setColour(colour);
        g.fillRoundedRectangle(slot.removeFromLeft(16.0f).withSizeKeepingCentre(16.0f, 5.0f), 2.5f);
        slot.removeFromLeft(6.0f);
        g.drawText(name, slot, juce::Justification::centredLeft, false);
    }
}

void DecayDisplay::paint(juce::Graphics& g)
{
    // Both summaries are drawn on the current summary's axis, so during a fade the outgoing curves
    // use the new time scale.
    const auto axis = axisFor(current.get());
    paintGrid(g, axis);
    if (frozen)
        paintFrozen(g, axis);
    else
    {
        // The two alphas always add up to 1 while the fade runs.
        if (previous != nullptr && fade < 1.0f)
            paintCurves(g, *previous, axis, 1.0f - fade);
        if (current != nullptr)
            paintCurves(g, *current, axis, fade);
    }
    paintLegend(g);
}

} // namespace tessmark
