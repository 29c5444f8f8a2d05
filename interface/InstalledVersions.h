#pragma once

#include "runtime/strings/Str.h"

#include <cstdint>

// The versions of the installed data sets: the "Version Number" of the version
// records "Molvix" (required: its absence is the fatal not-found report),
// "Application" and "Channel" (0 when absent). Read once, from the archives mounted
// at the first use, and kept for the life of the process.
class CInstalledVersions
{
public:
    static CInstalledVersions& GetInstance();

    CInstalledVersions(const CInstalledVersions&) = delete;
    CInstalledVersions& operator=(const CInstalledVersions&) = delete;

    int32_t GetMolvixVersion() const { return m_MolvixVersion; }
    int32_t GetApplicationVersion() const { return m_ApplicationVersion; }
    int32_t GetChannelVersion() const { return m_ChannelVersion; }
    CStr GetMolvixVersionText() const;
    CStr GetApplicationVersionText() const;
    CStr GetChannelVersionText() const;

private:
    CInstalledVersions();
    ~CInstalledVersions() = default;

    // The numbers, not the records: a later opening of the libraries rescans them and
    // deletes the records it read.
    int32_t m_MolvixVersion = 0;
    int32_t m_ApplicationVersion = 0;
    int32_t m_ChannelVersion = 0;
};
