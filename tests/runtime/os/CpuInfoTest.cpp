/*
 * Tests the MMX identification with a pretend processor, then once with the real one. The two fake
 * probes read and count in one global record, so each test has to reset it before identifying. The
 * answer depends on the CPUID feature bits, a trial run of the instruction and an environment
 * switch.
 */
#include "runtime/os/CpuInfo.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A pretend processor for the identification.
struct CFakeCpu
{
    bool hasCpuId = true;
    uint32_t features = 0x800000;
    bool mmxRuns = true;
    int cpuIdCalls = 0;
    int probes = 0;
};

CFakeCpu g_Cpu;

bool FakeCpuId(uint32_t leaf, uint32_t registers[4])
{
    ++g_Cpu.cpuIdCalls;
    if (!g_Cpu.hasCpuId)
        return false;
    registers[0] = 1;
    registers[1] = registers[2] = 0;
    // Feature bits are returned for leaf 1 only, in the last register (EDX), where bit 23,
    // 0x800000, reports MMX.
    registers[3] = leaf == 1 ? g_Cpu.features : 0;
    return true;
}

bool FakeProbeMmx()
{
    ++g_Cpu.probes;
    return g_Cpu.mmxRuns;
}

const CCpuProbes kFake = {FakeCpuId, FakeProbeMmx};

TEST(CpuInfo, MmxCountsOnlyWhenReportedAndUsable)
{
    CTestEnvironmentVariable on("ZELMORANTMOLVIX_NO_MMX", nullptr);
    struct Case
    {
        bool hasCpuId;
        uint32_t features;
        bool mmxRuns;
        uint8_t hasMmx;
        int probes;
    };
    const Case cases[] = {
        {true, 0x800000, true, 1, 1},
        {true, 0xFFFFFFFF, true, 1, 1},
        {true, 0x800000, false, 0, 1},  // reported, but the instruction faults
        {true, 0x7FFFFF, true, 0, 0},   // not reported: never executed
        {false, 0x800000, true, 0, 0},  // no CPUID at all
    };
    for (const Case& c : cases) {
        // Zeroing both counters here makes the expected probe count hold per case. 0x7FFFFF has
        // bits 0 to 22 set, so bit 23 is clear and the probe must not run.
        g_Cpu = {c.hasCpuId, c.features, c.mmxRuns, 0, 0};
        EXPECT_EQ(CCpuInfo::IdentifyMmx(kFake), c.hasMmx) << std::hex << c.features;
        EXPECT_EQ(g_Cpu.probes, c.probes) << std::hex << c.features;
    }
}

TEST(CpuInfo, EnvironmentSwitchesMmxOff)
{
    // The default fake processor has working MMX, so a 0 can come only from the switch. The value
    // "0" leaves MMX on.
    g_Cpu = {};
    {
        CTestEnvironmentVariable off("ZELMORANTMOLVIX_NO_MMX", "1");
        EXPECT_EQ(CCpuInfo::IdentifyMmx(kFake), 0);
        EXPECT_EQ(CCpuInfo::IdentifyMmx(CCpuInfo::GetSystemProbes()), 0);
        EXPECT_EQ(g_Cpu.probes, 0);
    }
    CTestEnvironmentVariable other("ZELMORANTMOLVIX_NO_MMX", "0");
    EXPECT_EQ(CCpuInfo::IdentifyMmx(kFake), 1);
}

TEST(CpuInfo, ThisProcessorIsIdentifiedOnce)
{
    const char* setting = std::getenv("ZELMORANTMOLVIX_NO_MMX");
    // Compared before the variable is changed below, because getenv's pointer need not survive
    // that.
    const bool switchedOff = setting && std::strcmp(setting, "1") == 0;
    CCpuInfo& first = CCpuInfo::GetInstance();
#if defined(__x86_64__)
    EXPECT_EQ(first.HasMmx(), switchedOff ? 0 : 1);
#endif
    const uint8_t answer = first.HasMmx();
    // A later change of the environment is not seen: the identification ran once.
    CTestEnvironmentVariable flip("ZELMORANTMOLVIX_NO_MMX", switchedOff ? "0" : "1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(&CCpuInfo::GetInstance(), &first);
        EXPECT_EQ(CCpuInfo::GetInstance().HasMmx(), answer);
    }
}

} // namespace
