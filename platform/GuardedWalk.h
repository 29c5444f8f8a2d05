#pragma once

// The walk down a guarded folder (GuardedFolders.h) in plain types, so that a game's
// launcher compiles it too: the sample host's update applier (host/StagedUpdate.cpp)
// walks the game's "Update/" with it before it takes a file from there.

#include <cstddef>

// Why a walk stopped.
enum class EGuardedStop
{
    None,       // every folder opened
    Link,       // a symbolic link stands where a folder belongs
    NotAFolder, // something else than a folder stands there (a file, a FIFO, a device)
    Failed,     // the folder is missing or cannot be opened; errno says why
};

// Opens the folder the path names. The first aboveLength bytes of the path name the
// folder above the guarded one, which opens as the system resolves it (aboveLength 0:
// "/" for an absolute path, the current folder for a relative one); from there every
// component, separated by '/', opens with O_NOFOLLOW. Returns the descriptor (the
// caller closes it), or -1 with the reason in stop and, for a component that stopped
// the walk, the length of the path up to its end in stopLength; errno is as the
// failed step set it.
int OpenFolderWithoutLinks(const char* path, size_t aboveLength, EGuardedStop* stop, size_t* stopLength);

// Whether a symbolic link stands at the name in the folder.
bool IsLinkInFolder(int folderFd, const char* name);
