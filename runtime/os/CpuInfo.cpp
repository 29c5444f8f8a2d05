/*
 * Decides whether MMX may be used by three tests in order: the environment switch, the CPUID
 * report, then a real instruction. The first one that fails settles the answer as 0.
 */
#include "runtime/os/CpuInfo.h"

#include "platform/CpuId.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kMmxFeatureBit = 0x800000;

bool IsMmxSwitchedOff()
{
    // Only the exact text "1" counts; "01" or "yes" leaves MMX on.
    const char* value = std::getenv("ZELMORANTMOLVIX_NO_MMX");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

CCpuInfo::CCpuInfo() : m_MmxUsable(IdentifyMmx(GetSystemProbes())) {}

CCpuInfo& CCpuInfo::GetInstance()
{
    static CCpuInfo instance;
    return instance;
}

const CCpuProbes& CCpuInfo::GetSystemProbes()
{
    static const CCpuProbes probes = {PlatformCpuId, PlatformProbeMmx};
    return probes;
}

uint8_t CCpuInfo::IdentifyMmx(const CCpuProbes& probes)
{
    if (IsMmxSwitchedOff())
        return 0;
    uint32_t registers[4] = {};
    if (!probes.m_pCpuId(0, registers))
        return 0;
    if (!probes.m_pCpuId(1, registers) || (registers[3] & kMmxFeatureBit) == 0)
        return 0;
    return probes.m_pProbeMmx() ? 1 : 0;
}
