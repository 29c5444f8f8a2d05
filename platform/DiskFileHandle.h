#pragma once

#include "runtime/strings/Str.h"

#include <cstddef>
#include <cstdint>

// Open disk files: buffered, with a position; reads and writes may alternate. Paths
// resolve ignoring case (see DiskNames.h); only regular files open, and
// opening never waits (a FIFO or device in place of a file is refused at once).
//
// A file created for writing is written to a temporary beside its target and takes
// the target's place when it is closed without error (see FileReplacement.h): its
// bytes are synced before the rename (unless PlatformSyncFile synced all of them) and
// the folder after it, so neither a crash nor a power loss leaves a half-written file.
// A derived file (PlatformSkipSyncOnClose) is renamed in whole without the syncs: a
// crash of the process still leaves the old file or the new one, a power loss may
// leave it short or missing.
// Temporaries of writers that died are removed the first time the process writes to
// their folder; those of live writers are left alone.

enum class EDiskOpenMode
{
    Read,        // must exist; reading only
    ReadWrite,   // must exist and not be read-only; reading and writing
    CreateWrite, // created or replaced on close; writing only
};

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
// A file opened with CreateWrite that is derived data (a cache its reader checks and
// rebuilds): it replaces its target on close without waiting for the device.
void PlatformSkipSyncOnClose(CDiskHandle* file);
// Closes and frees the handle; a file opened with CreateWrite replaces its target
// only now. False when any write failed (the target is then left as it was).
bool PlatformCloseFile(CDiskHandle* file);
// Closes and frees the handle; a file opened with CreateWrite leaves its target as it
// was.
void PlatformDiscardFile(CDiskHandle* file);

// Creates a new empty file in the folder whose name starts with the prefix (cut to the
// characters that are safe in a file name) and ends in ".tmp"; true with its path.
bool PlatformCreateTempFile(const char* folder, const char* prefix, CStr& path);
// Creates a new file of a unique name "<prefix><number><suffix>" in the folder (the
// prefix made safe as above), never through a link or over an existing file, and
// writes the bytes into it; true with its path. A file that cannot be written whole
// is removed again.
bool PlatformWriteNewTempFile(const char* folder, const char* prefix, const char* suffix, const void* data,
                              size_t size, CStr& path);
