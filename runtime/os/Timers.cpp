/*
 * Passes the platform's clock readings on; only the tick count is cut down.
 */
#include "runtime/os/Timers.h"

#include "platform/Clock.h"

int64_t GetPerformanceCounter() { return PlatformClockNanoseconds(); }

int64_t GetPerformanceFrequency() { return PlatformClockFrequency(); }

// Mask differences as well: from 0xFFFFF0 to 0x10 is 0x20 ms across the wrap.
uint32_t GetTickCount24() { return PlatformTickCount() & 0xFFFFFF; }
