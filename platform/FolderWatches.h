#pragma once

#include <cstdint>

// What a folder's watch tells of it.
enum class EFolderChange : uint8_t
{
    Added,   // a name came: made, or moved in
    Removed, // a name went: removed, or moved out
    Ended,   // the watch ended: its folder went, moved or was unmounted
    Lost,    // changes were lost, of every folder (told without a watch)
};

// Receives the changes that CFolderWatches::ReadChanges reads, one at a time.
using FolderChangeSink = void (*)(void* context, int watch, EFolderChange change, const char* name);

// Watches of listed folders (inotify) on file systems whose every change passes
// through this machine's kernel, and of the mount table, for the folder listing cache.
// Used under the cache's lock.
class CFolderWatches
{
public:
    CFolderWatches() = default;
    CFolderWatches(const CFolderWatches&) = delete;
    CFolderWatches& operator=(const CFolderWatches&) = delete;

    // A watch of the folder, open as folderFd; -1 when it gets none (not a local file
    // system, or no watch can be made).
    int Watch(const char* folder, int folderFd);
    void Unwatch(int watch);

    // Readies the wait that Ask makes; false when changes cannot be told.
    bool StartTelling();
    bool IsTelling() const { return m_Poll >= 0; }

    enum : unsigned
    {
        kFolders = 1, // a watched folder changed: read its changes
        kMounts = 2,  // the mount table changed, or nothing is known of what happened
    };
    // What happened since the last ask, by one wait of no time (after StartTelling).
    // The wait is a system call of about 0.6 us, and a frame asks at most a few dozen
    // times (44 in a sample session's first frame, about 20 as a page opens, never
    // when idle): 28 us of a 16.7 ms frame at most. An io_uring ring polling the same
    // would tell a quiet frame from its shared memory in 1.3 ns an ask; no frame can
    // feel the difference, so there is no ring (bench_FolderChanges).
    unsigned Ask();
    // Hands each change that arrived to the sink.
    void ReadChanges(FolderChangeSink sink, void* context);

    // In a child process after fork: its parent's instance is shared, and reading from
    // it would take changes away from the parent. Every watch ends unsaid.
    void LoseAll();

private:
    bool EnsureNotify();

    int m_Notify = -1; // the inotify instance, -1 before the first watch or without one
    bool m_NotifyFailed = false;
    int m_Poll = -1; // the wait over m_Notify and m_Mounts
    int m_Mounts = -1;
    bool m_PollFailed = false;
};
