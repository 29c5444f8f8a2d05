#pragma once

#include "runtime/strings/Str.h"

#include <cstddef>
#include <cstdint>

// Replacing a file crash-safely: the new bytes go to a temporary beside the target,
// which takes the target's name only once they are on the device, and the folder is
// synced after the rename. Readers see the old file or the new one; a crash or a
// power loss leaves the old one (a replacement that is not durable skips both syncs).
//
// A temporary is named "." + the target's name (left out when it is too long) + ".zm"
// + 8 hexadecimal digits in upper case. Its writer holds an exclusive flock on it from
// its creation until it has the target's name or is gone, so a temporary that nobody
// holds is the leftover of a writer that died, and a sweep removes it. A sweep removes
// nothing but regular files of exactly that pattern whose lock it can take; names of
// older temporaries ("<name>.XXXXXX.tmp", "<name>.XXXXXX") stay, since a user's file
// ("settings.ini.backup.tmp") can have them.

class CFileReplacement
{
public:
    // Permission bits for Begin: those a new file gets from the process's umask.
    static constexpr uint32_t kNewFileMode = UINT32_MAX;

    CFileReplacement() = default;
    ~CFileReplacement() { Abandon(); }
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Creates and holds a new temporary for the target (a path as it stands on the
    // disk) with the permission bits of mode, where the file system keeps them. False
    // when none can be made.
    bool Begin(const CStr& target, uint32_t mode);
    // The same in the folder open on the descriptor, which holds the target's last
    // component: the folder is not looked up again by its path.
    bool BeginIn(int folderFd, const CStr& target, uint32_t mode);
    // The temporary, open for writing; -1 before Begin and after the end.
    int GetDescriptor() const { return m_Fd; }
    // A replacement that need not survive a power loss (a cache, rebuilt when it is
    // missing or short): Commit renames without syncing the bytes or the folder.
    void SetDurable(bool durable) { m_Durable = durable; }
    // Syncs the temporary (unless the caller has synced all it wrote), renames it over
    // the target and syncs the folder. False, with the target as it was, when a step
    // before the rename fails; false too when closing the renamed file fails.
    bool Commit(bool contentSynced = false);
    // Removes the temporary; the target stays as it was.
    void Abandon();

private:
    // With m_FolderFd set (or -1 for a folder that did not open).
    bool BeginInOwnFolder(const CStr& target, uint32_t mode);
    void Close();

    int m_Fd = -1;
    int m_FolderFd = -1; // the target's folder, its own descriptor
    bool m_Durable = true;
    CStr m_Target;
    CStr m_Name;      // the target's last component
    CStr m_Temporary; // a name in the folder
};

// Replaces the file at the path with the bytes. False, with the target as it was, when
// any step fails.
bool ReplaceFileContents(const char* path, const char* data, size_t size, uint32_t mode);

// Removes the temporaries in the folder ("" is the current one) that no writer holds.
void RemoveLeftoverTemporaries(const CStr& folder);
// The same, but only the first time this process asks for the folder: for writers of
// folders that may hold many files.
void RemoveLeftoverTemporariesOnce(const CStr& folder);
// The same for the folder open on the descriptor, known by that path.
void RemoveLeftoverTemporariesOnceIn(int folderFd, const CStr& folder);

// Appends 8 hexadecimal digits that differ from call to call (names of new files).
void AppendTemporaryNumber(CStr& name);
