/*
 * Converts between Unix times, Windows file times and calendar fields. Conversions to and from
 * file times pass through FileTimeFromUnixTime and UnixTimeFromFileTime, while the C library does
 * the calendar and time zone work. Calendar fields hold whole seconds, so a fraction is lost on
 * the way to them.
 */
#include "platform/FileTimes.h"

#include <ctime>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;

int64_t FloorSeconds(uint64_t fileTime)
{
    int64_t seconds = 0, nanoseconds = 0;
    UnixTimeFromFileTime(fileTime, seconds, nanoseconds);
    return seconds;
}

bool ToCalendar(uint64_t fileTime, bool local, CCalendarTime& out)
{
    // localtime_r need not read TZ itself, so a changed zone would otherwise go unnoticed.
    if (local)
        tzset();
    const time_t seconds = time_t(FloorSeconds(fileTime));
    struct tm fields;
    if (!(local ? localtime_r(&seconds, &fields) : gmtime_r(&seconds, &fields)))
        return false;
    out.m_Year = fields.tm_year + 1900;
    out.m_Month = fields.tm_mon + 1;
    out.m_Day = fields.tm_mday;
    out.m_Hour = fields.tm_hour;
    out.m_Minute = fields.tm_min;
    out.m_Second = fields.tm_sec;
    return true;
}

} // namespace

uint64_t FileTimeFromUnixTime(int64_t seconds, int64_t nanoseconds)
{
    // Anything below 100 ns is cut off: 250 ns become 2 ticks.
    return uint64_t(seconds * kTicksPerSecond + nanoseconds / 100 + int64_t(kFileTimeOfUnixEpoch));
}

void UnixTimeFromFileTime(uint64_t fileTime, int64_t& seconds, int64_t& nanoseconds)
{
    const int64_t ticks = int64_t(fileTime) - int64_t(kFileTimeOfUnixEpoch);
    seconds = ticks / kTicksPerSecond;
    int64_t rest = ticks % kTicksPerSecond;
    // Division rounds toward zero, so times before 1970 need a step down: -1 tick gives 0 seconds
    // and rest -1, which becomes second -1 and 999999900 ns.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    nanoseconds = rest * 100;
}

uint64_t PlatformGetSystemFileTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromUnixTime(now.tv_sec, now.tv_nsec);
}

bool PlatformLocalTimeToFileTime(const CCalendarTime& local, uint64_t& fileTime)
{
    tzset();
    struct tm fields{};
    fields.tm_year = local.m_Year - 1900;
    fields.tm_mon = local.m_Month - 1;
    fields.tm_mday = local.m_Day;
    fields.tm_hour = local.m_Hour;
    fields.tm_min = local.m_Minute;
    fields.tm_sec = local.m_Second;
    // A negative value makes mktime work out from the zone whether daylight saving applies.
    fields.tm_isdst = -1;
    fields.tm_wday = -1; // mktime sets it on success
    const time_t seconds = mktime(&fields);
    // The result -1 is also the valid second before the Unix epoch, so the weekday tells failure
    // instead. On failure fileTime stays untouched.
    if (fields.tm_wday < 0)
        return false;
    fileTime = FileTimeFromUnixTime(int64_t(seconds), 0);
    return true;
}

bool PlatformFileTimeToLocalTime(uint64_t fileTime, CCalendarTime& local) { return ToCalendar(fileTime, true, local); }

bool PlatformFileTimeToUtcTime(uint64_t fileTime, CCalendarTime& utc) { return ToCalendar(fileTime, false, utc); }
