#pragma once

#include <cstdint>

// The performance counter and its ticks a second.
int64_t GetPerformanceCounter();
int64_t GetPerformanceFrequency();
// The millisecond tick count, low 24 bits: it wraps every 16777216 ms.
uint32_t GetTickCount24();
