/*
 * Draws an impulse response as a 1200 by 900 PNG: a title with name, algorithm and T30, a panel of
 * Schroeder decay curves for each measured octave band plus broadband, and a log-frequency
 * spectrogram. timeSpan fixes one time span from the broadband decay, and both panels draw their
 * time axis over it with drawTimeAxis. Decay curves are drawn from the analysed onset, while the
 * spectrogram's frames are placed from time zero; both use the same axis. The buffer's channels 0
 * and 1 are both read. plotImpulseResponse draws the image through drawImpulseResponsePlot and
 * encodes it.
 */
#include "Plot.h"

#include "CommandLine.h"
#include "analysis/IrAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace tessmark::render
{
namespace
{
constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr int kMarginLeft = 70, kMarginRight = 150, kTitleHeight = 64, kGap = 56, kMarginBottom = 48;
constexpr double kFloorDb = -80.0;         // decay curves
constexpr double kSpectrumRangeDb = 100.0; // spectrogram colours span this far below the loudest cell
constexpr double kLowestHz = 50.0;
// A 2048-sample frame, about 43 ms at 48 kHz.
constexpr int kFftOrder = 11; // 23 Hz bins at 48 kHz: the lowest octaves stay apart

const juce::Colour kBackground{0xff14161a};
const juce::Colour kPanel{0xff1d2026};
const juce::Colour kGrid{0xff343842};
const juce::Colour kText{0xffd8dbe2};

// The hue moves 0.12 per band from 0.02, so neighbouring bands stay easy to tell apart.
juce::Colour bandColour(size_t band)
{
    return juce::Colour::fromHSV(0.02f + 0.12f * static_cast<float>(band), 0.75f, 0.95f, 1.0f);
}

/** Dark blue through violet and orange to pale yellow: level reads as brightness. */
juce::Colour heat(float x)
{
    x = juce::jlimit(0.0f, 1.0f, x);
    const juce::Colour stops[] = {juce::Colour(0xff0b0c10), juce::Colour(0xff1f1a5c),
                                  juce::Colour(0xff7a1f7a), juce::Colour(0xffd9472b),
                                  juce::Colour(0xfff5b43a), juce::Colour(0xfffff4c2)};
    const float scaled = x * 5.0f;
    const int i = std::min(4, static_cast<int>(scaled));
    return stops[i].interpolatedWith(stops[i + 1], scaled - static_cast<float>(i));
}

// The curve starts at the onset sample, so end counts from the onset. Only that decay part gets
// the 5% margin. For example, an onset of 0.01 s and a fall below -80 dB after 96000 samples at 48
// kHz give 0.01 + 2.0 × 1.05 = 2.11 s. A curve that never reaches the floor runs its full length.
double timeSpan(const juce::AudioBuffer<float>& ir, double rate, const analysis::IrAnalysis& analysed)
{
    // Up to where the broadband decay reaches the floor of the plot, and at least a tenth of a second.
    const auto curve = analysis::schroederCurveDb(analysis::energyFrom(
        ir.getReadPointer(0), ir.getReadPointer(1), static_cast<size_t>(ir.getNumSamples()),
        static_cast<size_t>(analysed.onsetSeconds * rate)));
    size_t end = curve.size();
    for (size_t i = 0; i < curve.size(); ++i)
        if (curve[i] < kFloorDb)
        {
            end = i;
            break;
        }
    return std::max(0.1, analysed.onsetSeconds + static_cast<double>(end) / rate * 1.05);
}

/** 1, 2 or 5 times a power of ten, giving about `count` steps over the span. */
double niceStep(double span, int count)
{
    const double raw = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw)
            return m * magnitude;
    return 10.0 * magnitude;
}

void drawTimeAxis(juce::Graphics& g, juce::Rectangle<int> area, double seconds)
{
    // Steps under 0.1 s are labelled in ms, steps under 1 s with one decimal, and longer ones
    // whole. The 1e-9 slack keeps the final tick at exactly seconds despite the summing drift in
    // t.
    const double step = niceStep(seconds, 10);
    g.setFont(13.0f);
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const auto x = static_cast<float>(area.getX() + t / seconds * area.getWidth());
        g.setColour(kGrid);
        g.drawVerticalLine(juce::roundToInt(x), static_cast<float>(area.getY()),
                           static_cast<float>(area.getBottom()));
        g.setColour(kText);
        const auto label =
            step < 0.1 ? juce::String(t * 1000.0, 0) + " ms" : juce::String(t, step < 1.0 ? 1 : 0) + " s";
        g.drawText(label, juce::roundToInt(x) - 40, area.getBottom() + 4, 80, 16,
                   juce::Justification::centred);
    }
}

void drawDecayCurves(juce::Graphics& g, juce::Rectangle<int> area, const juce::AudioBuffer<float>& ir,
                     double rate, const analysis::IrAnalysis& analysed, double seconds)
{
    g.setColour(kPanel);
    g.fillRect(area);
    g.setFont(13.0f);
    // 0 dB sits at the top and kFloorDb at the bottom, with a line every 10 dB.
    for (double db = 0.0; db >= kFloorDb; db -= 10.0)
    {
        const auto y = juce::roundToInt(area.getY() + db / kFloorDb * area.getHeight());
        g.setColour(kGrid);
        g.drawHorizontalLine(y, static_cast<float>(area.getX()), static_cast<float>(area.getRight()));
        g.setColour(kText);
        g.drawText(juce::String(db, 0) + " dB", area.getX() - 66, y - 8, 60, 16,
                   juce::Justification::centredRight);
    }
    drawTimeAxis(g, area, seconds);

    const auto n = static_cast<size_t>(ir.getNumSamples());
    const auto onset = static_cast<size_t>(analysed.onsetSeconds * rate);
    // Each pixel column maps to a time after the onset, since the curves start there. Columns
    // before the onset are skipped. The path stops at the first sample past the curve's end,
    // non-finite, or below the floor, so no line runs off the bottom of the panel.
    const auto drawCurve = [&](const std::vector<double>& curve, juce::Colour colour, float thickness)
    {
        juce::Path path;
        bool started = false;
        for (int px = 0; px <= area.getWidth(); ++px)
        {
            const double t = seconds * px / area.getWidth() - analysed.onsetSeconds;
            if (t < 0.0)
                continue;
            const auto i = static_cast<size_t>(t * rate);
            if (i >= curve.size() || !std::isfinite(curve[i]) || curve[i] < kFloorDb)
                break;
            const auto x = static_cast<float>(area.getX() + px);
            const auto y = static_cast<float>(area.getY() + curve[i] / kFloorDb * area.getHeight());
            if (started)
                path.lineTo(x, y);
            else
                path.startNewSubPath(x, y);
            started = true;
        }
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(thickness));
    };

    auto legend = juce::Rectangle<int>(area.getRight() + 14, area.getY() + 4, kMarginRight - 20, 18);
    // Unmeasured bands get neither a curve nor a legend row. Rows step down 20 px, and broadband
    // is drawn last so it lies on top and takes the last legend row.
    for (size_t b = 0; b < analysis::kNumOctaveBands; ++b)
    {
        if (!analysed.bandMeasured[b])
            continue;
        // Each channel is filtered into the band separately, and energyFrom then combines the two
        // from the onset.
        const auto left = analysis::octaveBand(ir.getReadPointer(0), n, rate, analysis::kOctaveCentresHz[b]);
        const auto right = analysis::octaveBand(ir.getReadPointer(1), n, rate, analysis::kOctaveCentresHz[b]);
        drawCurve(analysis::schroederCurveDb(analysis::energyFrom(left.data(), right.data(), n, onset)),
                  bandColour(b), 1.5f);
        g.setColour(bandColour(b));
        g.fillRect(legend.getX(), legend.getCentreY() - 1, 18, 3);
        g.setColour(kText);
        g.drawText(bandLabel(analysis::kOctaveCentresHz[b]), legend.withTrimmedLeft(26),
                   juce::Justification::centredLeft);
        legend.translate(0, 20);
    }
    drawCurve(analysis::schroederCurveDb(
                  analysis::energyFrom(ir.getReadPointer(0), ir.getReadPointer(1), n, onset)),
              juce::Colours::white, 2.5f);
    g.setColour(juce::Colours::white);
    g.fillRect(legend.getX(), legend.getCentreY() - 1, 18, 3);
    g.setColour(kText);
    g.drawText("broadband", legend.withTrimmedLeft(26), juce::Justification::centredLeft);
}

void drawSpectrogram(juce::Graphics& g, juce::Rectangle<int> area, const juce::AudioBuffer<float>& ir,
                     double rate, double seconds)
{
    // One FFT frame per pixel column, centred on that column's time from zero. Samples outside the
    // buffer stay zero, and the frame is the mean of both channels.
    const int fftSize = 1 << kFftOrder;
    const int columns = area.getWidth();
    const int rows = area.getHeight();
    const double topHz = std::min(20000.0, rate / 2.0);
    juce::dsp::FFT fft(kFftOrder);
    juce::dsp::WindowingFunction<float> window(static_cast<size_t>(fftSize),
                                               juce::dsp::WindowingFunction<float>::hann, false);
    // Twice the FFT size, which is the room JUCE's frequency-only transform needs.
    std::vector<float> frame(static_cast<size_t>(2 * fftSize));
    std::vector<float> levels(static_cast<size_t>(columns * rows), -1000.0f);
    float loudest = -1000.0f;

    for (int column = 0; column < columns; ++column)
    {
        const auto centre = static_cast<int>(seconds * (column + 0.5) / columns * rate);
        std::fill(frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
        {
            const int s = centre - fftSize / 2 + i;
            if (s >= 0 && s < ir.getNumSamples())
                frame[static_cast<size_t>(i)] = 0.5f * (ir.getSample(0, s) + ir.getSample(1, s));
        }
        window.multiplyWithWindowingTable(frame.data(), static_cast<size_t>(fftSize));
        fft.performFrequencyOnlyForwardTransform(frame.data(), true);
        for (int row = 0; row < rows; ++row)
        {
            // Rows on a logarithmic frequency scale, the top row highest.
            const double hz = kLowestHz * std::pow(topHz / kLowestHz, 1.0 - (row + 0.5) / rows);
            // The nearest bin is taken without averaging, and the clamp keeps clear of DC and
            // Nyquist. At 48 kHz, 50 Hz is 2.13 bins and rounds to bin 2, so neighbouring low rows
            // repeat the same bin.
            const int bin = juce::jlimit(1, fftSize / 2 - 1, juce::roundToInt(hz / rate * fftSize));
            // A bin of zero magnitude reads as -1000 dB.
            const float level = juce::Decibels::gainToDecibels(frame[static_cast<size_t>(bin)], -1000.0f);
            levels[static_cast<size_t>(row * columns + column)] = level;
            loudest = std::max(loudest, level);
        }
    }

    // Colour is level relative to the loudest cell: the loudest maps to 1 and 100 dB below it to
    // 0. For example, with the loudest at -10 dB, a cell at -60 dB gives (-50 + 100) / 100 = 0.5.
    juce::Image picture(juce::Image::RGB, columns, rows, false);
    {
        // The inner block ends the bitmap access before the image is drawn.
        juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                const float level = levels[static_cast<size_t>(row * columns + column)];
                pixels.setPixelColour(
                    column, row,
                    heat(static_cast<float>((static_cast<double>(level - loudest) + kSpectrumRangeDb) /
                                            kSpectrumRangeDb)));
            }
    }
    g.drawImageAt(picture, area.getX(), area.getY());

    g.setFont(13.0f);
    for (const double hz : {100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    {
        if (hz > topHz)
            break;
        // The same log mapping as the rows, so the labels sit on their frequencies. At 32 kHz,
        // topHz is 16 kHz and the loop stops before the 20 kHz line.
        const auto y = juce::roundToInt(
            area.getY() + (1.0 - std::log(hz / kLowestHz) / std::log(topHz / kLowestHz)) * rows);
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.drawHorizontalLine(y, static_cast<float>(area.getX()), static_cast<float>(area.getRight()));
        g.setColour(kText);
        g.drawText(hz >= 1000.0 ? juce::String(hz / 1000.0, 0) + " kHz" : juce::String(hz, 0) + " Hz",
                   area.getX() - 66, y - 8, 60, 16, juce::Justification::centredRight);
    }
    drawTimeAxis(g, area, seconds);

    // Colour scale.
    const auto scale = juce::Rectangle<int>(area.getRight() + 14, area.getY(), 16, area.getHeight());
    // The top of the bar is heat(1), the loudest cell, to match the "0 dB" label.
    for (int y = 0; y < scale.getHeight(); ++y)
    {
        g.setColour(heat(1.0f - static_cast<float>(y) / static_cast<float>(scale.getHeight())));
        g.fillRect(scale.getX(), scale.getY() + y, scale.getWidth(), 1);
    }
    g.setColour(kText);
    g.drawText("0 dB", scale.getRight() + 6, scale.getY(), 60, 16, juce::Justification::centredLeft);
    g.drawText("-" + juce::String(kSpectrumRangeDb, 0) + " dB", scale.getRight() + 6, scale.getBottom() - 16,
               70, 16, juce::Justification::centredLeft);
}
} // namespace

juce::Image drawImpulseResponsePlot(const juce::AudioBuffer<float>& ir, double rate,
                                    const AnalysisEntry& entry)
{
    // The panel sizes follow from the constants: each panel is (900 - 64 - 56 - 48 - 24) / 2 = 354
    // px high and 1200 - 70 - 150 = 980 px wide. The decay panel starts at y = 84 and the
    // spectrogram 56 px below its bottom.
    juce::Image image(juce::Image::RGB, kWidth, kHeight, true);
    juce::Graphics g(image);
    g.fillAll(kBackground);

    const double seconds = timeSpan(ir, rate, entry.ir);
    g.setColour(kText);
    g.setFont(juce::Font(20.0f, juce::Font::bold));
    juce::String title = entry.name;
    // The algorithm is added only when it differs from the name, and T30 only when the analysis
    // produced a finite value.
    if (entry.algorithm.isNotEmpty() && entry.algorithm != entry.name)
        title << "  (" << entry.algorithm << ")";
    const auto t30 = entry.ir.broadband.t30;
    if (std::isfinite(t30))
        title << "   T30 " << juce::String(t30, 2) << " s";
    g.drawText(title, kMarginLeft, 8, kWidth - kMarginLeft - 20, 26, juce::Justification::centredLeft);
    g.setFont(12.0f);
    g.drawFittedText(entry.settings, kMarginLeft, 34, kWidth - kMarginLeft - 20, 24,
                     juce::Justification::centredLeft, 2);

    const int plotWidth = kWidth - kMarginLeft - kMarginRight;
    const int panelHeight = (kHeight - kTitleHeight - kGap - kMarginBottom - 24) / 2;
    const juce::Rectangle<int> decayArea(kMarginLeft, kTitleHeight + 20, plotWidth, panelHeight);
    const juce::Rectangle<int> spectrumArea(kMarginLeft, decayArea.getBottom() + kGap, plotWidth,
                                            panelHeight);

    g.setFont(14.0f);
    g.setColour(kText);
    g.drawText("Energy decay per octave band (Schroeder)", decayArea.getX(), decayArea.getY() - 20, plotWidth,
               18, juce::Justification::centredLeft);
    drawDecayCurves(g, decayArea, ir, rate, entry.ir, seconds);
    g.setFont(14.0f);
    g.setColour(kText);
    g.drawText("Spectrogram", spectrumArea.getX(), spectrumArea.getY() - 20, plotWidth, 18,
               juce::Justification::centredLeft);
    drawSpectrogram(g, spectrumArea, ir, rate, seconds);
    return image;
}

juce::MemoryBlock plotImpulseResponse(const juce::AudioBuffer<float>& ir, double rate,
                                      const AnalysisEntry& entry)
{
    const auto image = drawImpulseResponsePlot(ir, rate, entry);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    // A failed encoding becomes a runtime error, ending the run before any pending output is
    // committed.
    if (!png.writeImageToStream(image, stream))
        throw runtimeError("cannot encode the plot as PNG");
    return stream.getMemoryBlock();
}

} // namespace tessmark::render
