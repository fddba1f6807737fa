#pragma once

#include "analysis/IrAnalysis.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tessmark::render
{

/** One analysed impulse response with what it belongs to. */
struct AnalysisEntry
{
    juce::String name;      // the preset, or "impulse response"
    juce::String algorithm; // as the Type parameter shows it
    juce::String settings;  // every parameter as the plug-in displays it
    juce::String output;    // the file rendered with these settings, if any
    analysis::IrAnalysis ir;
};

/** Decay times per band in rows; for one response. */
juce::String formatTable(const AnalysisEntry& entry);

/** One line per response: broadband figures and T30 per band. */
juce::String formatSummary(const std::vector<AnalysisEntry>& entries);

/** Seconds and dB as numbers, a figure that could not be measured as null. */
juce::String formatJson(const std::vector<AnalysisEntry>& entries);

juce::String bandLabel(double centreHz);

} // namespace tessmark::render
