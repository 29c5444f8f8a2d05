#pragma once

#include <cstdint>
#include <string>

struct stat;

// Regular files opened without ever blocking, read whole and locked. Something that
// is not a regular file in a file's place (a FIFO, a device, a folder) is refused at
// once, since opening or reading it could wait for ever.

enum class EFileRead : uint8_t
{
    Read,
    Missing,
    Failed,
};

// Opens a regular file (following symbolic links). flags are the open flags besides
// O_NONBLOCK, O_NOCTTY and O_CLOEXEC, createMode the permission bits of a file that
// O_CREAT makes; status (optional) receives what fstat says of it. -1 when it does not
// open, with errno saying why (EINVAL: not a regular file). An installed file-open
// watcher (FileIdentity.h) is told of every call.
int OpenRegularFile(const char* path, int flags, uint32_t createMode = 0600, struct stat* status = nullptr);
// The same for a path relative to the folder open on the descriptor; the watcher is
// not told, as the name alone does not say which file it is: the caller tells it by
// NoteRegularFileOpen with the whole path.
int OpenRegularFileAt(int folderFd, const char* path, int flags, uint32_t createMode = 0600,
                      struct stat* status = nullptr);
// Tells the installed watcher of the open of the path that gave fd (-1: it did not
// open) and status; returns fd, errno kept.
int NoteRegularFileOpen(const char* path, int fd, const struct stat& status);

// The whole file open on the descriptor, from its start; false when it holds more
// than maxBytes or a read fails.
bool ReadOpenFile(int fd, uint32_t maxBytes, std::string* contents);

// The whole regular file at the path.
EFileRead ReadRegularFile(const char* path, uint32_t maxBytes, std::string* contents);

// Takes an exclusive flock on the open file; without wait, fails at once while
// another holder has it.
bool LockDescriptor(int fd, bool wait);
