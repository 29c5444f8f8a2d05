#include "platform/CpuId.h"

#include <csetjmp>
#include <csignal>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZM_X86 1
#endif

namespace {

#ifdef ZM_X86

sigjmp_buf g_ProbeJump;

void OnIllegalInstruction(int) { siglongjmp(g_ProbeJump, 1); }

// Runs the instruction with SIGILL caught; false when it faulted. The previous
// handler is back in place afterwards.
bool RunsWithoutFault(void (*instruction)())
{
    struct sigaction probe = {};
    struct sigaction previous = {};
    probe.sa_handler = OnIllegalInstruction;
    sigemptyset(&probe.sa_mask);
    if (sigaction(SIGILL, &probe, &previous) != 0)
        return false;
    volatile bool ran = false;
    if (sigsetjmp(g_ProbeJump, 1) == 0) {
        instruction();
        ran = true;
    }
    sigaction(SIGILL, &previous, nullptr);
    return ran;
}

// The probe has to execute the real instruction; the compiler folds the equivalent
// intrinsics away, so it is written out.
void ExecuteMmxXor() { __asm__ volatile("pxor %%mm0, %%mm0\n\temms" ::: "mm0"); }

#endif

} // namespace

bool PlatformCpuId(uint32_t leaf, uint32_t registers[4])
{
#ifdef ZM_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid checks both that CPUID exists and that the leaf is within range.
    if (!__get_cpuid(leaf, &a, &b, &c, &d))
        return false;
    registers[0] = a;
    registers[1] = b;
    registers[2] = c;
    registers[3] = d;
    return true;
#else
    (void)leaf;
    (void)registers;
    return false;
#endif
}

bool PlatformProbeMmx()
{
#ifdef ZM_X86
    return RunsWithoutFault(ExecuteMmxXor);
#else
    return false;
#endif
}
