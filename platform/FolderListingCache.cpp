#include "platform/FolderListingCache.h"

#include "platform/FileIdentity.h"
#include "platform/FolderListing.h"

#include <dirent.h>
#include <pthread.h>

#include <cstring>
#include <ctime>
#include <new>

namespace {

// Time stamps are coarse, so a listing made (or brought up to date) while its folder's
// time is recent may miss a change made in the same clock tick: such a listing is
// checked again on its next use.
constexpr int64_t kTrustMarginNs = 2000000000; // covers file systems with 2 s stamps

int64_t NowNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

uint32_t TextHash(const char* text, unsigned length)
{
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < length; ++i)
        h = (h ^ uint8_t(text[i])) * 16777619u;
    return h;
}

// The folder and name joined as the disk layer joins them, with '/' for every '\\';
// false when the path is relative or longer than the buffer.
constexpr unsigned kJoinedPathSize = 1024;

bool JoinAbsolute(const char* folder, const char* name, size_t nameLength, char (&path)[kJoinedPathSize],
                  unsigned& length)
{
    const size_t folderLength = std::strlen(folder);
    const bool separator = folderLength > 0 && folder[folderLength - 1] != '/' && folder[folderLength - 1] != '\\';
    const size_t total = folderLength + (separator ? 1 : 0) + nameLength;
    if (total >= kJoinedPathSize)
        return false;
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '/';
    std::memcpy(path + folderLength + (separator ? 1 : 0), name, nameLength + 1);
    for (char* p = path; (p = static_cast<char*>(std::memchr(p, '\\', size_t(path + total - p)))) != nullptr; ++p)
        *p = '/';
    length = unsigned(total);
    return path[0] == '/'; // relative paths depend on the current folder
}

} // namespace

CFolderListingCache::CFolderListingCache()
{
    pthread_atfork(nullptr, nullptr, [] { GetInstance().LoseWatches(); });
}

CFolderListingCache& CFolderListingCache::GetInstance()
{
    static CFolderListingCache* cache = new CFolderListingCache;
    return *cache;
}

void CFolderListingCache::FreeListing(CFolderListing* listing)
{
    if (!listing)
        return;
    m_Watches.Unwatch(listing->m_Watch);
    if (listing->m_WalkedGeneration == m_Generation)
        ForgetWalks(); // a walk leads through it
    delete listing;
}

void CFolderListingCache::Clear()
{
    for (CFolderListing*& slot : m_pSlots) {
        FreeListing(slot);
        slot = nullptr;
    }
    m_Used = 0;
}

void CFolderListingCache::LoseWatches()
{
    // Without the lock: the child has one thread.
    m_Watches.LoseAll();
    ForgetWalks();
    for (CFolderListing* listing : m_pSlots) {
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
    CFolderListing* listing = Get(stamp, *folder ? folder : ".");
    const char* match = listing ? listing->Match(key.GetText()) : nullptr;
    if (!match)
        return false;
    found = match;
    return true;
}

bool CFolderListingCache::KnowsMissing(const char* folder, const char* name, const char* otherFolder)
{
    char paths[2][kJoinedPathSize];
    unsigned lengths[2];
    const unsigned count = otherFolder ? 2 : 1;
    if (!folder || !name)
        return false;
    const size_t nameLength = std::strlen(name);
    if (!JoinAbsolute(folder, name, nameLength, paths[0], lengths[0]) ||
        (otherFolder && !JoinAbsolute(otherFolder, name, nameLength, paths[1], lengths[1])))
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!EnsureTelling())
        return false;
    const auto allMissing = [&] {
        for (unsigned i = 0; i < count; ++i)
            if (!IsMissing(paths[i], lengths[i]))
                return false;
        return true;
    };
    // Taking in changes costs a system call, and only a missing name needs them: a
    // name that the listings hold is asked of the disk anyway.
    return allMissing() && (!TakeChanges() || allMissing());
}

CFolderListingCache::CWalkedFolder* CFolderListingCache::FindWalked(const char* folder, unsigned length)
{
    const auto matches = [&](const CWalkedFolder& walked) {
        return walked.m_Generation == m_Generation && walked.m_Folder.GetLength() == length &&
               std::memcmp(walked.m_Folder.GetText(), folder, length) == 0;
    };
    for (uint32_t recent : m_RecentWalked)
        if (matches(m_Walked[recent]))
            return &m_Walked[recent];
    const uint32_t hash = TextHash(folder, length);
    // Live entries fill their probe runs: every entry went stale at once.
    for (uint32_t slot = hash & (kWalkedSlots - 1); m_Walked[slot].m_Generation == m_Generation;
         slot = (slot + 1) & (kWalkedSlots - 1)) {
        if (m_Walked[slot].m_Hash == hash && matches(m_Walked[slot])) {
            m_RecentWalked[1] = m_RecentWalked[0];
            m_RecentWalked[0] = slot;
            return &m_Walked[slot];
        }
    }
    return nullptr;
}

bool CFolderListingCache::IsMissing(const char* path, unsigned length)
{
    unsigned slash = length;
    while (slash > 0 && path[slash - 1] != '/')
        --slash;
    // path[slash - 1] is the last '/', and slash > 0 as the path is absolute.
    const char* name = path + slash;
    if (IsSpecialDiskComponent(name, length - slash))
        return false;
    const unsigned folderLength = slash > 1 ? slash - 1 : 1;
    const CWalkedFolder* walked = FindWalked(path, folderLength);
    if (!walked)
        walked = WalkAndRemember(path, folderLength);
    if (!walked || walked->m_Walk == EWalk::Unknown)
        return false;
    return walked->m_Walk == EWalk::Missing || (walked->m_pListing->Current() && !walked->m_pListing->Match(name));
}

// Folders that cannot be told are remembered too, so that asking again costs nothing.
const CFolderListingCache::CWalkedFolder* CFolderListingCache::WalkAndRemember(const char* folder, unsigned length)
{
    // A change met on the way (a listing brought up to date takes in every folder's
    // changes) makes the walk start again.
    CFolderListing* listing = nullptr;
    EWalk walk = EWalk::Unknown;
    bool settled = false;
    for (int attempt = 0; attempt < 3 && !settled; ++attempt) {
        const uint64_t generation = m_Generation;
        walk = Walk(folder, length, listing);
        settled = m_Generation == generation;
    }
    if (!settled)
        return nullptr;
    if (m_WalkedUsedGeneration != m_Generation) {
        m_WalkedUsedGeneration = m_Generation;
        m_WalkedUsed = 0;
    }
    if (m_WalkedUsed >= kMaxWalked) {
        ForgetWalks(); // with the names each walk noted
        return nullptr;
    }
    const uint32_t hash = TextHash(folder, length);
    uint32_t slot = hash & (kWalkedSlots - 1);
    while (m_Walked[slot].m_Generation == m_Generation)
        slot = (slot + 1) & (kWalkedSlots - 1);
    CWalkedFolder& walked = m_Walked[slot];
    walked.m_Folder.Assign(folder, length);
    walked.m_Hash = hash;
    walked.m_Generation = m_Generation;
    walked.m_Walk = walk;
    walked.m_pListing = walk == EWalk::Found ? listing : nullptr;
    ++m_WalkedUsed;
    return &walked;
}

// From "/" down, each component is matched in its folder's listing as the resolver
// matches it; each name looked up is noted in its folder, so that a change to it ends
// the walk's answer, and each listing passed is marked, so that its end does.
CFolderListingCache::EWalk CFolderListingCache::Walk(const char* folder, unsigned length, CFolderListing*& found)
{
    // "." and ".." (and empty parts) are left to the disk.
    for (unsigned pos = 1; pos < length;) {
        unsigned end = pos;
        while (end < length && folder[end] != '/')
            ++end;
        if (IsSpecialDiskComponent(folder + pos, end - pos))
            return EWalk::Unknown;
        pos = end + 1;
    }
    const uint64_t generation = m_Generation;
    CStr resolved("/");
    CFolderListing* listing = GetWatched(resolved);
    if (!listing || m_Generation != generation)
        return EWalk::Unknown;
    for (unsigned pos = 1; pos < length;) {
        unsigned end = pos;
        while (end < length && folder[end] != '/')
            ++end;
        NoteWalkedName(listing, folder + pos, end - pos);
        const CStr component(folder + pos, end - pos);
        const char* actual = listing->Match(component.GetText());
        if (m_Generation != generation)
            return EWalk::Unknown;
        if (!actual)
            return EWalk::Missing;
        if (resolved.GetLength() > 1)
            resolved += '/';
        resolved += actual;
        listing = GetWatched(resolved);
        if (!listing || m_Generation != generation)
            return EWalk::Unknown;
        pos = end + 1;
    }
    listing->MarkWalked(m_Generation);
    found = listing;
    return EWalk::Found;
}

CFolderListing* CFolderListingCache::GetWatched(const CStr& folder)
{
    CFolderStamp stamp;
    if (!ReadFolderStamp(folder.GetText(), stamp))
        return nullptr;
    CFolderListing* listing = Get(stamp, folder.GetText());
    return listing && listing->Current() ? listing : nullptr;
}

void CFolderListingCache::NoteWalkedName(CFolderListing* listing, const char* name, unsigned length)
{
    if (!listing->NoteWalked(m_Generation, name, length)) {
        // Unnoted, the name could change unseen: no walk through here counts.
        listing->m_CheckedNs = 0;
        ForgetWalks();
    }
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

CFolderListing* CFolderListingCache::Get(const CFolderStamp& stamp, const char* folder)
{
    uint32_t slot = FindSlot(stamp.m_Device, stamp.m_Inode);
    CFolderListing* listing = m_pSlots[slot];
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
    CFolderListing* fresh = Scan(folder, stamp);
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

bool CFolderListingCache::EnsureTelling()
{
    if (m_Watches.IsTelling())
        return true;
    if (!m_Watches.StartTelling())
        return false;
    // Walks made before the mount table was watched cannot be trusted.
    ForgetWalks();
    return true;
}

bool CFolderListingCache::TakeChanges()
{
    const unsigned news = m_Watches.Ask();
    if (news & CFolderWatches::kMounts)
        ForgetWalks();
    if (news & CFolderWatches::kFolders)
        ApplyChanges();
    return news != 0;
}

CFolderListing* CFolderListingCache::Scan(const char* folder, const CFolderStamp& stamp)
{
    ++m_Scans;
    const int64_t now = NowNs();
    DIR* dir = opendir(folder);
    if (!dir)
        return nullptr;
    auto* listing = new (std::nothrow) CFolderListing;
    bool ok = listing != nullptr;
    // Watched before it is read, so no change can fall between the two; changes made
    // while it is read are applied afterwards, which leaves each name as it ended.
    if (ok)
        listing->m_Watch = m_Watches.Watch(folder, dirfd(dir));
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
    listing->Sort();
    listing->m_Stamp = stamp;
    listing->m_CheckedNs = now;
    return listing;
}

void CFolderListingCache::ApplyChanges() { m_Watches.ReadChanges(&ApplyChangeOf, this); }

void CFolderListingCache::ApplyChangeOf(void* cache, int watch, EFolderChange change, const char* name)
{
    static_cast<CFolderListingCache*>(cache)->ApplyChange(watch, change, name);
}

void CFolderListingCache::ApplyChange(int watch, EFolderChange change, const char* name)
{
    if (change == EFolderChange::Lost) {
        // Every watched listing is made again.
        ForgetWalks();
        for (CFolderListing* listing : m_pSlots) {
            if (listing && listing->m_Watch >= 0) {
                m_Watches.Unwatch(listing->m_Watch);
                listing->m_Watch = -1;
                listing->m_CheckedNs = 0;
            }
        }
        return;
    }
    CFolderListing* listing = nullptr;
    for (CFolderListing* candidate : m_pSlots)
        if (candidate && candidate->m_Watch == watch)
            listing = candidate;
    if (!listing)
        return;
    if (change == EFolderChange::Ended) {
        if (listing->m_WalkedGeneration == m_Generation)
            ForgetWalks();
        listing->m_Watch = -1;
        listing->m_CheckedNs = 0;
        return;
    }
    if (listing->WalkedThrough(m_Generation, name))
        ForgetWalks();
    if (change == EFolderChange::Added)
        listing->Insert(name);
    else
        listing->Remove(name);
}

bool PlatformKnowsPathMissing(const char* folder, const char* name, const char* otherFolder)
{
    if (!CFolderListingCache::GetInstance().KnowsMissing(folder, name, otherFolder))
        return false;
    // The opens this answer spares are missed opens all the same to a watcher.
    // They are told of as missing, as the listings found them.
    if (IsFileOpenWatched()) {
        char path[kJoinedPathSize];
        unsigned length = 0;
        const size_t nameLength = std::strlen(name);
        for (const char* from : {folder, otherFolder})
            if (from && JoinAbsolute(from, name, nameLength, path, length))
                NoteFileMissed(path);
    }
    return true;
}

void PlatformForgetFolderListings() { CFolderListingCache::GetInstance().ForgetAll(); }

uint64_t PlatformGetFolderScanCount() { return CFolderListingCache::GetInstance().GetScanCount(); }
