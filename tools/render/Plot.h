#pragma once

#include "AnalysisReport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace tessmark::render
{

/** Energy decay curves per octave band over a spectrogram of the same response, on one time axis. */
juce::Image drawImpulseResponsePlot(const juce::AudioBuffer<float>& ir, double sampleRate,
                                    const AnalysisEntry& entry);

/** The plot as PNG bytes; throws runtimeError if JUCE cannot encode it. */
juce::MemoryBlock plotImpulseResponse(const juce::AudioBuffer<float>& ir, double sampleRate,
                                      const AnalysisEntry& entry);

} // namespace tessmark::render
