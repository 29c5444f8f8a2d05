#include "platform/FolderWatches.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

// The epoll tags of the two things watched for changes.
constexpr uint32_t kTagNotify = 1;
constexpr uint32_t kTagMounts = 2;

// File systems whose every change passes through this machine's kernel, so that a
// watch sees them all (not so network and user-space file systems).
bool IsLocalFileSystem(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (uint32_t(fs.f_type)) {
    case 0xEF53u:     // ext2, ext3, ext4
    case 0x58465342u: // xfs
    case 0x9123683Eu: // btrfs
    case 0x01021994u: // tmpfs
    case 0x858458F6u: // ramfs
    case 0xF2F52010u: // f2fs
    case 0x794C7630u: // overlay
    case 0x2FC12FC1u: // zfs
    case 0xCA451A4Eu: // bcachefs
    case 0x4D44u:     // vfat
    case 0x2011BAB0u: // exfat
    case 0x7366746Eu: // ntfs3
        return true;
    default:
        return false;
    }
}

void CloseAll(std::initializer_list<int*> fds)
{
    for (int* fd : fds) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

} // namespace

bool CFolderWatches::EnsureNotify()
{
    if (m_Notify < 0 && !m_NotifyFailed) {
        m_Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_NotifyFailed = m_Notify < 0;
    }
    return m_Notify >= 0;
}

int CFolderWatches::Watch(const char* folder, int folderFd)
{
    if (!IsLocalFileSystem(folderFd) || !EnsureNotify())
        return -1;
    return inotify_add_watch(m_Notify, folder, kWatchedChanges);
}

void CFolderWatches::Unwatch(int watch)
{
    if (watch >= 0 && m_Notify >= 0)
        inotify_rm_watch(m_Notify, watch);
}

// One wait tells both whether folders changed and whether the mount table did (a
// folder mounted over another is no change to any listing).
bool CFolderWatches::StartTelling()
{
    if (m_Poll >= 0)
        return true;
    if (m_PollFailed || !EnsureNotify())
        return false;
    m_Poll = epoll_create1(EPOLL_CLOEXEC);
    m_Mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    epoll_event notify = {};
    notify.events = EPOLLIN;
    notify.data.u32 = kTagNotify;
    epoll_event mounts = {};
    mounts.events = EPOLLPRI;
    mounts.data.u32 = kTagMounts;
    if (m_Poll < 0 || m_Mounts < 0 || epoll_ctl(m_Poll, EPOLL_CTL_ADD, m_Notify, &notify) != 0 ||
        epoll_ctl(m_Poll, EPOLL_CTL_ADD, m_Mounts, &mounts) != 0) {
        CloseAll({&m_Poll, &m_Mounts});
        m_PollFailed = true;
        return false;
    }
    return true;
}

unsigned CFolderWatches::Ask()
{
    epoll_event events[2];
    const int count = epoll_wait(m_Poll, events, 2, 0);
    if (count < 0)
        return kMounts;
    unsigned news = 0;
    for (int i = 0; i < count; ++i)
        news |= events[i].data.u32 == kTagMounts ? kMounts : kFolders;
    return news;
}

void CFolderWatches::ReadChanges(FolderChangeSink sink, void* context)
{
    if (m_Notify < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = read(m_Notify, buffer, sizeof buffer);
        if (length <= 0)
            return; // nothing more (or the instance failed: the watches tell nothing)
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = event.len ? buffer + at + sizeof event : "";
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                sink(context, -1, EFolderChange::Lost, "");
            } else if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                if (!(event.mask & IN_IGNORED))
                    inotify_rm_watch(m_Notify, event.wd);
                sink(context, event.wd, EFolderChange::Ended, "");
            } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                sink(context, event.wd, EFolderChange::Added, name);
            } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                sink(context, event.wd, EFolderChange::Removed, name);
            }
        }
    }
}

void CFolderWatches::LoseAll() { CloseAll({&m_Notify, &m_Poll, &m_Mounts}); }
