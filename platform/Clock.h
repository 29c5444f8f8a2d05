#pragma once

#include <cstdint>

// The process's monotonic clock (time since an arbitrary start, never set back).
// Tests may pin it to a value of their own; while pinned it does not advance.

// Nanoseconds; also the performance counter, at PlatformClockFrequency ticks per second.
int64_t PlatformClockNanoseconds();
constexpr int64_t PlatformClockFrequency() { return 1000000000; }

// Milliseconds in 32 bits: wraps every 2^32 ms, like the system tick count.
uint32_t PlatformTickCount();
// The tick count of the latest reading of the clock in the process (or of the pinned
// value), without reading it: a stamp that costs nothing, as fresh as the last caller
// that asked for the time (each menu frame does).
uint32_t PlatformRecentTickCount();

void PinPlatformClock(int64_t nanoseconds);
void UnpinPlatformClock();
