#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace {

// A pinned value of -1 means "not pinned"; the monotonic clock never reads negative.
std::atomic<int64_t> g_PinnedNanoseconds{-1};

} // namespace

int64_t PlatformClockNanoseconds()
{
    const int64_t pinned = g_PinnedNanoseconds.load(std::memory_order_relaxed);
    if (pinned >= 0)
        return pinned;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * PlatformClockFrequency() + now.tv_nsec;
}

uint32_t PlatformTickCount() { return static_cast<uint32_t>(PlatformClockNanoseconds() / 1000000); }

void PinPlatformClock(int64_t nanoseconds) { g_PinnedNanoseconds.store(nanoseconds < 0 ? 0 : nanoseconds); }

void UnpinPlatformClock() { g_PinnedNanoseconds.store(-1); }
