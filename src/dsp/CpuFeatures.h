#pragma once

// A network may carry a second build of its hottest loop for processors with the 512-bit vector
// extension (AVX-512 F and VL): the same operations in the same order, so the same bits, but with 32 vector
// registers and single-instruction selects, which keeps the long chains of the exact tanh out of memory.
// It stays on 128-bit registers, as the hand-written lanes are: the compiler's own loops would otherwise
// take 256 and 512 bits, which some processors run at lower clocks and others only after a warm-up each
// time they have gone unused for a while (a reverb that runs after other plug-ins pays that every block).
// KELVANE_AVX512_PATH says whether this build has such paths; KELVANE_AVX512_BUILD marks the function
// that is that second build (everything it calls is inlined into it and compiled for the extension too).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(KELVANE_NO_CPU_DISPATCH)
#define KELVANE_AVX512_PATH 1
#define KELVANE_AVX512_BUILD __attribute__((target("avx2,avx512f,avx512vl,prefer-vector-width=128"), flatten))
#define KELVANE_INLINE_BODY __attribute__((always_inline)) inline
#else
#define KELVANE_AVX512_PATH 0
#define KELVANE_AVX512_BUILD
#define KELVANE_INLINE_BODY inline
#endif

namespace tessmark::cpu
{

/** Whether this processor and its operating system run AVX-512 F and VL. */
bool hasAvx512() noexcept;

/** Whether networks prepared from now on take their AVX-512 builds: the processor has the extension and
    nobody has switched them off (KELVANE_NO_AVX512=1 in the environment when the library loads does). */
bool useAvx512() noexcept;

/** Tests and measurements switch the AVX-512 builds off (and on again) to compare them with the
    baseline; networks follow at their next preparation. */
void allowAvx512(bool allowed) noexcept;

} // namespace tessmark::cpu
