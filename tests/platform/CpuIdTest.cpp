/*
 * Checks the CPUID wrapper and the MMX probe on x86-64; on other processors no test is built.
 */
#include "platform/CpuId.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

#if defined(__x86_64__)

TEST(CpuId, ReportsTheVendorAndMmx)
{
    uint32_t registers[4] = {};
    ASSERT_TRUE(PlatformCpuId(0, registers));
    EXPECT_GE(registers[0], 1u) << "leaf 1 exists";
    // The registers are stored as EAX, EBX, ECX, EDX, but the vendor's twelve letters run EBX,
    // EDX, ECX, hence the order 1, 3, 2. The thirteenth byte ends the string.
    char vendor[13] = {};
    std::memcpy(vendor, &registers[1], 4);
    std::memcpy(vendor + 4, &registers[3], 4);
    std::memcpy(vendor + 8, &registers[2], 4);
    EXPECT_EQ(std::strlen(vendor), 12u) << vendor;
    ASSERT_TRUE(PlatformCpuId(1, registers));
    EXPECT_NE(registers[3] & 0x800000u, 0u) << "every x86-64 processor has MMX";
    EXPECT_FALSE(PlatformCpuId(0x7FFFFFFF, registers)) << "a leaf beyond the last";
}

void MarkHandler(int) {}

TEST(CpuId, MmxProbeRunsAndLeavesFloatingPointAndSignalsAsTheyWere)
{
    std::signal(SIGILL, MarkHandler);
    EXPECT_TRUE(PlatformProbeMmx());
    // std::signal returns the handler it replaces, which shows what the probe left installed.
    EXPECT_EQ(std::signal(SIGILL, SIG_DFL), &MarkHandler) << "the previous handler is back";
    // Without EMMS the x87 stack would be full of MMX state.
    volatile long double a = 1.5L;
    // volatile keeps the product from being computed at compile time.
    volatile long double b = 2.25L;
    EXPECT_EQ(a * b, 3.375L);
}

#endif

} // namespace
