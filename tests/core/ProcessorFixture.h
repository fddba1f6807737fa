#pragma once

#include "core/KelvaneAudioProcessor.h"

#include <memory>

namespace tessmark::test
{

/** A processor prepared like a host would: stereo in and out, one rate, one block size. */
inline std::unique_ptr<KelvaneAudioProcessor> makePreparedProcessor(double rate = 48000.0,
                                                                    int blockSize = 512)
{
    auto processor = std::make_unique<KelvaneAudioProcessor>();
    processor->setPlayConfigDetails(2, 2, rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    return processor;
}

/** Runs one block of silence so that parameter changes reach the engine. */
inline void runSilentBlock(KelvaneAudioProcessor& processor, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

inline void setPlain(KelvaneAudioProcessor& processor, int index, float plain)
{
    auto& parameter = processor.getParameter(index);
    parameter.setValueNotifyingHost(parameter.getRange().convertTo0to1(plain));
}

inline void selectAlgorithm(KelvaneAudioProcessor& processor, int algorithm)
{
    setPlain(processor, kType, static_cast<float>(algorithm));
    runSilentBlock(processor);
}

} // namespace tessmark::test
