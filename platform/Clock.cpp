/*
 * Serves the time from the monotonic clock or from a pinned value, and leaves each reading behind
 * in milliseconds for callers that want a cheap stamp.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace {

// A pinned value of -1 means "not pinned"; the monotonic clock never reads negative.
std::atomic<int64_t> g_PinnedNanoseconds{-1};
std::atomic<uint32_t> g_RecentTickCount{0};

int64_t Remember(int64_t nanoseconds)
{
    // The cast keeps the low 32 bits: 4294967297 ms is stored as 1.
    g_RecentTickCount.store(static_cast<uint32_t>(nanoseconds / 1000000), std::memory_order_relaxed);
    return nanoseconds;
}

} // namespace

int64_t PlatformClockNanoseconds()
{
    const int64_t pinned = g_PinnedNanoseconds.load(std::memory_order_relaxed);
    if (pinned >= 0)
        return Remember(pinned);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Remember(int64_t(now.tv_sec) * PlatformClockFrequency() + now.tv_nsec);
}

uint32_t PlatformTickCount() { return static_cast<uint32_t>(PlatformClockNanoseconds() / 1000000); }

uint32_t PlatformRecentTickCount() { return g_RecentTickCount.load(std::memory_order_relaxed); }

void PinPlatformClock(int64_t nanoseconds)
{
    // Negative values become 0, since -1 would unpin the clock.
    g_PinnedNanoseconds.store(nanoseconds < 0 ? 0 : nanoseconds);
    Remember(nanoseconds < 0 ? 0 : nanoseconds);
}

// The recent tick count keeps the pinned time until the next reading.
void UnpinPlatformClock() { g_PinnedNanoseconds.store(-1); }
