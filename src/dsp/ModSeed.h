#pragma once

#include <cstdint>

namespace tessmark
{

/** Where new oscillators get their random seed: from the clock by default, so modulation differs from
    run to run, or one fixed value for every oscillator constructed while it is set (tests). */
struct ModSeed
{
    /** Every oscillator constructed from now on starts with this seed. Thread-safe. */
    static void setFixed(int64_t seed);
    /** Back to clock seeds. Thread-safe. */
    static void clear();
    /** The seed for a new oscillator: the fixed one if set, otherwise clock readings mixed with a
        process-wide counter, so two oscillators made in the same microsecond still differ. */
    static int64_t next();
};

} // namespace tessmark
