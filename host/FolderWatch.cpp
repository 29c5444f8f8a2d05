/*
 * Turns inotify events into bursts of changes that a caller can wait for. Start watches the tree,
 * Read drains the descriptor and notes the time of each event, and IsDue or TimeUntilDue tells
 * when the burst may be handled. Take then ends it, so that the next event begins a new one. The
 * map from watch descriptor to folder matters because an event carries only a descriptor and a
 * name, from which the path of a new folder must be rebuilt.
 */
#include "host/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What changes a file's content or the tree: a file written and closed, made, removed,
// renamed, or touched (its time or mode changed).
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

CFolderWatch::~CFolderWatch()
{
    if (m_Fd >= 0)
        close(m_Fd);
}

bool CFolderWatch::Start(const std::string& folder, std::string* error)
{
    m_Root = folder;
    // Non-blocking mode is what lets Read loop until nothing is left without hanging.
    m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_Fd < 0) {
        *error = std::string("cannot watch for changes: ") + std::strerror(errno);
        return false;
    }
    if (!AddTree(folder)) {
        *error = "cannot watch " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CFolderWatch::AddTree(const std::string& folder)
{
    // The watch is set before the folder is listed: a subfolder made in between then shows up as
    // an event, in the listing or in both, and is not missed.
    const int watch = inotify_add_watch(m_Fd, folder.c_str(), kEvents);
    if (watch < 0)
        return false;
    m_Folders[watch] = folder;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
        // is_directory follows links, so links are ruled out separately; a link back to a parent
        // would otherwise make this recursion circle.
        if (!it->is_directory(failed) || it->is_symlink(failed))
            continue;
        const std::string below = it->path().string();
        if (!AddTree(below))
            std::fprintf(stderr, "zm-preview: changes in %s are not seen: %s\n", below.c_str(), std::strerror(errno));
    }
    return true;
}

void CFolderWatch::Note(CClock::time_point now)
{
    // Only the first event of a burst sets m_First, while each one moves m_Last.
    if (!m_Pending)
        m_First = now;
    m_Pending = true;
    m_Last = now;
}

void CFolderWatch::Read()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(m_Fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // This covers the usual end, when the queue is empty and read fails with EAGAIN.
        if (got <= 0)
            return;
        const CClock::time_point now = CClock::now();
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in size, as len counts the name with its padding: a 16-byte header with
            // a len of 16 advances 32 bytes. Stepping on here keeps the continue statements below
            // from looping on one event.
            at += ssize_t(sizeof(inotify_event) + event->len);
            Note(now);
            // Changes were lost: folders made meanwhile may be unwatched.
            if (event->mask & IN_Q_OVERFLOW) {
                // Adding a folder already watched returns its existing descriptor, so the walk
                // refreshes known entries and adds the new ones.
                AddTree(m_Root);
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // The kernel has dropped this watch, for instance because its folder was removed,
                // so its entry goes too.
                m_Folders.erase(event->wd);
                continue;
            }
            // A folder made or moved in is watched with all it holds: its files may have
            // come before its watch.
            const auto folder = m_Folders.find(event->wd);
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0 &&
                folder != m_Folders.end())
                AddTree(folder->second + "/" + event->name);
        }
    }
}

bool CFolderWatch::IsDue(CClock::time_point now) const
{
    // A single change at 0 ms is due at 40 ms. Changes every 30 ms from 0 to 120 ms would wait
    // until 160 ms, but the longest hold makes them due at 150 ms.
    return m_Pending && (now - m_Last >= kQuietTime || now - m_First >= kLongestHold);
}

CFolderWatch::CClock::duration CFolderWatch::TimeUntilDue(CClock::time_point now) const
{
    if (!m_Pending)
        return CClock::duration::max();
    const CClock::time_point due = std::min(m_Last + kQuietTime, m_First + kLongestHold);
    return due > now ? due - now : CClock::duration::zero();
}

CFolderWatch::CClock::time_point CFolderWatch::Take()
{
    m_Pending = false;
    // m_First keeps its value until the next burst, so the result means something only when a
    // burst was pending.
    return m_First;
}
