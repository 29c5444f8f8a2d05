/*
 * Works out paths from disk probes and the environment, creating nothing.
 */
#include "host/GameFolder.h"

#include <unistd.h>

#include <cstdlib>

std::string GameLibraryPath(const std::string& folder)
{
    for (const char* name : kGameLibraryNames)
        if (access((folder + "/" + name).c_str(), F_OK) == 0)
            return folder + "/" + name;
    // No name was found, so this path does not exist yet.
    return folder + "/" + kGameLibraryNames[0];
}

std::string TemporaryFolderBase()
{
    const char* base = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR gives /tmp.
    return base && base[0] == '/' ? base : "/tmp";
}
