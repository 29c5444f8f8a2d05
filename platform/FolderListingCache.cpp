#include "platform/FolderListingCache.h"

#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Time stamps are coarse, so a listing made while its folder's time is recent may
// miss a change made in the same clock tick: such a listing is used once and made
// again on the next lookup.
constexpr int64_t kTrustMarginNs = 2000000000; // covers file systems with 2 s stamps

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

int LastSlash(const CStr& path) { return path.IsEmpty() ? -1 : path.FindChar('/', path.GetLength() - 1, false); }

} // namespace

// The names of one folder, sorted by CompareDiskNames.
struct CFolderListingCache::CListing
{
    CFolderStamp m_Stamp;
    bool m_Trusted = false;
    uint32_t m_Count = 0;
    uint32_t* m_pOffsets = nullptr; // into m_pNames
    char* m_pNames = nullptr;
};

CFolderListingCache& CFolderListingCache::GetInstance()
{
    static CFolderListingCache* cache = new CFolderListingCache;
    return *cache;
}

void CFolderListingCache::FreeListing(CListing* listing)
{
    if (!listing)
        return;
    std::free(listing->m_pOffsets);
    std::free(listing->m_pNames);
    std::free(listing);
}

void CFolderListingCache::Clear()
{
    for (CListing*& slot : m_pSlots) {
        FreeListing(slot);
        slot = nullptr;
    }
    m_Used = 0;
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
    if (m_pSlots[slot])
        m_pSlots[slot]->m_Trusted = false;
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
    if (listing && listing->m_Trusted && listing->m_Stamp.m_ModifiedNs == stamp.m_ModifiedNs)
        return listing;
    CListing* fresh = Scan(folder, stamp);
    if (!fresh)
        return listing; // keep what we had rather than nothing
    if (listing) {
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

CFolderListingCache::CListing* CFolderListingCache::Scan(const char* folder, const CFolderStamp& stamp)
{
    ++m_Scans;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    DIR* dir = opendir(folder);
    if (!dir)
        return nullptr;
    auto* listing = static_cast<CListing*>(std::calloc(1, sizeof(CListing)));
    size_t namesSize = 0, namesCapacity = 0;
    uint32_t offsetsCapacity = 0;
    bool ok = listing != nullptr;
    while (ok) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const size_t length = std::strlen(name) + 1;
        if (namesSize + length > namesCapacity) {
            const size_t capacity = std::max(namesCapacity * 2, namesSize + length + 256);
            char* grown = static_cast<char*>(std::realloc(listing->m_pNames, capacity));
            if (!grown) {
                ok = false;
                break;
            }
            listing->m_pNames = grown;
            namesCapacity = capacity;
        }
        if (namesSize > UINT32_MAX - length) {
            ok = false;
            break;
        }
        if (listing->m_Count == offsetsCapacity) {
            const uint32_t capacity = offsetsCapacity ? offsetsCapacity * 2 : 64;
            auto* grown = static_cast<uint32_t*>(std::realloc(listing->m_pOffsets, capacity * sizeof(uint32_t)));
            if (!grown) {
                ok = false;
                break;
            }
            listing->m_pOffsets = grown;
            offsetsCapacity = capacity;
        }
        std::memcpy(listing->m_pNames + namesSize, name, length);
        listing->m_pOffsets[listing->m_Count++] = uint32_t(namesSize);
        namesSize += length;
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
    const int64_t scanned = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    listing->m_Trusted = stamp.m_ModifiedNs + kTrustMarginNs < scanned;
    return listing;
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
bool ResolveMissingDiskPath(const CStr& path, CStr& out)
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
    return stat(out.GetText(), &st) == 0;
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
    if (!ResolveDiskPath(normalized, resolved))
        return false;
    return stat(resolved.GetText(), &st) == 0;
}

bool PlatformResolvePath(const char* path, CStr& resolved) { return ResolveDiskPath(NormalizedDiskPath(path), resolved); }

void PlatformForgetFolderListings() { CFolderListingCache::GetInstance().ForgetAll(); }

uint64_t PlatformGetFolderScanCount() { return CFolderListingCache::GetInstance().GetScanCount(); }
