#pragma once

#include <cstdint>

class CDiskHandle;

// Waiting until written bytes are on the storage device, so that they survive a power
// loss and not only a crash of the process. Every sync the platform layer makes goes
// through here and is counted.

// Flushes the handle's buffer, then waits until the file's bytes and its size are on
// the device. A file opened with CreateWrite is synced where it is written, beside its
// target.
bool PlatformSyncFile(CDiskHandle* file);
// Waits until the folder's entries (a file renamed into it) are on the device; the
// path resolves ignoring case.
bool PlatformSyncFolder(const char* path);

// Files and folders synced so far (tests).
uint64_t PlatformGetSyncCount();

// Within the platform layer: the file open on the descriptor (its bytes and its size),
// the folder open on one, and the folder at the path exactly as given ("" is the
// current folder).
bool SyncDescriptor(int fd);
bool SyncFolderDescriptor(int fd);
bool SyncFolderAt(const char* path);
