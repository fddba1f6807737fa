/*
 * Hands out oscillator seeds: the set value while a fixed seed is on, otherwise a process-wide
 * counter folded with three clock readings through a bit mixer. The flag, value and counter are
 * atomics shared by every thread.
 */
#include "dsp/ModSeed.h"

#include <atomic>
#include <chrono>

namespace tessmark
{

namespace
{

std::atomic<bool> fixedSeedSet{false};
std::atomic<int64_t> fixedSeedValue{0};
std::atomic<uint64_t> seedCounter{0};

uint64_t mix(uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

uint64_t ticks(std::chrono::nanoseconds t)
{
    return static_cast<uint64_t>(t.count());
}

} // namespace

void ModSeed::setFixed(int64_t seed)
{
    fixedSeedValue.store(seed, std::memory_order_relaxed);
    // Raised with release after the value's store, so a next() whose acquire load sees the flag
    // also reads this value.
    fixedSeedSet.store(true, std::memory_order_release);
}

void ModSeed::clear()
{
    fixedSeedSet.store(false, std::memory_order_release);
}

int64_t ModSeed::next()
{
    if (fixedSeedSet.load(std::memory_order_acquire))
        return fixedSeedValue.load(std::memory_order_relaxed);

    using namespace std::chrono;
    uint64_t s = mix(seedCounter.fetch_add(1, std::memory_order_relaxed));
    s = mix(s ^ ticks(high_resolution_clock::now().time_since_epoch()));
    s = mix(s ^ ticks(steady_clock::now().time_since_epoch()));
    s = mix(s ^ ticks(system_clock::now().time_since_epoch()));
    return static_cast<int64_t>(s);
}

} // namespace tessmark
