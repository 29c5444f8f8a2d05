#pragma once

#include "runtime/strings/GrowArray.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// Disk files and folders with the meaning the engine expects of them:
// - names compare ignoring case ('A'-'Z' folded), and '\' separates folders like '/';
//   a path component that does not exist exactly resolves to an entry of its folder
//   that differs from it only in case; new files keep the case they are given;
// - read-only is the owner's write bit, so it holds for every user, root included;
// - times are Windows file times: 64-bit counts of 100 ns since 1601-01-01 UTC;
// - a file created for writing is written beside its target and takes the target's
//   place when it is closed without error, so a crash never leaves a half-written file.
// Relative paths resolve against the process's current folder.

// Windows file time of the Unix epoch.
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

struct CDiskFileInfo
{
    bool m_IsFolder = false;
    bool m_ReadOnly = false;
    uint64_t m_Size = 0;
    // The birth time where the file system records one, else the last write time.
    uint64_t m_CreationTime = 0;
    uint64_t m_AccessTime = 0;
    uint64_t m_WriteTime = 0;
};

// False when nothing exists at the path.
bool PlatformGetFileInfo(const char* path, CDiskFileInfo& info);

// The path as the disk spells it: each component that exists in another case takes
// the disk's spelling; from the first missing component on, the path keeps the case
// it is given (a name to create). True when the whole path exists.
bool PlatformResolvePath(const char* path, CStr& resolved);

struct CDiskFindEntry
{
    CStr m_Name;
    bool m_IsFolder = false;
    uint64_t m_Size = 0;
    uint64_t m_WriteTime = 0;
};

// A file search: a folder and a name pattern with the wildcards '*' and '?', matched
// ignoring case, where a pattern ending in ".*" also matches names without a dot
// ("*.*" matches everything) and a pattern ending in '.' matches only names without
// one ("*." lists sub-folders and names without an extension). Like the system it
// stands in for, a wildcard search of a folder other than "/" also finds its "." and
// ".." entries. Results are sorted by name, ignoring case, so their order never
// depends on the disk.
class CDiskSearch
{
public:
    // True when anything matched.
    bool Run(const char* pattern);

    uint32_t GetCount() const { return m_Entries.GetCount(); }
    const CDiskFindEntry& GetEntry(uint32_t index) const { return m_Entries[index]; }

private:
    void Add(const char* name, bool isFolder, uint64_t size, uint64_t writeTime);
    void Sort();

    CGrowArray<CDiskFindEntry> m_Entries;
};

// Matching of one name against a search pattern (exposed for tests).
bool PlatformMatchPattern(const char* name, const char* pattern);

enum class EDiskOpenMode
{
    Read,        // must exist; reading only
    ReadWrite,   // must exist and not be read-only; reading and writing
    CreateWrite, // created or replaced on close; writing only
};

// An open disk file: buffered, with a position; reads and writes may alternate.
class CDiskHandle;

// Null when the file does not open: missing, a folder, or read-only for a write mode.
CDiskHandle* PlatformOpenFile(const char* path, EDiskOpenMode mode);
int32_t PlatformReadFile(CDiskHandle* file, void* buffer, int32_t count);
int32_t PlatformWriteFile(CDiskHandle* file, const void* data, int32_t count);
// Origin 0 is the start, 1 the position, 2 the end; a position before the start fails.
bool PlatformSeekFile(CDiskHandle* file, int64_t offset, int origin);
int64_t PlatformTellFile(CDiskHandle* file);
int64_t PlatformGetFileSize(CDiskHandle* file);
// Truncates, or extends with zero bytes; the position stays.
bool PlatformSetFileSize(CDiskHandle* file, int64_t size);
// False when written bytes could not be handed to the disk.
bool PlatformFlushFile(CDiskHandle* file);
// Closes and frees the handle; a file opened with CreateWrite replaces its target
// only now. False when any write failed (the target is then left as it was).
bool PlatformCloseFile(CDiskHandle* file);
// Closes and frees the handle; a file opened with CreateWrite leaves its target as it
// was.
void PlatformDiscardFile(CDiskHandle* file);

// True when this call created the folder; false when it exists (in any case) or
// cannot be made. The folder above must exist.
bool PlatformCreateFolder(const char* path);
// Removes a file; folders and read-only files are refused.
bool PlatformRemoveFile(const char* path);
bool PlatformSetReadOnly(const char* path, bool readOnly);
// Sets the last access and last write times given (null keeps one). Creation times
// cannot be set on this system.
bool PlatformSetFileTimes(const char* path, const uint64_t* accessTime, const uint64_t* writeTime);

// Creates a new empty file in the folder whose name starts with the prefix (cut to the
// characters that are safe in a file name) and ends in ".tmp"; true with its path.
bool PlatformCreateTempFile(const char* folder, const char* prefix, CStr& path);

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

// Forgets every remembered folder listing (tests and benchmarks).
void PlatformForgetFolderListings();
// Number of folder scans made so far (tests and benchmarks).
uint64_t PlatformGetFolderScanCount();
