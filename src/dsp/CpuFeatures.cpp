#include "dsp/CpuFeatures.h"

#include <atomic>

namespace tessmark::cpu
{

namespace
{
std::atomic<bool> avx512Allowed{true};
}

bool hasAvx512() noexcept
{
#if KELVANE_AVX512_PATH
    // The compiler's check includes the operating system's support for the extension's register state.
    static const bool has = []
    {
        __builtin_cpu_init(); // may run before the runtime's own constructor in a plug-in's library
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }();
    return has;
#else
    return false;
#endif
}

bool useAvx512() noexcept
{
    return avx512Allowed.load(std::memory_order_relaxed) && hasAvx512();
}

void allowAvx512(bool allowed) noexcept
{
    avx512Allowed.store(allowed, std::memory_order_relaxed);
}

} // namespace tessmark::cpu
