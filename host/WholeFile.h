#pragma once

// Files of the release and content tools read and written whole.

#include <string>
#include <sys/types.h>

bool ReadWholeFile(const std::string& path, std::string& contents);

// Writes a temporary file beside the target, then renames it over the target, so the
// target is either the old file or the whole new one.
bool ReplaceWholeFile(const std::string& path, const std::string& contents, mode_t mode = 0644);
