// The readout's words for values: nothing the LED face could show as a digit.
#include "editor/ReadoutText.h"

#include <gtest/gtest.h>

using namespace tessmark;

// Each host string is turned into LED text. Letters become capitals, for example "Hz" becomes
// "HZ". Digits, signs, "%" and "|" pass through unchanged, and an empty string stays empty.
TEST(ReadoutText, UnitsBecomeWordsTheLedFaceCannotTakeForDigits)
{
    const struct
    {
        const char* host;
        const char* shown;
    } cases[] = {
        {"1.3 s", "1.3 SEC"},
        {"12.5 ms", "12.5 MS"},
        {"48 %", "48 %"},
        {"16000 Hz", "16000 HZ"},
        {"-3 dB", "-3 DB"},
        {"12 st", "12 ST"},
        {"Room B", "ROOM B"},
        {"100% | 40%", "100% | 40%"},
        {"RM", "RM"},
        {"ON", "ON"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readout::ledText(c.host), c.shown) << c.host;
}

// Below 1000 ms the time shows in MS with one decimal, so 999.94 gives "999.9 MS". Below ten
// seconds it shows in SEC with two decimals, so 1349 gives "1.35 SEC". From ten seconds up one
// decimal is kept. A negative time shows its size, and infinity shows "-- SEC".
TEST(ReadoutText, DecayTimesKeepTwoDecimalsBelowTenSeconds)
{
    const struct
    {
        double ms;
        const char* shown;
    } cases[] = {
        {12.5, "12.5 MS"},     {999.94, "999.9 MS"},
        {1300.0, "1.30 SEC"},  {1349.0, "1.35 SEC"},
        {12400.0, "12.4 SEC"}, {20000.0, "20.0 SEC"},
        {-1300.0, "1.30 SEC"}, {std::numeric_limits<double>::infinity(), "-- SEC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readout::decayText(c.ms), c.shown) << c.ms;
}
