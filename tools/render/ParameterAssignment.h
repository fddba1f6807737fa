#pragma once

#include "CommandLine.h"

namespace tessmark
{
class KelvaneAudioProcessor;
}

namespace tessmark::render
{

/** The parameter index for a name or ID, case and blanks ignored ("Pre Delay", "predelay", "PRED");
    throws a usage error naming the valid ones. */
int findParameter(const juce::String& nameOrId);

/** The algorithm for a name ("Plate 2", "plate2") or number 0..10; throws a usage error otherwise. */
int findAlgorithm(const juce::String& nameOrNumber);

/** The normalised value an assignment asks for, read the way the plug-in's value field reads it (the
    parameter's getValueForText), after checking the number, its unit and its range. Param 1, Param 2
    and Time read by the algorithm the processor runs now. Throws a usage error. */
float normalisedValueFor(const KelvaneAudioProcessor& processor, int parameterIndex,
                         const juce::String& text);

/** Every parameter with its ID, unit and range for the algorithm the processor runs now. */
juce::String describeParameters(const KelvaneAudioProcessor& processor);

/** "Hall, Time 2.5 s, Mix 30 %, ..." : the parameters as the plug-in displays them. */
juce::String describeSettings(const KelvaneAudioProcessor& processor);

} // namespace tessmark::render
