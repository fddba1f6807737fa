#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{
class KX_FloatParameterBase;

/** A number, in the units the parameter's text conversion reads, that reads back as `normalisedValue`
    (within a step far below anything the knob can show), with as few decimals as that allows. The
    display text is not always such a number: Time shows seconds above one second but reads
    milliseconds, Bode's band mix shows "100% | 50%", and most percentages are shown truncated. */
juce::String editableParameterText(const KX_FloatParameterBase& parameter, float normalisedValue);

} // namespace tessmark
