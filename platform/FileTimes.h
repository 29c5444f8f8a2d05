#pragma once

#include <cstdint>

// Windows file times: 64-bit counts of 100 ns since 1601-01-01 UTC, so that stored
// times compare exactly; and calendar fields in local time or UTC.

// Windows file time of the Unix epoch.
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

// The file time of a Unix time (seconds and nanoseconds since 1970-01-01 UTC).
uint64_t FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds);
// The Unix time of a file time: whole seconds (rounded down) and the nanoseconds
// after them.
void UnixTimeFromFileTime(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds);

// Calendar fields; month 1-12, day 1-31.
struct CCalendarTime
{
    int m_Year = 0;
    int m_Month = 0;
    int m_Day = 0;
    int m_Hour = 0;
    int m_Minute = 0;
    int m_Second = 0;
};

uint64_t PlatformGetSystemFileTime();
// Local time of the process's time zone (TZ), read afresh on every call.
bool PlatformLocalTimeToFileTime(const CCalendarTime& local, uint64_t& fileTime);
bool PlatformFileTimeToLocalTime(uint64_t fileTime, CCalendarTime& local);
bool PlatformFileTimeToUtcTime(uint64_t fileTime, CCalendarTime& utc);
