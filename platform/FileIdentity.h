#pragma once

#include <cstdint>

struct stat;

// What tells one version of a file from another without reading it: the device and
// inode it lives on, its size and its modification time. A path where nothing can be
// looked at has the identity of a missing file.
struct CFileIdentity
{
    bool m_Exists = false;
    uint64_t m_Device = 0;
    uint64_t m_Inode = 0;
    int64_t m_Size = 0;
    int64_t m_ModifiedNanoseconds = 0;

    bool operator==(const CFileIdentity& other) const = default;
};

// The identity of what is at the path now (links followed).
CFileIdentity ReadFileIdentity(const char* path);
CFileIdentity FileIdentityOf(const struct stat& status);

// Told of every open of a regular file while it is installed, also of one that failed
// or that the folder listings knew would fail, with what the path held at that moment.
class CFileOpenWatcher
{
public:
    virtual void OnFileOpened(const char* path, const CFileIdentity& identity) = 0;
    // A new file took the path's place (CFileReplacement), with its identity.
    virtual void OnFileReplaced(const char*, const CFileIdentity&) {}

protected:
    ~CFileOpenWatcher() = default;
};

// Installs the watcher (null: none) and returns the one installed before.
CFileOpenWatcher* SetFileOpenWatcher(CFileOpenWatcher* watcher);
bool IsFileOpenWatched();
// The opener's side (OpenRegularFile, and the folder listings that answer for a missing
// file): the open of the path, with the file's status when it opened (null when it
// did not).
void NoteFileOpened(const char* path, const struct stat* status);
// The same for a file the folder listings knew to be missing, without a look at it.
void NoteFileMissed(const char* path);
// The replacer's side: the new file at the path, with its status.
void NoteFileReplaced(const char* path, const struct stat& status);
