#pragma once

// Files of the release and content tools read and written whole.

#include <cstdint>
#include <string>
#include <sys/types.h>

// Whether a read takes the file a symbolic link leads to.
enum class ELinks
{
    Follow,
    Refuse,
};

// Reads a regular file whole (at most 2 GiB) without ever blocking: a folder, FIFO,
// device or socket in its place, and with ELinks::Refuse a symbolic link, is refused
// before it is opened, and the opened file is checked again. False with `problem`
// naming the file and what is wrong; `modified` receives its modification time in
// seconds since 1970.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string* problem = nullptr,
                   ELinks links = ELinks::Follow, int64_t* modified = nullptr);

// The first `count` bytes of a regular file (fewer when it is shorter), refused and
// reported as ReadWholeFile does.
bool ReadFileStart(const std::string& path, size_t count, std::string& contents, std::string* problem);

// Writes a temporary file beside the target, then renames it over the target, so the
// target is either the old file or the whole new one.
bool ReplaceWholeFile(const std::string& path, const std::string& contents, mode_t mode = 0644);
