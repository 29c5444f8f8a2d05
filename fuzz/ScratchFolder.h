#pragma once

#include <unistd.h>

#include <filesystem>

// Where a fuzz target writes its files: memory where the machine has it, since the code
// under test syncs what it writes, else the temporary folder.
inline std::filesystem::path FuzzScratchFolder()
{
    if (access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}
