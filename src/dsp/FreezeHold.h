#pragma once

#include "dsp/OnePoleSmoother.h"

namespace tessmark
{

/** A frozen tail holds from the sample at which the freeze smoother has settled at 1: from then on a
    network runs its loop without loss (no input, no damping or band-limiting, delays read at whole
    samples and kept still, no saturation), so the tail sustains for as long as Freeze stays on. Before that
    sample, and from the release on, the network runs as ever, so a network never frozen is untouched. */
namespace freezehold
{

/** Whether the smoother holds the network now: target 1 and settled there. */
inline bool holding(const OnePoleSmoother& freeze)
{
    return freeze.target == 1.0f && freeze.settled();
}

/** How many of the next n samples run before the hold starts (n when it does not start within them). */
inline int samplesBeforeHold(const OnePoleSmoother& freeze, int n)
{
    if (freeze.target != 1.0f)
        return n;
    OnePoleSmoother probe = freeze;
    int m = 0;
    while (m < n && !probe.settled())
    {
        probe.step();
        ++m;
    }
    return m;
}

} // namespace freezehold
} // namespace tessmark
