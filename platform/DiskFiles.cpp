/*
 * Gives the engine file access on a POSIX system: case-blind path lookup, wildcard search,
 * buffered handles, changes to entries, and clock conversion. Calls on existing entries turn '\'
 * into '/', try the path as spelled, and only on a miss walk it through one shared, mutex-guarded
 * cache of sorted folder listings. Calls that add, replace or remove an entry then mark that
 * folder's listing stale. An open handle keeps its own position and one buffer, holding either
 * read bytes or pending writes, and has no lock. A file opened with CreateWrite lives under a
 * temporary name until a successful close renames it over its target.
 */
#include "platform/DiskFiles.h"

#include "platform/DiskSync.h"
#include "runtime/strings/SmallBlockPool.h"
#include "runtime/strings/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;

// Counts 100 ns ticks and drops what is finer: 1 s and 250 ns give 10000000 + 2 ticks on top of
// the epoch offset. The sum is signed until the end, so seconds before 1970 subtract from the
// offset as they should.
uint64_t FileTimeFromTimespec(int64_t seconds, int64_t nanoseconds)
{
    return uint64_t(seconds * kTicksPerSecond + nanoseconds / 100 + int64_t(kFileTimeOfUnixEpoch));
}

timespec TimespecFromFileTime(uint64_t fileTime)
{
    const int64_t ticks = int64_t(fileTime) - int64_t(kFileTimeOfUnixEpoch);
    int64_t seconds = ticks / kTicksPerSecond;
    int64_t rest = ticks % kTicksPerSecond;
    // Division truncates toward zero, but tv_nsec may not be negative, so a time before 1970
    // borrows one second. For ticks = -1, seconds is 0 and rest is -1; they become -1 and 9999999,
    // which gives tv_nsec 999999900.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

int64_t FloorSeconds(uint64_t fileTime) { return int64_t(TimespecFromFileTime(fileTime).tv_sec); }

// Name order of folder listings and search results: folded, then by bytes so that
// names differing only in case keep one fixed order.
int CompareNames(const char* a, const char* b)
{
    const int folded = CompareTextNoCase(a, b);
    return folded != 0 ? folded : std::strcmp(a, b);
}

// Null becomes the empty path, which Resolve reports as not found. The functions below that split
// paths look for '/' only, so they need this form.
CStr Normalized(const char* path)
{
    CStr out(path ? path : "");
    out.ReplaceChar('\\', '/');
    return out;
}

// ---------------------------------------------------------------------------------
// Folder listings, remembered per folder (device and inode) so that resolving many
// names does not scan a folder each time. A listing is used while the folder's
// modification time is unchanged. Time stamps are coarse, so a listing made while its
// folder's time is recent may miss a change made in the same clock tick: such a
// listing is used once and made again on the next lookup.

// File names may have 255 bytes; the temporary name adds 12 to the target's.
constexpr size_t kMaxTempBaseName = 200;

constexpr int64_t kTrustMarginNs = 2000000000; // covers file systems with 2 s stamps
// Must stay a power of two, because Hash and FindSlot wrap with a mask of kListingSlots - 1.
constexpr uint32_t kListingSlots = 1024;
// Keeps at least a quarter of the slots empty, which is what ends the probe loop in FindSlot.
constexpr uint32_t kMaxListings = 768;

struct CFolderListing
{
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
    timespec m_ModTime{};
    // False forces a new scan on the next lookup even if the modification time still matches. Scan
    // sets it from the age of the folder's time, and Forget clears it.
    bool m_Trusted = false;
    uint32_t m_Count = 0;
    uint32_t* m_pOffsets = nullptr; // into m_pNames, sorted by CompareNames
    char* m_pNames = nullptr;
};

// Accepts a listing that Scan left half built, since its unset pointers are null. The struct comes
// from calloc and must be released with free, not delete.
void FreeListing(CFolderListing* listing)
{
    if (!listing)
        return;
    std::free(listing->m_pOffsets);
    std::free(listing->m_pNames);
    std::free(listing);
}

class CListingCache
{
public:
    ~CListingCache() { Clear(); }

    // Takes no lock itself: Get and ForgetAll call it with m_Mutex held, and a std::mutex cannot
    // be locked twice by one thread.
    void Clear()
    {
        for (CFolderListing*& slot : m_pSlots) {
            FreeListing(slot);
            slot = nullptr;
        }
        m_Used = 0;
    }

    // The entry of the folder that matches the name: exactly, else ignoring case
    // (the first such in byte order). False when none or the folder cannot be read.
    bool Find(const char* folder, const struct stat* known, const char* name, unsigned nameLength, CStr& found)
    {
        // The caller may pass the stat result it already has, which saves a system call. The empty
        // folder stands for the current one.
        struct stat st;
        if (known)
            st = *known;
        else if (stat(*folder ? folder : ".", &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        // The name may be one component inside a longer path, so it is copied to get a terminated
        // string for the comparisons.
        CStr key(name, nameLength);
        std::lock_guard<std::mutex> lock(m_Mutex);
        CFolderListing* listing = Get(st, *folder ? folder : ".");
        if (!listing)
            return false;
        const char* names = listing->m_pNames;
        // Searches by the folded name alone. That agrees with the sort order, which folds first,
        // so names differing only in case sit in one run and this finds its start.
        const uint32_t* first = std::lower_bound(listing->m_pOffsets, listing->m_pOffsets + listing->m_Count, key,
                                                 [names](uint32_t offset, const CStr& k) {
                                                     return CompareTextNoCase(names + offset, k.GetText()) < 0;
                                                 });
        const uint32_t* end = listing->m_pOffsets + listing->m_Count;
        const uint32_t* match = nullptr;
        // Walks the run for an exact spelling, keeping the first entry as the fallback. With
        // README and Readme on disk, "Readme" passes over README and finds its own entry, while
        // "readme" matches neither exactly and gets README.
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
        // Taken while the lock is still held, because a later Get on another thread may free this
        // listing.
        found = names + *match;
        return true;
    }

    // Marks the listing stale instead of freeing it, so Get can still fall back on it if the new
    // scan fails. A folder that can no longer be reached is ignored.
    void Forget(const char* folder)
    {
        struct stat st;
        if (stat(*folder ? folder : ".", &st) != 0)
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        const uint32_t slot = FindSlot(st.st_dev, st.st_ino);
        if (m_pSlots[slot]) {
            m_pSlots[slot]->m_Trusted = false;
        }
    }

    uint64_t GetScanCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Scans;
    }

    void ForgetAll()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Clear();
    }

private:
    // The multiplications push differences between nearby inode numbers into the high bits, so the
    // slot is taken from bit 40 upward and not from the low end.
    static uint32_t Hash(dev_t device, ino_t inode)
    {
        uint64_t h = uint64_t(inode) * 0x9E3779B97F4A7C15ull ^ uint64_t(device) * 0xC2B2AE3D27D4EB4Full;
        return uint32_t(h >> 40) & (kListingSlots - 1);
    }

    // Linear probing: returns the folder's slot, or the empty slot where it belongs. Entries are
    // never removed singly, only all together by Clear, so no probe chain can be broken by a gap.
    uint32_t FindSlot(dev_t device, ino_t inode) const
    {
        uint32_t slot = Hash(device, inode);
        while (m_pSlots[slot] && (m_pSlots[slot]->m_Device != device || m_pSlots[slot]->m_Inode != inode))
            slot = (slot + 1) & (kListingSlots - 1);
        return slot;
    }

    // Returns a listing that is valid only while m_Mutex is held. An existing entry is reused when
    // it is trusted and both parts of the modification time match; otherwise the folder is scanned
    // again and the old listing replaced in its slot.
    CFolderListing* Get(const struct stat& st, const char* folder)
    {
        uint32_t slot = FindSlot(st.st_dev, st.st_ino);
        CFolderListing* listing = m_pSlots[slot];
        if (listing && listing->m_Trusted && listing->m_ModTime.tv_sec == st.st_mtim.tv_sec &&
            listing->m_ModTime.tv_nsec == st.st_mtim.tv_nsec)
            return listing;
        CFolderListing* fresh = Scan(folder, st);
        if (!fresh)
            return listing; // keep what we had rather than nothing
        if (listing) {
            FreeListing(listing);
            m_pSlots[slot] = fresh;
            return fresh;
        }
        // A full table is emptied as a whole instead of evicting one entry. The slot found earlier
        // belonged to the old probe chain, so it must be looked up again.
        if (m_Used >= kMaxListings) {
            Clear();
            slot = FindSlot(st.st_dev, st.st_ino);
        }
        m_pSlots[slot] = fresh;
        ++m_Used;
        return fresh;
    }

    // Reads the folder into one block of terminated names and a sorted array of offsets into it.
    // Returns null, with everything freed, when the folder cannot be opened or memory or offset
    // range runs out.
    CFolderListing* Scan(const char* folder, const struct stat& st)
    {
        ++m_Scans;
        // The clock is read before the folder, and st was also taken before. A change during the
        // scan then either alters the modification time seen by the next lookup or falls inside
        // the untrusted margin.
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        DIR* dir = opendir(folder);
        if (!dir)
            return nullptr;
        // Zeroed memory gives null arrays and a count of 0, so realloc can start from nothing and
        // FreeListing works at any point of failure.
        auto* listing = static_cast<CFolderListing*>(std::calloc(1, sizeof(CFolderListing)));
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
                // Doubling keeps the number of reallocations low, and the second term covers the
                // first name or a long one. A first name "a.txt" needs 6 bytes with its
                // terminator, so the block starts at 262.
                const size_t capacity = std::max(namesCapacity * 2, namesSize + length + 256);
                char* grown = static_cast<char*>(std::realloc(listing->m_pNames, capacity));
                if (!grown) {
                    ok = false;
                    break;
                }
                listing->m_pNames = grown;
                namesCapacity = capacity;
            }
            // Offsets are 32 bits wide, so a folder whose names would pass that range is given up
            // instead of wrapping.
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
            // An offset is stored and not a pointer, because a later realloc may move the block of
            // names.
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
                  [names](uint32_t a, uint32_t b) { return CompareNames(names + a, names + b) < 0; });
        listing->m_Device = st.st_dev;
        listing->m_Inode = st.st_ino;
        listing->m_ModTime = st.st_mtim;
        const int64_t modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        const int64_t scanned = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
        // A folder changed at second 100 and scanned at 101.5 is not trusted, since 102 is not
        // below 101.5; scanned at 102.5 it is. A modification time in the future is not trusted
        // either.
        listing->m_Trusted = modified + kTrustMarginNs < scanned;
        return listing;
    }

    std::mutex m_Mutex;
    CFolderListing* m_pSlots[kListingSlots] = {};
    uint32_t m_Used = 0;
    uint64_t m_Scans = 0;
};

// Never destroyed: files closed by other static objects at exit still reach it.
CListingCache& Listings()
{
    static CListingCache* cache = new CListingCache;
    return *cache;
}

// Index of the last '/', or -1 if there is none. The empty path is answered first because it has
// no last byte to search back from.
int LastSlash(const CStr& path) { return path.IsEmpty() ? -1 : path.FindChar('/', path.GetLength() - 1, false); }

// The folder part of a normalized path ("" for the current folder, "/" for the root).
CStr FolderOf(const CStr& path)
{
    const int last = LastSlash(path);
    if (last < 0)
        return CStr();
    if (last == 0)
        return CStr("/");
    return path.Mid(0, unsigned(last));
}

// Points into the path's own text, so it is valid only while that string is alive and unchanged. A
// path ending in '/' gives an empty name.
const char* NamePart(const CStr& path)
{
    const int last = LastSlash(path);
    return path.GetText() + (last < 0 ? 0 : last + 1);
}

// Resolves a normalized path that does not exist as given, component by component:
// from the deepest folder above it that exists as given, each further component is
// looked up in its folder's listing.
bool ResolveMissing(const CStr& path, CStr& out)
{
    const char* p = path.GetText();
    const unsigned length = path.GetLength();
    struct stat st;
    int start = -1; // index of the '/' that ends the exact prefix, -1 for none
    bool haveFolderStat = false;
    // Tries ever shorter prefixes, since the parts that exist as spelled need no listing. For
    // "/data/Maps/A.TXT" with "/data/maps/a.txt" on disk, "/data/Maps" fails and "/data" succeeds,
    // so start is 5 and only "Maps" and "A.TXT" are looked up.
    for (int i = int(length) - 1; i >= 0; --i) {
        if (p[i] != '/')
            continue;
        const CStr prefix = i == 0 ? CStr("/") : CStr(p, unsigned(i));
        if (stat(prefix.GetText(), &st) == 0 && S_ISDIR(st.st_mode)) {
            start = i;
            haveFolderStat = true;
            break;
        }
    }
    CStr resolved;
    unsigned pos = 0;
    if (start >= 0) {
        resolved.Assign(p, unsigned(start) + 1);
        pos = unsigned(start) + 1;
    }
    // The test is <= so that a path ending in '/' still gets a last, empty component, which ends
    // the loop through the check on last.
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
        // Listings leave out "." and "..", and doubled or trailing slashes give empty components.
        // These are copied through, because a lookup would report them missing.
        const bool special = componentLength == 0 || (componentLength == 1 && component[0] == '.') ||
                             (componentLength == 2 && component[0] == '.' && component[1] == '.');
        if (special) {
            resolved.Append(component, componentLength);
        } else if (Listings().Find(folder.GetText(), haveFolderStat ? &st : nullptr, component, componentLength, actual)) {
            resolved.Append(actual);
        } else {
            // Missing: the rest keeps the case it is given.
            resolved.Append(component, length - pos);
            // The caller gets a usable path even on failure: existing folders in their real
            // spelling, then the given remainder. Creating a file or folder relies on this.
            out = resolved;
            return false;
        }
        // st described only the first folder searched; later components sit in other folders and
        // need their own stat.
        haveFolderStat = false;
        if (last)
            break;
        resolved += '/';
        pos = end + 1;
    }
    out = resolved;
    // A name found in a listing may be a dangling link or may have been removed since, so
    // existence is checked on the finished path.
    return stat(out.GetText(), &st) == 0;
}

// True means something exists at out, whether spelled as given or differing in case. False still
// fills out with the path a new entry should take; an empty input gives an empty one.
bool Resolve(const CStr& path, CStr& out)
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
    return ResolveMissing(path, out);
}

// Needed after each change to a folder's entries: a change within the same clock tick may leave
// the modification time as it was, and a trusted listing would then go on being used.
void ForgetFolderOf(const CStr& path) { Listings().Forget(FolderOf(path).GetText()); }

// Both stat calls follow links, so callers see the type, mode and times of what a link points at.
bool StatResolved(const char* path, CStr& resolved, struct stat& st)
{
    const CStr normalized = Normalized(path);
    if (!Resolve(normalized, resolved))
        return false;
    return stat(resolved.GetText(), &st) == 0;
}

bool HasWildcard(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

// Classic wildcard matching of a whole name, ignoring case.
bool MatchWildcards(const char* name, const char* nameEnd, const char* pattern, const char* patternEnd)
{
    // Remembers only the latest '*': where the pattern goes on after it and where the name would
    // resume. On a mismatch, that star takes one more byte. For "aab" and "*ab", the 'b' fails on
    // the second 'a', the star then takes the first 'a', and "ab" matches.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (name < nameEnd) {
        if (pattern < patternEnd && *pattern == '*') {
            star = ++pattern;
            resume = name;
        } else if (pattern < patternEnd && (*pattern == '?' || FoldLower(uint8_t(*pattern)) == FoldLower(uint8_t(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (pattern < patternEnd && *pattern == '*')
        ++pattern;
    return pattern == patternEnd;
}

// ---------------------------------------------------------------------------------

uint32_t NextRandom()
{
    static uint32_t state = 0;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (state == 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        // The process id is mixed in so that processes starting at the same moment are likely to
        // draw different names. A zero state must be avoided, as xorshift would return 0 for ever.
        state = uint32_t(now.tv_nsec) ^ uint32_t(now.tv_sec) ^ (uint32_t(getpid()) << 16) ^ 0x9E3779B9u;
        if (state == 0)
            state = 1;
    }
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Writes the low digits * 4 bits, highest digit first and padded with zeros: 0x1A3 with 4 digits
// gives 0, 1, A, 3. More than 8 digits would shift past the width of the value.
void AppendHex(CStr& out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        out += g_HexDigits[(value >> (i * 4)) & 15];
}

} // namespace

// ---------------------------------------------------------------------------------

// A file descriptor with one buffer that caches what was read or holds what is yet
// to be written, so that small reads and writes and seeks cost no system call.
class CDiskHandle : public CEngineAllocated
{
public:
    // Also the limit from which a request skips the buffer and goes directly between the caller's
    // memory and the file.
    static constexpr int32_t kBufferSize = 16384;

    // Frees the buffer only. The descriptor is closed, and pending bytes written, by
    // PlatformCloseFile.
    ~CDiskHandle() { std::free(m_pBuffer); }

    bool Flush();
    bool EnsureBuffer();

    int m_Fd = -1;
    EDiskOpenMode m_Mode = EDiskOpenMode::Read;
    CStr m_Target; // CreateWrite: the path the file takes on close
    // The file being written, in the target's folder. Closing renames it to m_Target or, after a
    // failure, unlinks it.
    CStr m_Temp;
    // Once set it stays set, and Flush then returns false, so one failed write keeps a CreateWrite
    // file from replacing its target.
    bool m_Failed = false;
    // The position callers see. Transfers use pread and pwrite with explicit offsets, so the
    // descriptor's own offset plays no part and a seek only changes this value.
    int64_t m_Position = 0;
    uint8_t* m_pBuffer = nullptr;
    int64_t m_BufferStart = 0;  // file offset of the buffer's first byte
    int32_t m_BufferLength = 0; // bytes valid in the buffer
    bool m_Dirty = false;       // the buffer holds bytes not yet written
    int64_t m_Size = 0;         // the file's size as this handle left it
    // Writes inside the file leave the size alone; only one that ends past it raises it.
    void Wrote(int64_t end) { m_Size = end > m_Size ? end : m_Size; }
};

bool CDiskHandle::EnsureBuffer()
{
    if (!m_pBuffer)
        m_pBuffer = static_cast<uint8_t*>(std::malloc(kBufferSize));
    return m_pBuffer != nullptr;
}

bool CDiskHandle::Flush()
{
    if (!m_Dirty)
        return !m_Failed;
    // Cleared before writing, so a failed buffer is dropped and not tried again by the next call.
    m_Dirty = false;
    int32_t done = 0;
    while (done < m_BufferLength) {
        const ssize_t n = pwrite(m_Fd, m_pBuffer + done, size_t(m_BufferLength - done), off_t(m_BufferStart + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_Failed = true;
            m_BufferLength = 0;
            return false;
        }
        // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. After
        // success the buffer keeps its bytes and can still serve reads.
        done += int32_t(n);
    }
    Wrote(m_BufferStart + m_BufferLength);
    return !m_Failed;
}

bool PlatformGetFileInfo(const char* path, CDiskFileInfo& info)
{
    CStr resolved;
    struct stat st;
    if (!StatResolved(path, resolved, st))
        return false;
    info.m_IsFolder = S_ISDIR(st.st_mode);
    info.m_ReadOnly = (st.st_mode & S_IWUSR) == 0;
    // A folder's st_size is a detail of the file system, so folders report 0.
    info.m_Size = info.m_IsFolder ? 0 : uint64_t(st.st_size);
    info.m_AccessTime = FileTimeFromTimespec(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    info.m_WriteTime = FileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    info.m_CreationTime = info.m_WriteTime;
    struct statx sx;
    // The call can succeed without a birth time; only the bit in stx_mask tells whether the field
    // was filled. Otherwise the write time set above stands.
    if (statx(AT_FDCWD, resolved.GetText(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        info.m_CreationTime = FileTimeFromTimespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

// When this returns false, resolved still holds the path at which a new entry could be created.
bool PlatformResolvePath(const char* path, CStr& resolved)
{
    return Resolve(Normalized(path), resolved);
}

bool PlatformMatchPattern(const char* name, const char* pattern)
{
    const char* nameEnd = name + std::strlen(name);
    const char* patternEnd = pattern + std::strlen(pattern);
    const size_t patternLength = size_t(patternEnd - pattern);
    const bool nameHasDot = std::strchr(name, '.') != nullptr;
    // A final ".*" also accepts names without a dot, by dropping those two bytes: "*.*" matches
    // "README" as "*" would. The length test keeps the two reads inside the pattern.
    if (patternLength >= 2 && patternEnd[-2] == '.' && patternEnd[-1] == '*') {
        if (MatchWildcards(name, nameEnd, pattern, patternEnd))
            return true;
        return !nameHasDot && MatchWildcards(name, nameEnd, pattern, patternEnd - 2);
    }
    // A final '.' asks for a name with no dot at all: "*." matches "README" but not "a.txt".
    if (patternLength >= 1 && patternEnd[-1] == '.')
        return !nameHasDot && MatchWildcards(name, nameEnd, pattern, patternEnd - 1);
    return MatchWildcards(name, nameEnd, pattern, patternEnd);
}

void CDiskSearch::Add(const char* name, bool isFolder, uint64_t size, uint64_t writeTime)
{
    CDiskFindEntry entry;
    entry.m_Name = name;
    entry.m_IsFolder = isFolder;
    entry.m_Size = isFolder ? 0 : size;
    entry.m_WriteTime = writeTime;
    m_Entries.Add(entry);
}

void CDiskSearch::Sort()
{
    std::sort(m_Entries.begin(), m_Entries.end(), [](const CDiskFindEntry& a, const CDiskFindEntry& b) {
        return CompareNames(a.m_Name.GetText(), b.m_Name.GetText()) < 0;
    });
}

bool CDiskSearch::Run(const char* pattern)
{
    // Earlier results go first, so a search that fails leaves the list empty.
    m_Entries.FreeStorage();
    const CStr path = Normalized(pattern);
    const CStr folder = FolderOf(path);
    const char* namePattern = NamePart(path);
    if (!*namePattern)
        return false;
    // Without a wildcard this is one lookup, and the entry carries the name as spelled on disk,
    // not as asked for. Wildcards count only in the last component; in the folder part they are
    // ordinary characters.
    if (!HasWildcard(namePattern)) {
        CStr resolved;
        struct stat st;
        if (!StatResolved(path.GetText(), resolved, st))
            return false;
        Add(NamePart(resolved), S_ISDIR(st.st_mode), uint64_t(st.st_size),
            FileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
        return true;
    }
    CStr resolvedFolder;
    if (folder.IsNotEmpty() && !Resolve(folder, resolvedFolder))
        return false;
    const char* folderText = folder.IsEmpty() ? "." : resolvedFolder.GetText();
    DIR* dir = opendir(folderText);
    if (!dir)
        return false;
    const bool isRoot = std::strcmp(folderText, "/") == 0;
    // "." and ".." contain dots, so the matcher refuses them for "*."; this lets them through for
    // that pattern. In the root they are left out for every pattern.
    const bool subfolderPattern = std::strcmp(namePattern, "*.") == 0;
    CStr entryPath;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (dots && isRoot)
            continue;
        if (!PlatformMatchPattern(name, namePattern) && !(dots && subfolderPattern))
            continue;
        entryPath = folderText;
        entryPath.AppendPath(name);
        struct stat st;
        if (stat(entryPath.GetText(), &st) != 0)
            continue; // a dangling link
        Add(name, S_ISDIR(st.st_mode), uint64_t(st.st_size), FileTimeFromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    }
    closedir(dir);
    // readdir gives no particular order, so sorting makes the results repeatable.
    Sort();
    return GetCount() > 0;
}

CDiskHandle* PlatformOpenFile(const char* path, EDiskOpenMode mode)
{
    const CStr normalized = Normalized(path);
    if (normalized.IsEmpty())
        return nullptr;
    CDiskHandle* handle = new CDiskHandle;
    if (!handle)
        return nullptr;
    handle->m_Mode = mode;
    struct stat st;
    int fd = -1;
    if (mode != EDiskOpenMode::CreateWrite) {
        // The name as given first; only a miss resolves it component by component.
        const int openFlags = (mode == EDiskOpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
        fd = open(normalized.GetText(), openFlags);
        // Only a missing path is worth a second try in another case. Other errors, such as denied
        // access, would not be cured by it.
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            CStr resolved;
            if (ResolveMissing(normalized, resolved))
                fd = open(resolved.GetText(), openFlags);
        }
        // A folder is no file, and a read-only file is not opened for writing.
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
                        (mode == EDiskOpenMode::ReadWrite && (st.st_mode & S_IWUSR) == 0))) {
            close(fd);
            fd = -1;
        }
    } else {
        // Write beside the target and take its place on close. A link is replaced by
        // writing to what it points at.
        CStr target;
        // The result is not needed: target is filled for an existing file and for a new one.
        Resolve(normalized, target);
        mode_t keepMode = 0;
        bool hadTarget = false;
        // lstat shows the link itself. Renaming onto a link would replace the link and leave its
        // file untouched, so the target becomes the real path.
        if (lstat(target.GetText(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                if (char* real = realpath(target.GetText(), nullptr)) {
                    target = real;
                    std::free(real);
                }
            }
            if (stat(target.GetText(), &st) == 0) {
                if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
                    delete handle;
                    return nullptr;
                }
                keepMode = st.st_mode & 07777;
                hadTarget = true;
            }
        }
        // The temporary file must share the target's folder, since rename cannot move a file
        // between file systems.
        const CStr folder = FolderOf(target);
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            // Named after the target where the name leaves room for the mark.
            CStr temp(folder);
            temp.AppendPath(".");
            if (std::strlen(NamePart(target)) <= kMaxTempBaseName)
                temp += NamePart(target);
            temp += ".zm";
            AppendHex(temp, NextRandom(), 8);
            // O_EXCL makes creation fail if the name is taken, so no other file is overwritten;
            // only that error leads to another random name. A target "save.dat" gives
            // ".save.dat.zm" and 8 hex digits.
            fd = open(temp.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                handle->m_Temp = temp;
            else if (errno != EEXIST)
                break;
        }
        // A new file gets its mode from 0666 and the umask, so the mode of the file being replaced
        // is copied over explicitly.
        if (fd >= 0 && hadTarget)
            (void)fchmod(fd, keepMode);
        handle->m_Target = target;
    }
    if (fd < 0) {
        delete handle;
        return nullptr;
    }
    handle->m_Fd = fd;
    handle->m_Size = fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
    return handle;
}

int32_t PlatformReadFile(CDiskHandle* file, void* buffer, int32_t count)
{
    if (!file || !buffer || count <= 0 || file->m_Mode == EDiskOpenMode::CreateWrite)
        return 0;
    // Pending writes must reach the file first: the read may need the same bytes, and refilling
    // the buffer would overwrite them.
    if (file->m_Dirty && !file->Flush())
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int64_t offset = file->m_Position - file->m_BufferStart;
        if (file->m_pBuffer && offset >= 0 && offset < file->m_BufferLength) {
            int32_t n = file->m_BufferLength - int32_t(offset);
            if (n > count - done)
                n = count - done;
            std::memcpy(out + done, file->m_pBuffer + offset, size_t(n));
            done += n;
            file->m_Position += n;
            continue;
        }
        const int32_t want = count - done;
        // Decided anew on each pass: of 20000 bytes asked with 5000 buffered, 15000 remain, which
        // is below the limit and goes through the buffer. Without memory for a buffer, reads go
        // directly to the caller.
        if (want >= CDiskHandle::kBufferSize || !file->EnsureBuffer()) {
            const ssize_t n = pread(file->m_Fd, out + done, size_t(want), off_t(file->m_Position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += int32_t(n);
            file->m_Position += n;
            if (n < want)
                break;
            continue;
        }
        const ssize_t n = pread(file->m_Fd, file->m_pBuffer, CDiskHandle::kBufferSize, off_t(file->m_Position));
        if (n < 0 && errno == EINTR)
            continue;
        // Set even at end of file or on an error, where length 0 marks the buffer as empty, so
        // bytes of the old range are not taken for this one.
        file->m_BufferStart = file->m_Position;
        file->m_BufferLength = n > 0 ? int32_t(n) : 0;
        if (n <= 0)
            break;
    }
    return done;
}

// Returns the bytes accepted, which may still be only in the buffer; an error in writing those
// shows up in a later flush or in the close.
int32_t PlatformWriteFile(CDiskHandle* file, const void* data, int32_t count)
{
    if (!file || !data || count <= 0 || file->m_Mode == EDiskOpenMode::Read)
        return 0;
    // Bytes join the buffer while they continue it; anything else writes it out first.
    if (file->m_Dirty && file->m_Position != file->m_BufferStart + file->m_BufferLength && !file->Flush())
        return 0;
    // A buffer that is not dirty may hold bytes from a read. They are dropped here, so the buffer
    // never mixes read bytes with pending ones.
    if (!file->m_Dirty) {
        file->m_BufferStart = file->m_Position;
        file->m_BufferLength = 0;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    int32_t done = 0;
    while (done < count) {
        if (!file->EnsureBuffer() || count - done >= CDiskHandle::kBufferSize) {
            // Bytes already waiting precede these in call order, so they are written first.
            if (!file->Flush())
                return done;
            const ssize_t n = pwrite(file->m_Fd, in + done, size_t(count - done), off_t(file->m_Position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                file->m_Failed = true;
                return done;
            }
            done += int32_t(n);
            file->m_Position += n;
            file->Wrote(file->m_Position);
            file->m_BufferStart = file->m_Position;
            file->m_BufferLength = 0;
            continue;
        }
        int32_t n = CDiskHandle::kBufferSize - file->m_BufferLength;
        if (n > count - done)
            n = count - done;
        std::memcpy(file->m_pBuffer + file->m_BufferLength, in + done, size_t(n));
        file->m_BufferLength += n;
        file->m_Dirty = true;
        done += n;
        file->m_Position += n;
        if (file->m_BufferLength == CDiskHandle::kBufferSize && !file->Flush())
            return done;
        // The full buffer has just been written, so the next bytes start a new range at the
        // current position.
        if (!file->m_Dirty) {
            file->m_BufferStart = file->m_Position;
            file->m_BufferLength = 0;
        }
    }
    return done;
}

// Origin 1 counts from the current position, 2 from the end, and other values from the start. A
// negative result is refused and leaves the position unchanged; one past the end is allowed, and
// reads there return 0.
bool PlatformSeekFile(CDiskHandle* file, int64_t offset, int origin)
{
    if (!file)
        return false;
    int64_t base = 0;
    if (origin == 1)
        base = file->m_Position;
    else if (origin == 2)
        base = PlatformGetFileSize(file);
    const int64_t position = base + offset;
    if (position < 0)
        return false;
    file->m_Position = position;
    return true;
}

int64_t PlatformTellFile(CDiskHandle* file) { return file ? file->m_Position : -1; }

int64_t PlatformGetFileSize(CDiskHandle* file)
{
    if (!file)
        return 0;
    // Pending bytes count as part of the file: with m_Size 100 and 30 dirty bytes starting at 90,
    // the answer is 120.
    int64_t size = file->m_Size;
    if (file->m_Dirty && file->m_BufferStart + file->m_BufferLength > size)
        size = file->m_BufferStart + file->m_BufferLength;
    return size;
}

bool PlatformSetFileSize(CDiskHandle* file, int64_t size)
{
    // Flushing first matters: bytes still pending could otherwise be written after the cut and
    // lengthen the file again. The position is not moved, even when it now lies past the end.
    if (!file || size < 0 || file->m_Mode == EDiskOpenMode::Read || !file->Flush())
        return false;
    // What was read beyond the new end is gone.
    file->m_BufferLength = 0;
    if (ftruncate(file->m_Fd, off_t(size)) != 0)
        return false;
    file->m_Size = size;
    return true;
}

// Hands the buffer to the system only; PlatformSyncFile also waits for the disk.
bool PlatformFlushFile(CDiskHandle* file) { return file && file->Flush(); }

// Frees the handle whatever the result, so it must not be used again. A CreateWrite file is
// renamed only after its last bytes are written and the descriptor closed without error, so the
// target holds either its old content or all of the new.
bool PlatformCloseFile(CDiskHandle* file)
{
    if (!file)
        return false;
    bool ok = file->Flush();
    if (close(file->m_Fd) != 0)
        ok = false;
    if (file->m_Mode == EDiskOpenMode::CreateWrite) {
        if (ok && rename(file->m_Temp.GetText(), file->m_Target.GetText()) != 0)
            ok = false;
        if (!ok)
            unlink(file->m_Temp.GetText());
        // Done after a failure as well, because the temporary file came and went in this folder.
        ForgetFolderOf(file->m_Target);
    }
    delete file;
    return ok;
}

void PlatformDiscardFile(CDiskHandle* file)
{
    if (!file)
        return;
    file->m_Dirty = false;
    // Makes the flush inside the close fail, which sends a CreateWrite file down the unlink path.
    // In ReadWrite mode only the buffered bytes are lost; those already written stay in the file.
    file->m_Failed = true;
    PlatformCloseFile(file);
}

bool PlatformCreateFolder(const char* path)
{
    CStr normalized = Normalized(path);
    // With a trailing '/', FolderOf would take "a/b/" apart as "a/b" and the wrong listing would
    // be marked stale. The root keeps its single slash.
    while (normalized.GetLength() > 1 && normalized.GetByteAt(normalized.GetLength() - 1) == '/')
        normalized.Delete(normalized.GetLength() - 1, 1);
    CStr resolved;
    if (normalized.IsEmpty() || Resolve(normalized, resolved))
        return false;
    if (mkdir(resolved.GetText(), 0777) != 0)
        return false;
    ForgetFolderOf(resolved);
    return true;
}

bool PlatformRemoveFile(const char* path)
{
    CStr resolved;
    struct stat st;
    // unlink asks for write access to the folder, not to the file, so the read-only rule has to be
    // enforced here.
    if (!StatResolved(path, resolved, st) || S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
        return false;
    if (unlink(resolved.GetText()) != 0)
        return false;
    ForgetFolderOf(resolved);
    return true;
}

bool PlatformSetReadOnly(const char* path, bool readOnly)
{
    CStr resolved;
    struct stat st;
    if (!StatResolved(path, resolved, st))
        return false;
    // Setting clears the write bit for everybody, but clearing gives it back to the owner alone:
    // 0666 becomes 0444 and then 0644. The mask on the next line removes the file type bits.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return chmod(resolved.GetText(), mode & 07777) == 0;
}

bool PlatformSetFileTimes(const char* path, const uint64_t* accessTime, const uint64_t* writeTime)
{
    CStr resolved;
    struct stat st;
    if (!StatResolved(path, resolved, st))
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT tells utimensat to leave that time alone, so a null argument needs no read of the
    // old value.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (accessTime)
        times[0] = TimespecFromFileTime(*accessTime);
    if (writeTime)
        times[1] = TimespecFromFileTime(*writeTime);
    return utimensat(AT_FDCWD, resolved.GetText(), times, 0) == 0;
}

bool PlatformCreateTempFile(const char* folder, const char* prefix, CStr& path)
{
    if (!folder || !*folder)
        return false;
    CStr safePrefix;
    for (const char* p = prefix ? prefix : ""; *p && safePrefix.GetLength() < 32; ++p) {
        const uint8_t ch = uint8_t(*p);
        // Separators and control bytes become '_', so the prefix cannot lead into another folder:
        // "a/b" gives "a_b" before the 8 hex digits. At most 32 bytes are used.
        safePrefix += (ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\' || ch == ':') ? '_' : char(ch);
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CStr name(folder);
        name.AppendPath(safePrefix.GetText());
        AppendHex(name, NextRandom(), 8);
        name += ".tmp";
        // The empty file is left in place to hold the name, readable and writable by its owner
        // only. The path is set only on success.
        const int fd = open(name.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            path = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

uint64_t PlatformGetSystemFileTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now.tv_sec, now.tv_nsec);
}

bool PlatformLocalTimeToFileTime(const CCalendarTime& local, uint64_t& fileTime)
{
    tzset();
    struct tm fields{};
    fields.tm_year = local.m_Year - 1900;
    fields.tm_mon = local.m_Month - 1;
    fields.tm_mday = local.m_Day;
    fields.tm_hour = local.m_Hour;
    fields.tm_min = local.m_Minute;
    fields.tm_sec = local.m_Second;
    // Lets mktime work out whether daylight saving time applies to that date.
    fields.tm_isdst = -1;
    fields.tm_wday = -1; // mktime sets it on success
    const time_t seconds = mktime(&fields);
    // A return of -1 is also a valid time, one second before 1970 in UTC, so failure is told by
    // the weekday, which mktime sets to 0 to 6 on success.
    if (fields.tm_wday < 0)
        return false;
    fileTime = FileTimeFromTimespec(int64_t(seconds), 0);
    return true;
}

namespace {

// struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
void FromTm(const struct tm& fields, CCalendarTime& out)
{
    out.m_Year = fields.tm_year + 1900;
    out.m_Month = fields.tm_mon + 1;
    out.m_Day = fields.tm_mday;
    out.m_Hour = fields.tm_hour;
    out.m_Minute = fields.tm_min;
    out.m_Second = fields.tm_sec;
}

} // namespace

bool PlatformFileTimeToLocalTime(uint64_t fileTime, CCalendarTime& local)
{
    // localtime_r is not required to read the time zone settings itself, so they are loaded first.
    tzset();
    // Rounds down, so half a second before 1970 falls in second -1, not 0. The fraction is lost.
    const time_t seconds = time_t(FloorSeconds(fileTime));
    struct tm fields;
    if (!localtime_r(&seconds, &fields))
        return false;
    FromTm(fields, local);
    return true;
}

bool PlatformFileTimeToUtcTime(uint64_t fileTime, CCalendarTime& utc)
{
    const time_t seconds = time_t(FloorSeconds(fileTime));
    struct tm fields;
    if (!gmtime_r(&seconds, &fields))
        return false;
    FromTm(fields, utc);
    return true;
}

// Frees every listing, so the next lookup in each folder scans it anew; the scan count is kept.
void PlatformForgetFolderListings() { Listings().ForgetAll(); }

// Counts scans begun, including those of folders that could not be opened.
uint64_t PlatformGetFolderScanCount() { return Listings().GetScanCount(); }

// Syncing a handle needs its descriptor, so it lives with the handles (see DiskSync.h).
bool PlatformSyncFile(CDiskHandle* file)
{
    if (!file || !file->Flush())
        return false;
    // Runs once for each call that gets past the flush, whether or not the sync succeeds and
    // however often it is retried.
    PlatformCountSync();
    // For a CreateWrite handle this syncs the temporary file, as the rename comes only with the
    // close.
    while (fdatasync(file->m_Fd) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
