#include "core/KelvaneAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tessmark::KelvaneAudioProcessor();
}
