#pragma once

#include <cstdint>

// The processor's instruction probes, replaceable so the identification can be
// checked against processors other than the one running it.
struct CCpuProbes
{
    // CPUID with the leaf into EAX, EBX, ECX, EDX; false when there is no CPUID.
    bool (*m_pCpuId)(uint32_t leaf, uint32_t registers[4]);
    // One MMX instruction, then EMMS; false when it faults.
    bool (*m_pProbeMmx)();
};

// Whether MMX is both reported and usable, found once per process.
// ZELMORANTMOLVIX_NO_MMX=1 in the environment makes it answer false, so the plain
// drawing routines are taken.
class CCpuInfo
{
public:
    static CCpuInfo& GetInstance();

    uint8_t HasMmx() const { return m_MmxUsable; }

    // The identification itself: 1 when MMX is reported (CPUID leaf 1, EDX bit 23),
    // its instruction runs, and the environment does not switch it off.
    static uint8_t IdentifyMmx(const CCpuProbes& probes);
    static const CCpuProbes& GetSystemProbes();

    CCpuInfo(const CCpuInfo&) = delete;
    CCpuInfo& operator=(const CCpuInfo&) = delete;

private:
    CCpuInfo();

    uint8_t m_MmxUsable;
};
