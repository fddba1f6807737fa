#pragma once

#include <juce_core/juce_core.h>

namespace tessmark::readout
{

/** The readout's text for a value as hosts show it ("1.3 s", "12 %", "+2.0 dB"), in the capitals of the
    LED face and with units that cannot be taken for digits: a lone "s" there looks like a 5, so seconds
    read "SEC". Hosts keep their own texts. */
juce::String ledText(const juce::String& hostText);

/** A decay time for the readout: "12.5 MS", "1.30 SEC", "12.4 SEC". */
juce::String decayText(double milliseconds);

} // namespace tessmark::readout
