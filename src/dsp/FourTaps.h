#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace tessmark
{

/** mem[a[k]] and mem[b[k]] for four index lanes k where b = a + offset lane by lane: two four-wide loads
    when a counts up by one from its first lane (four consecutive samples read at a delay that does not
    move, away from the memory's end), four single loads each otherwise. */
inline void loadFourTaps(const float* mem, __m128i a, __m128i b, int offset, __m128& atA, __m128& atB)
{
    const int first = _mm_cvtsi128_si32(a);
    const __m128i run = _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(a, run),
                                        _mm_cmpeq_epi32(b, _mm_add_epi32(run, _mm_set1_epi32(offset))))) ==
        0xffff)
    {
        atA = _mm_loadu_ps(mem + first);
        atB = _mm_loadu_ps(mem + first + offset);
        return;
    }
    alignas(16) int ia[4], ib[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ia), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(ib), b);
    atA = _mm_setr_ps(mem[ia[0]], mem[ia[1]], mem[ia[2]], mem[ia[3]]);
    atB = _mm_setr_ps(mem[ib[0]], mem[ib[1]], mem[ib[2]], mem[ib[3]]);
}

} // namespace tessmark
#endif
