#include "editor/ReadoutText.h"

namespace tessmark::readout
{
namespace
{
struct UnitWord
{
    const char* unit; // as a parameter's text ends
    const char* word; // as the readout shows it
};

// Units the LED face would show as digits or in a case it does not have.
constexpr UnitWord kUnitWords[] = {
    {"s", "SEC"}, {"ms", "MS"}, {"Hz", "HZ"}, {"kHz", "KHZ"}, {"dB", "DB"}, {"st", "ST"},
};

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr double kTwoDecimalsBelowSeconds = 10.0;
} // namespace

juce::String ledText(const juce::String& hostText)
{
    juce::StringArray words;
    words.addTokens(hostText.trim(), " ", {});
    words.removeEmptyStrings();
    for (auto& word : words)
    {
        bool isUnit = false;
        for (const auto& unit : kUnitWords)
        {
            if (word == unit.unit)
            {
                word = unit.word;
                isUnit = true;
                break;
            }
        }
        if (!isUnit)
            word = word.toUpperCase();
    }
    return words.joinIntoString(" ");
}

juce::String decayText(double milliseconds)
{
    const double ms = std::abs(milliseconds);
    if (!std::isfinite(ms))
        return "-- SEC";
    if (ms < kMillisecondsPerSecond)
        return juce::String(ms, 1) + " MS";
    const double seconds = ms / kMillisecondsPerSecond;
    return juce::String(seconds, seconds < kTwoDecimalsBelowSeconds ? 2 : 1) + " SEC";
}

} // namespace tessmark::readout
