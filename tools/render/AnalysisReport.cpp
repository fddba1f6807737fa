/*
 * Turns impulse-response analyses into text. formatTable writes one entry as a block with a
 * band-by-band decay table, formatSummary writes one aligned row per entry under a shared header,
 * and formatJson writes every entry into a JSON array. The helpers fix the number formats, and a
 * non-finite value prints as "-" or "-inf".
 */
#include "AnalysisReport.h"

#include <cmath>

namespace tessmark::render
{
namespace
{
juce::String seconds(double value, int width)
{
    // Two decimals, right-aligned to the width; a decay time that is not finite prints as "-".
    return (std::isfinite(value) ? juce::String(value, 2) : juce::String("-")).paddedLeft(' ', width);
}

juce::String level(double db, int width)
{
    // Any non-finite level, such as the minus infinity of silence, prints as "-inf".
    return (std::isfinite(db) ? juce::String(db, 1) : juce::String("-inf")).paddedLeft(' ', width);
}

juce::var number(double value, int decimals)
{
    // Returns an empty var for a non-finite value; otherwise rounds to the given decimals, so
    // 1.23456 with 3 becomes round(1234.56) / 1000 = 1.235.
    if (!std::isfinite(value))
        return {};
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

juce::var decayObject(const analysis::DecayTimes& times)
{
    // The var made from the object holds it by reference count, so it needs no other owner.
    auto* object = new juce::DynamicObject();
    object->setProperty("edt", number(times.edt, 3));
    object->setProperty("t20", number(times.t20, 3));
    object->setProperty("t30", number(times.t30, 3));
    object->setProperty("rangeDb", number(times.rangeDb, 1));
    return object;
}
} // namespace

juce::String bandLabel(double centreHz)
{
    // Centres of 1000 Hz and above are written in kHz, lower ones in Hz.
    return centreHz >= 1000.0 ? juce::String(centreHz / 1000.0, 0) + " kHz"
                              : juce::String(centreHz, 0) + " Hz";
}

juce::String formatTable(const AnalysisEntry& entry)
{
    const auto& ir = entry.ir;
    juce::String text;
    // The algorithm appears in brackets only when present, and the settings line only when it is
    // not empty.
    text << entry.name << (entry.algorithm.isNotEmpty() ? " (" + entry.algorithm + ")" : juce::String())
         << "\n";
    if (entry.settings.isNotEmpty())
        text << "  " << entry.settings << "\n";
    text << "  impulse response " << juce::String(ir.lengthSeconds, 2) << " s at "
         << juce::String(ir.sampleRate, 0) << " Hz, onset " << juce::String(ir.onsetSeconds * 1000.0, 1)
         << " ms, peak " << level(ir.peakDb, 0) << " dBFS, IACC of the tail "
         << (std::isfinite(ir.iacc) ? juce::String(ir.iacc, 2) : juce::String("-")) << "\n\n";
    // Columns are a 10-wide label, then EDT, T20 and T30, each right-aligned in 8. The rows that
    // follow are broadband first, then one per octave band.
    text << "  " << juce::String("Band").paddedRight(' ', 10) << juce::String("EDT s").paddedLeft(' ', 8)
         << juce::String("T20 s").paddedLeft(' ', 8) << juce::String("T30 s").paddedLeft(' ', 8) << "\n";
    const auto row = [&text](const juce::String& label, const analysis::DecayTimes& t)
    {
        text << "  " << label.paddedRight(' ', 10) << seconds(t.edt, 8) << seconds(t.t20, 8)
             << seconds(t.t30, 8) << "\n";
    };
    row("broadband", ir.broadband);
    for (size_t b = 0; b < analysis::kNumOctaveBands; ++b)
        row(bandLabel(analysis::kOctaveCentresHz[b]), ir.bands[b]);
    return text;
}

juce::String formatSummary(const std::vector<AnalysisEntry>& entries)
{
    // The name column fits the longest name, but it is at least 6 (the width of "Preset") and at
    // most 28, plus 2 for a gap. Names of 4 and 35 letters give 30, and the longer name is cut to
    // 28 in its row.
    int nameWidth = 6;
    for (const auto& entry : entries)
        nameWidth = std::max(nameWidth, std::min(28, entry.name.length()));
    nameWidth += 2;

    juce::String text;
    text << juce::String("Preset").paddedRight(' ', nameWidth) << juce::String("Type").paddedRight(' ', 9);
    for (const auto* heading : {"EDT", "T20", "T30"})
        text << juce::String(heading).paddedLeft(' ', 6);
    text << "  |";
    // Band headings follow bandLabel's rule but use a bare "k", so that "8k" fits a 6-wide column.
    for (const double centre : analysis::kOctaveCentresHz)
        text << (centre >= 1000.0 ? juce::String(centre / 1000.0, 0) + "k" : juce::String(centre, 0))
                    .paddedLeft(' ', 6);
    text << "  |" << juce::String("Peak").paddedLeft(' ', 7) << juce::String("IACC").paddedLeft(' ', 6)
         << "\n";

    for (const auto& entry : entries)
    {
        const auto& ir = entry.ir;
        text << entry.name.substring(0, nameWidth - 2).paddedRight(' ', nameWidth)
             << entry.algorithm.paddedRight(' ', 9) << seconds(ir.broadband.edt, 6)
             << seconds(ir.broadband.t20, 6) << seconds(ir.broadband.t30, 6) << "  |";
        // Per band, only T30 is shown, under the octave headings.
        for (size_t b = 0; b < analysis::kNumOctaveBands; ++b)
            text << seconds(ir.bands[b].t30, 6);
        text << "  |" << level(ir.peakDb, 7)
             << (std::isfinite(ir.iacc) ? juce::String(ir.iacc, 2) : juce::String("-")).paddedLeft(' ', 6)
             << "\n";
    }
    text << "Seconds. EDT, T20, T30: broadband, by Schroeder backward integration of the impulse response;\n"
            "125 .. 8k: T30 per octave band; Peak: dBFS; IACC: of the tail from 80 ms after the onset.\n";
    return text;
}

juce::String formatJson(const std::vector<AnalysisEntry>& entries)
{
    juce::Array<juce::var> list;
    for (const auto& entry : entries)
    {
        const auto& ir = entry.ir;
        auto* object = new juce::DynamicObject();
        object->setProperty("name", entry.name);
        object->setProperty("algorithm", entry.algorithm);
        object->setProperty("settings", entry.settings);
        // The output key appears only when an output is set; every other key is written for each
        // entry.
        if (entry.output.isNotEmpty())
            object->setProperty("output", entry.output);
        object->setProperty("sampleRate", ir.sampleRate);
        object->setProperty("lengthSeconds", number(ir.lengthSeconds, 4));
        object->setProperty("onsetSeconds", number(ir.onsetSeconds, 4));
        object->setProperty("peakDbfs", number(ir.peakDb, 2));
        object->setProperty("iaccTail", number(ir.iacc, 3));
        object->setProperty("broadband", decayObject(ir.broadband));
        juce::Array<juce::var> bands;
        for (size_t b = 0; b < analysis::kNumOctaveBands; ++b)
        {
            auto band = decayObject(ir.bands[b]);
            // Each band's object gets its centre frequency added next to the decay fields.
            band.getDynamicObject()->setProperty("centreHz", analysis::kOctaveCentresHz[b]);
            bands.add(band);
        }
        object->setProperty("bands", bands);
        list.add(juce::var(object));
    }
    return juce::JSON::toString(juce::var(list)) + "\n";
}

} // namespace tessmark::render
