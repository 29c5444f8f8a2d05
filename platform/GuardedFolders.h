#pragma once

#include "runtime/strings/Str.h"

// Folders that others write to as well (the shared install folder of all the
// publisher's games) or whose files the game takes up at its next start or restores
// ("Update/", "Backup/"). Below a guarded folder nothing is written, created or
// removed through a symbolic link, and no mode or time is set through one: the folder
// above it is opened as the system resolves it, and from there every component, the
// guarded folder's own name included, is opened with O_NOFOLLOW (GuardedWalk.h). A
// link on the way, or anything but a folder where a folder belongs, is refused, and
// said once per path and process in the debugger output.
// Reading may still go through links. Paths compare ignoring case, after '.' and '..'
// are folded away; a relative one is taken from the current folder.

// Guards the folder and what is below it.
void PlatformGuardFolder(const char* folder);
// Forgets the guarded folders and the paths reported (tests).
void PlatformForgetGuardedFolders();

enum class EGuardedWalk
{
    Unguarded, // below no guarded folder: the path is the system's to resolve
    Opened,    // the folder that holds the path's last component is open
    Refused,   // a link, or something that cannot be opened, on the way
};

// The folder holding the last component of a path below a guarded folder, reached
// without following a link.
class CGuardedParent
{
public:
    CGuardedParent() = default;
    ~CGuardedParent() { Close(); }
    CGuardedParent(const CGuardedParent&) = delete;
    CGuardedParent& operator=(const CGuardedParent&) = delete;

    // The path has '/' separators (see NormalizedDiskPath). Refused leaves errno as
    // the step that failed set it.
    EGuardedWalk Open(const CStr& path);
    void Close();

    int GetDescriptor() const { return m_Fd; }
    // The last component, and the path as walked, without '.' and '..'.
    const char* GetName() const { return m_Name.GetText(); }
    const CStr& GetPath() const { return m_Path; }
    // True when a link stands in the last component's place; that is reported.
    bool IsLinkInPlace() const;

private:
    int m_Fd = -1;
    CStr m_Name;
    CStr m_Path;
};

// One debugger-output line for a link that stopped a write, the first time it does; the
// same for something else than a regular file where a file is written. A walk that
// meets anything but a folder on the way says so itself.
void ReportGuardedLink(const CStr& link);
void ReportGuardedNotAFile(const CStr& path);
