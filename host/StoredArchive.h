#pragma once

// Stored zip archives written whole from members held in memory: the update packages
// of zm-sign and the archives zm-pack makes from a folder.

#include <cstdint>
#include <string>
#include <vector>

struct CArchiveMember
{
    std::string m_Name;     // with '/' between folders
    std::string m_Contents;
    uint64_t m_FileTime = 0; // 100 ns since 1601, as the engine keeps file times
};

// A file time of a time in seconds since 1970.
uint64_t FileTimeOfUnixTime(int64_t seconds);

// The members in the order given, replacing the file only when it was written whole.
bool WriteStoredArchive(const std::string& path, const std::vector<CArchiveMember>& members);
