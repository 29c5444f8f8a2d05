#pragma once

#include <cstdint>

// What the disk knows of a file or folder, and the changes made to entries. Paths
// resolve ignoring case (see DiskNames.h). Read-only is the owner's write
// bit, so it holds for every user, root included. Times are Windows file times (see
// FileTimes.h).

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

// Whether a file may be written at the path: an existing file or folder that is not
// read-only, or a missing one whose folder exists and takes new files (the current
// folder for a bare name). The folder resolves ignoring case, and in it the name
// counts as spelled, so the answer never needs a listing of that folder (creating the
// file later resolves its name, and refuses a read-only file of another spelling).
bool PlatformCanWrite(const char* path);

// True when this call created the folder; false when it exists (in any case) or
// cannot be made. The folder above must exist.
bool PlatformCreateFolder(const char* path);
// Removes a file; folders and read-only files are refused.
bool PlatformRemoveFile(const char* path);
bool PlatformSetReadOnly(const char* path, bool readOnly);
// Sets the last access and last write times given (null keeps one). Creation times
// cannot be set on this system.
bool PlatformSetFileTimes(const char* path, const uint64_t* accessTime, const uint64_t* writeTime);
