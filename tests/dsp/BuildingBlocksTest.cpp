#include "dsp/AllpassChain4.h"
#include "dsp/Biquad.h"
#include "dsp/FixedAllpass.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/GlideDelay.h"
#include "dsp/InputDiffuser.h"
#include "dsp/ModAllpass.h"
#include "dsp/PitchShifter.h"
#include "dsp/Primes.h"
#include "dsp/SatOnePole.h"
#include "dsp/TptOnePole.h"

#include <gtest/gtest.h>

TEST(BuildingBlocks, Compiles)
{
    tessmark::GlideDelay d;
    d.prepare(48000.0, 100.0, 0.001);
    EXPECT_EQ(d.capacity, 4800);
}
