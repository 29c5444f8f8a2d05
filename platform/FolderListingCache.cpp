#include "platform/FolderListingCache.h"

#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// Time stamps are coarse, so a listing made (or brought up to date) while its folder's
// time is recent may miss a change made in the same clock tick: such a listing is
// checked again on its next use.
constexpr int64_t kTrustMarginNs = 2000000000; // covers file systems with 2 s stamps

constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

CFolderStamp StampOf(const struct stat& st)
{
    CFolderStamp stamp;
    stamp.m_Device = uint64_t(st.st_dev);
    stamp.m_Inode = uint64_t(st.st_ino);
    stamp.m_ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

bool ReadFolderStamp(const char* folder, CFolderStamp& stamp)
{
    struct stat st;
    if (stat(*folder ? folder : ".", &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    stamp = StampOf(st);
    return true;
}

int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int LastSlash(const CStr& path) { return path.IsEmpty() ? -1 : path.FindChar('/', path.GetLength() - 1, false); }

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

} // namespace

// The names of one folder, sorted by CompareDiskNames.
struct CFolderListingCache::CListing
{
    CFolderStamp m_Stamp;
    int64_t m_CheckedNs = 0; // when the listing was made or last brought up to date
    int m_Watch = -1;        // the watch that keeps it up to date, -1 without one
    uint32_t m_Count = 0;
    uint32_t m_OffsetsCapacity = 0;
    uint32_t* m_pOffsets = nullptr; // into m_pNames
    char* m_pNames = nullptr;
    size_t m_NamesSize = 0;
    size_t m_NamesCapacity = 0;

    // The first name not below the name.
    uint32_t* LowerBound(const char* name) const
    {
        const char* names = m_pNames;
        return std::lower_bound(m_pOffsets, m_pOffsets + m_Count, name, [names](uint32_t offset, const char* key) {
            return CompareDiskNames(names + offset, key) < 0;
        });
    }
    // Appends a name in no order; false when memory runs out.
    bool Append(const char* name);
    void Insert(const char* name);
    void Remove(const char* name);
};

bool CFolderListingCache::CListing::Append(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    if (m_NamesSize > UINT32_MAX - length)
        return false;
    if (m_NamesSize + length > m_NamesCapacity) {
        const size_t capacity = std::max(m_NamesCapacity * 2, m_NamesSize + length + 256);
        char* grown = static_cast<char*>(std::realloc(m_pNames, capacity));
        if (!grown)
            return false;
        m_pNames = grown;
        m_NamesCapacity = capacity;
    }
    if (m_Count == m_OffsetsCapacity) {
        const uint32_t capacity = m_OffsetsCapacity ? m_OffsetsCapacity * 2 : 64;
        auto* grown = static_cast<uint32_t*>(std::realloc(m_pOffsets, capacity * sizeof(uint32_t)));
        if (!grown)
            return false;
        m_pOffsets = grown;
        m_OffsetsCapacity = capacity;
    }
    std::memcpy(m_pNames + m_NamesSize, name, length);
    m_pOffsets[m_Count++] = uint32_t(m_NamesSize);
    m_NamesSize += length;
    return true;
}

void CFolderListingCache::CListing::Insert(const char* name)
{
    uint32_t* at = LowerBound(name);
    if (at != m_pOffsets + m_Count && std::strcmp(m_pNames + *at, name) == 0)
        return;
    const uint32_t index = uint32_t(at - m_pOffsets);
    if (!Append(name)) {
        m_CheckedNs = 0; // made again on its next use
        return;
    }
    const uint32_t offset = m_pOffsets[m_Count - 1];
    std::memmove(m_pOffsets + index + 1, m_pOffsets + index, (m_Count - 1 - index) * sizeof(uint32_t));
    m_pOffsets[index] = offset;
}

void CFolderListingCache::CListing::Remove(const char* name)
{
    uint32_t* at = LowerBound(name);
    if (at == m_pOffsets + m_Count || std::strcmp(m_pNames + *at, name) != 0)
        return;
    std::memmove(at, at + 1, size_t(m_pOffsets + m_Count - at - 1) * sizeof(uint32_t));
    --m_Count;
}

CFolderListingCache::CFolderListingCache()
{
    pthread_atfork(nullptr, nullptr, [] { GetInstance().LoseWatches(); });
}

CFolderListingCache& CFolderListingCache::GetInstance()
{
    static CFolderListingCache* cache = new CFolderListingCache;
    return *cache;
}

void CFolderListingCache::FreeListing(CListing* listing)
{
    if (!listing)
        return;
    if (listing->m_Watch >= 0 && m_Notify >= 0)
        inotify_rm_watch(m_Notify, listing->m_Watch);
    std::free(listing->m_pOffsets);
    std::free(listing->m_pNames);
    delete listing;
}

void CFolderListingCache::Clear()
{
    for (CListing*& slot : m_pSlots) {
        FreeListing(slot);
        slot = nullptr;
    }
    m_Used = 0;
}

void CFolderListingCache::LoseWatches()
{
    // The child shares its parent's inotify instance: reading from it would take
    // changes away from the parent. Without the lock: the child has one thread.
    if (m_Notify >= 0)
        close(m_Notify);
    m_Notify = -1;
    for (CListing* listing : m_pSlots) {
        if (listing) {
            listing->m_Watch = -1;
            listing->m_CheckedNs = 0;
        }
    }
}

bool CFolderListingCache::Find(const char* folder, const CFolderStamp* known, const char* name, unsigned nameLength,
                               CStr& found)
{
    CFolderStamp stamp;
    if (known)
        stamp = *known;
    else if (!ReadFolderStamp(folder, stamp))
        return false;
    CStr key(name, nameLength);
    std::lock_guard<std::mutex> lock(m_Mutex);
    CListing* listing = Get(stamp, *folder ? folder : ".");
    if (!listing)
        return false;
    const char* names = listing->m_pNames;
    const uint32_t* first = std::lower_bound(listing->m_pOffsets, listing->m_pOffsets + listing->m_Count, key,
                                             [names](uint32_t offset, const CStr& k) {
                                                 return CompareTextNoCase(names + offset, k.GetText()) < 0;
                                             });
    const uint32_t* end = listing->m_pOffsets + listing->m_Count;
    const uint32_t* match = nullptr;
    for (const uint32_t* p = first; p != end && CompareTextNoCase(names + *p, key.GetText()) == 0; ++p) {
        if (!match)
            match = p;
        if (std::strcmp(names + *p, key.GetText()) == 0) {
            match = p;
            break;
        }
    }
    if (!match)
        return false;
    found = names + *match;
    return true;
}

void CFolderListingCache::Forget(const char* folder)
{
    CFolderStamp stamp;
    if (!ReadFolderStamp(folder, stamp))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint32_t slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    // A watched listing learns of the change from its watch.
    if (m_pSlots[slot] && m_pSlots[slot]->m_Watch < 0)
        m_pSlots[slot]->m_CheckedNs = 0;
}

uint64_t CFolderListingCache::GetScanCount()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Scans;
}

void CFolderListingCache::ForgetAll()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Clear();
}

uint32_t CFolderListingCache::FindSlot(uint64_t device, uint64_t inode) const
{
    const uint64_t h = inode * 0x9E3779B97F4A7C15ull ^ device * 0xC2B2AE3D27D4EB4Full;
    uint32_t slot = uint32_t(h >> 40) & (kSlots - 1);
    while (m_pSlots[slot] && (m_pSlots[slot]->m_Stamp.m_Device != device || m_pSlots[slot]->m_Stamp.m_Inode != inode))
        slot = (slot + 1) & (kSlots - 1);
    return slot;
}

CFolderListingCache::CListing* CFolderListingCache::Get(const CFolderStamp& stamp, const char* folder)
{
    uint32_t slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    CListing* listing = m_pSlots[slot];
    if (listing) {
        // Nothing can have changed unseen when the folder's time is what the listing
        // knows and was old already when the listing was last made or brought up to date.
        if (listing->m_Stamp.m_ModifiedNs == stamp.m_ModifiedNs &&
            listing->m_Stamp.m_ModifiedNs + kTrustMarginNs < listing->m_CheckedNs)
            return listing;
        if (listing->m_Watch >= 0) {
            const int64_t now = NowNs();
            ApplyChanges();
            if (listing->m_Watch >= 0 && listing->m_CheckedNs != 0) {
                listing->m_Stamp = stamp;
                listing->m_CheckedNs = now;
                return listing;
            }
        }
    }
    CListing* fresh = Scan(folder, stamp);
    if (!fresh)
        return listing; // keep what we had rather than nothing
    if (listing) {
        if (listing->m_Watch == fresh->m_Watch)
            listing->m_Watch = -1; // the same folder's watch goes on
        FreeListing(listing);
        m_pSlots[slot] = fresh;
        return fresh;
    }
    if (m_Used >= kMaxListings) {
        Clear();
        slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    }
    m_pSlots[slot] = fresh;
    ++m_Used;
    return fresh;
}

void CFolderListingCache::Watch(CListing* listing, const char* folder)
{
    if (m_Notify < 0 && !m_NotifyFailed) {
        m_Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_NotifyFailed = m_Notify < 0;
    }
    if (m_Notify >= 0)
        listing->m_Watch = inotify_add_watch(m_Notify, folder, kWatchedChanges);
}

CFolderListingCache::CListing* CFolderListingCache::Scan(const char* folder, const CFolderStamp& stamp)
{
    ++m_Scans;
    const int64_t now = NowNs();
    DIR* dir = opendir(folder);
    if (!dir)
        return nullptr;
    auto* listing = new (std::nothrow) CListing;
    bool ok = listing != nullptr;
    // Watched before it is read, so no change can fall between the two; changes made
    // while it is read are applied afterwards, which leaves each name as it ended.
    if (ok && IsLocalFileSystem(dirfd(dir)))
        Watch(listing, folder);
    while (ok) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        ok = listing->Append(name);
    }
    closedir(dir);
    if (!ok) {
        FreeListing(listing);
        return nullptr;
    }
    const char* names = listing->m_pNames;
    std::sort(listing->m_pOffsets, listing->m_pOffsets + listing->m_Count,
              [names](uint32_t a, uint32_t b) { return CompareDiskNames(names + a, names + b) < 0; });
    listing->m_Stamp = stamp;
    listing->m_CheckedNs = now;
    return listing;
}

void CFolderListingCache::ApplyChanges()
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
            ApplyChange(event.wd, event.mask, name);
            at += ssize_t(sizeof event + event.len);
        }
    }
}

void CFolderListingCache::ApplyChange(int watch, uint32_t mask, const char* name)
{
    if (mask & IN_Q_OVERFLOW) {
        // Changes were lost: every watched listing is made again.
        for (CListing* listing : m_pSlots) {
            if (listing && listing->m_Watch >= 0) {
                inotify_rm_watch(m_Notify, listing->m_Watch);
                listing->m_Watch = -1;
                listing->m_CheckedNs = 0;
            }
        }
        return;
    }
    CListing* listing = nullptr;
    for (CListing* candidate : m_pSlots)
        if (candidate && candidate->m_Watch == watch)
            listing = candidate;
    if (!listing)
        return;
    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        if (!(mask & IN_IGNORED))
            inotify_rm_watch(m_Notify, watch);
        listing->m_Watch = -1;
        listing->m_CheckedNs = 0;
    } else if (mask & (IN_CREATE | IN_MOVED_TO)) {
        listing->Insert(name);
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        listing->Remove(name);
    }
}

int CompareDiskNames(const char* a, const char* b)
{
    const int folded = CompareTextNoCase(a, b);
    return folded != 0 ? folded : std::strcmp(a, b);
}

CStr NormalizedDiskPath(const char* path)
{
    CStr out(path ? path : "");
    out.ReplaceChar('\\', '/');
    return out;
}

CStr DiskFolderOf(const CStr& path)
{
    const int last = LastSlash(path);
    if (last < 0)
        return CStr();
    if (last == 0)
        return CStr("/");
    return path.Mid(0, unsigned(last));
}

const char* DiskNamePart(const CStr& path)
{
    const int last = LastSlash(path);
    return path.GetText() + (last < 0 ? 0 : last + 1);
}

// From the deepest folder above the path that exists as given, each further component
// is looked up in its folder's listing.
bool ResolveMissingDiskPath(const CStr& path, CStr& out, struct stat* status)
{
    const char* p = path.GetText();
    const unsigned length = path.GetLength();
    struct stat st;
    int start = -1; // index of the '/' that ends the exact prefix, -1 for none
    bool haveFolderStamp = false;
    CFolderStamp folderStamp;
    for (int i = int(length) - 1; i >= 0; --i) {
        if (p[i] != '/')
            continue;
        const CStr prefix = i == 0 ? CStr("/") : CStr(p, unsigned(i));
        if (stat(prefix.GetText(), &st) == 0 && S_ISDIR(st.st_mode)) {
            start = i;
            haveFolderStamp = true;
            folderStamp = StampOf(st);
            break;
        }
    }
    CStr resolved;
    unsigned pos = 0;
    if (start >= 0) {
        resolved.Assign(p, unsigned(start) + 1);
        pos = unsigned(start) + 1;
    }
    CFolderListingCache& listings = CFolderListingCache::GetInstance();
    while (pos <= length) {
        unsigned end = pos;
        while (end < length && p[end] != '/')
            ++end;
        const bool last = end >= length;
        const char* component = p + pos;
        const unsigned componentLength = end - pos;
        // The folder searched: what is resolved so far, without its trailing '/'.
        CStr folder(resolved);
        if (folder.GetLength() > 1 && folder.GetByteAt(folder.GetLength() - 1) == '/')
            folder.Delete(folder.GetLength() - 1, 1);
        CStr actual;
        const bool special = componentLength == 0 || (componentLength == 1 && component[0] == '.') ||
                             (componentLength == 2 && component[0] == '.' && component[1] == '.');
        if (special) {
            resolved.Append(component, componentLength);
        } else if (listings.Find(folder.GetText(), haveFolderStamp ? &folderStamp : nullptr, component, componentLength,
                                 actual)) {
            resolved.Append(actual);
        } else {
            // Missing: the rest keeps the case it is given.
            resolved.Append(component, length - pos);
            out = resolved;
            return false;
        }
        haveFolderStamp = false;
        if (last)
            break;
        resolved += '/';
        pos = end + 1;
    }
    out = resolved;
    return stat(out.GetText(), status ? status : &st) == 0;
}

bool ResolveDiskPath(const CStr& path, CStr& out)
{
    struct stat st;
    if (path.IsEmpty()) {
        out.Empty();
        return false;
    }
    if (stat(path.GetText(), &st) == 0) {
        out = path;
        return true;
    }
    return ResolveMissingDiskPath(path, out);
}

void ForgetListingOfFolderOf(const CStr& path) { CFolderListingCache::GetInstance().Forget(DiskFolderOf(path).GetText()); }

bool StatResolvedDiskPath(const char* path, CStr& resolved, struct stat& st)
{
    const CStr normalized = NormalizedDiskPath(path);
    if (normalized.IsEmpty())
        return false;
    if (stat(normalized.GetText(), &st) == 0) {
        resolved = normalized;
        return true;
    }
    return ResolveMissingDiskPath(normalized, resolved, &st);
}

bool PlatformResolvePath(const char* path, CStr& resolved) { return ResolveDiskPath(NormalizedDiskPath(path), resolved); }

void PlatformForgetFolderListings() { CFolderListingCache::GetInstance().ForgetAll(); }

uint64_t PlatformGetFolderScanCount() { return CFolderListingCache::GetInstance().GetScanCount(); }
