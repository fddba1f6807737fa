#include "dsp/CpuFeatures.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tessmark::cpu
{

namespace
{
/** KELVANE_NO_AVX512=1 in the environment when the library loads forces the baseline builds, so that the
    path a processor without the extension takes can be measured on one that has it. Read once, at load:
    a host's process cannot change its mind halfway through a session. */
bool allowedByEnvironment() noexcept
{
    const char* value = std::getenv("KELVANE_NO_AVX512");
    return value == nullptr || std::strcmp(value, "1") != 0;
}

std::atomic<bool> avx512Allowed{allowedByEnvironment()};
} // namespace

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
