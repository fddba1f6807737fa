#pragma once

// libraryTanh for a step of several recursions at once, where one recursion's argument often needs expm1's
// reduction and the others rarely do.
//
// libraryTanhVectors<V, Chained, RidersSmall> takes the short path (no reduction) for the chained vectors
// only when all of them are small enough. When one recursion's argument is often above that bound (a
// bright filter's, at ordinary levels about two steps in five) while the others' nearly never are, the
// others then take the long path with it every time, and their chains grow by about a fifth for nothing.
// Here the vectors are grouped by how often they need the reduction, so that each group takes the long
// path only when one of its own lanes needs it: the same values to the bit (the short path is exact where
// it applies), shorter chains for the steady recursions.

#if defined(__SSE2__)
#include "dsp/FastMath.h"

#include <type_traits>

namespace tessmark
{

/** libraryTanh on V vectors, x = {steady chains..., the busy chain, riders...}: the first Steady vectors
    are recursions whose arguments rarely need expm1's reduction, vector Steady is one whose argument
    often does, and the rest ride along (their values are waited on by nobody this step). The short path
    goes to the steady ones whenever they are all small enough, to the busy one too when it is, and to the
    riders when they are and the busy one is.
    The first Ratios vectors come out as tanh(x) / x (1 where x is 0), the ratio a saturating one-pole's
    step takes (SatOnePoleLanes4::finishRatio), to the bit as the library's tanh divided by x: the
    recursions then wait on no sign or select between the two divisions. Where no lane reaches about 0.52
    (expm1's k is 0 or -1 there), the reduction skips the general k's conversions. */
template <int V, int Steady, int Ratios = 0> inline void libraryTanhChains(const __m128* x, __m128* y)
{
    static_assert(Steady >= 0 && Steady < V && Ratios >= 0 && Ratios <= V);
    __m128i absBits[V];
    int large = 0, far = 0;
    for (int v = 0; v < V; ++v)
    {
        absBits[v] = _mm_and_si128(_mm_castps_si128(x[v]), _mm_set1_epi32(0x7fffffff));
        large |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], _mm_set1_epi32(0x3f7fffff)));
        // expm1 takes k = -1 for 2|x| up to 0x3f851591 (about 1.5 ln 2), so |x| up to that bound's half.
        far |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], _mm_set1_epi32(0x3f051591)));
    }
    if (!inlinetanh::kAgrees || large != 0)
    {
        for (int v = 0; v < V; ++v)
        {
            y[v] = libraryTanh4(x[v]);
            if (v < Ratios)
            {
                const __m128 zero = _mm_cmpeq_ps(x[v], _mm_setzero_ps());
                y[v] = _mm_or_ps(_mm_and_ps(zero, _mm_set1_ps(1.0f)),
                                 _mm_andnot_ps(zero, _mm_div_ps(y[v], x[v])));
            }
        }
        return;
    }
    // expm1 reduces 2|x| above 0x3eb17218 (about 0.5 ln 2); doubling a float below 1 only adds one to its
    // exponent, so |x| is compared with that bound's half.
    const __m128i bound = _mm_set1_epi32(0x3e317218);
    const auto needs = [&](int from, int to)
    {
        int any = 0;
        for (int v = from; v < to; ++v)
            any |= _mm_movemask_epi8(_mm_cmpgt_epi32(absBits[v], bound));
        return any != 0;
    };
    const auto from = [&](auto unreduced)
    {
        constexpr int U = decltype(unreduced)::value;
        if (far != 0)
            inlinetanh4::tanh4SmallN<V, U, Ratios, false>(x, absBits, y);
        else
            inlinetanh4::tanh4SmallN<V, U, Ratios, true>(x, absBits, y);
    };
    if (needs(0, Steady))
        from(std::integral_constant<int, 0>{});
    else if (needs(Steady, Steady + 1))
        from(std::integral_constant<int, Steady>{});
    else if (needs(Steady + 1, V))
        from(std::integral_constant<int, Steady + 1>{});
    else
        inlinetanh4::tanh4SmallN<V, V, Ratios>(x, absBits, y);
}

} // namespace tessmark
#endif
