#pragma once

#include <juce_core/juce_core.h>

namespace tessmark
{
class KX_FloatParameterBase;

/** A number, in the units the parameter's text conversion reads, that reads back as `normalisedValue`
    (within a step far below anything the knob can show), with as few decimals as that allows and at
    most maxLength characters. Where no such number fits (a strongly skewed range right at its start),
    the closest one that fits. The display text is not always such a number: Time shows seconds above
    one second but reads milliseconds, Bode's band mix shows "100% | 50%", and most percentages are
    shown truncated. */
juce::String editableParameterText(const KX_FloatParameterBase& parameter, float normalisedValue,
                                   int maxLength);

} // namespace tessmark
