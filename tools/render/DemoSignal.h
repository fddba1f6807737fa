#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tessmark::render
{

/** About five seconds of stereo material that shows a reverb off: a kick and a snare, a plucked phrase
    panned across, a sustained chord cut off sharply, and a lone click at the end whose tail is the
    impulse response. Synthesised, so nothing has to ship with the tool; the same at every rate up to
    the rate's own limit. Peaks at -6 dBFS. */
juce::AudioBuffer<float> makeDemoSignal(double sampleRate);

} // namespace tessmark::render
