#pragma once

#include <cstdint>

// The processor's own identification. On a processor family without CPUID every
// query fails and every probe reports the instruction as unusable.

// Runs CPUID with the leaf; registers receive EAX, EBX, ECX, EDX. False when the
// processor has no CPUID instruction or does not know the leaf.
bool PlatformCpuId(uint32_t leaf, uint32_t registers[4]);

// Executes one MMX instruction (a register exclusive-or'ed with itself) and, when it
// ran, EMMS, so the floating-point unit is left in its normal state. False when the
// instruction faults.
bool PlatformProbeMmx();
