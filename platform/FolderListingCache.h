#pragma once

#include "runtime/strings/Str.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct stat;

// Names on disk as the engine expects them: they compare ignoring case ('A'-'Z'
// folded), and '\' separates folders like '/'. A path component that does not exist
// exactly resolves to an entry of its folder that differs from it only in case; new
// files keep the case they are given. Relative paths resolve against the process's
// current folder.
//
// Resolving many names must not scan a folder each time, so folder listings are
// remembered per folder (device and inode). On local file systems the cache watches
// each listed folder (inotify) and applies its changes to the listing, so even a
// folder that changes all the time is listed once. Elsewhere, or without a watch, a
// listing is used while the folder's modification time is unchanged.
//
// That a name is missing can be told without asking the disk: absolute folders are
// walked once from "/" through watched listings, and what each folder text led to is
// remembered until a change touches a name the walk looked up on its way (or a watch
// ends, or something is mounted or unmounted). An answer that a name is missing
// first takes in the changes that arrived since the last one, so files made by this
// process or any other are seen at once.

// Identity and modification time of a folder.
struct CFolderStamp
{
    uint64_t m_Device = 0;
    uint64_t m_Inode = 0;
    int64_t m_ModifiedNs = 0; // nanoseconds since 1970
};

class CFolderListingCache
{
public:
    // Never destroyed: files closed by other static objects at exit still reach it.
    static CFolderListingCache& GetInstance();

    // The entry of the folder that matches the name: exactly, else ignoring case (the
    // first such in byte order). False when none or the folder cannot be read. The
    // folder's stamp is read unless the caller has it.
    bool Find(const char* folder, const CFolderStamp* stamp, const char* name, unsigned nameLength, CStr& found);
    // True only when the watched listings show that the name names nothing on disk in
    // the folder, nor in the other folder when one is given (see
    // PlatformKnowsPathMissing).
    bool KnowsMissing(const char* folder, const char* name, const char* otherFolder);
    // The folder's listing is made again on its next use.
    void Forget(const char* folder);
    void ForgetAll();
    uint64_t GetScanCount();

private:
    struct CListing;
    class CChangeRing;
    enum class EWalk
    {
        Found,
        Missing, // a folder on the way is missing
        Unknown, // the listings cannot tell
    };
    // A folder text as asked and what the walk from "/" found for it.
    struct CWalkedFolder
    {
        CStr m_Folder;
        uint32_t m_Hash = 0;
        uint64_t m_Generation = 0; // stale unless the cache's
        EWalk m_Walk = EWalk::Unknown;
        CListing* m_pListing = nullptr; // Found: the folder's listing
    };
    static constexpr uint32_t kSlots = 1024;
    static constexpr uint32_t kMaxListings = 768;
    static constexpr uint32_t kWalkedSlots = 1024;
    static constexpr uint32_t kMaxWalked = 768;

    CFolderListingCache();
    void FreeListing(CListing* listing);
    void Clear();
    uint32_t FindSlot(uint64_t device, uint64_t inode) const;
    CListing* Get(const CFolderStamp& stamp, const char* folder);
    CListing* Scan(const char* folder, const CFolderStamp& stamp);
    void Watch(CListing* listing, const char* folder);
    void ApplyChanges();
    void ApplyChange(int watch, uint32_t mask, const char* name);
    void LoseWatches(); // a child process must not read its parent's changes
    bool EnsureNotify();
    bool EnsurePoll();
    // Applies the changes that arrived; false when there were none.
    bool TakeChanges();
    // Every walked folder is forgotten.
    void ForgetWalks() { ++m_Generation; }
    bool IsMissing(const char* path, unsigned length);
    CWalkedFolder* FindWalked(const char* folder, unsigned length);
    const CWalkedFolder* WalkAndRemember(const char* folder, unsigned length);
    EWalk Walk(const char* folder, unsigned length, CListing*& found);
    CListing* GetWatched(const CStr& folder);
    void MarkWalked(CListing* listing);
    void NoteWalkedName(CListing* listing, const char* name, unsigned length);

    std::mutex m_Mutex;
    CListing* m_pSlots[kSlots] = {};
    uint32_t m_Used = 0;
    uint64_t m_Scans = 0;
    int m_Notify = -1; // the inotify instance, -1 before the first watch or without one
    bool m_NotifyFailed = false;
    // Told of changes to the watched folders and of the mount table: by a wait of no
    // time, or without a system call by the ring while it works.
    int m_Poll = -1;
    int m_Mounts = -1;
    bool m_PollFailed = false;
    CChangeRing* m_pRing = nullptr;
    std::atomic<bool> m_RingOwnerEnded{false};
    uint64_t m_Generation = 1;
    CWalkedFolder m_Walked[kWalkedSlots];
    uint32_t m_WalkedUsed = 0; // live entries of m_Walked
    uint64_t m_WalkedUsedGeneration = 0; // the generation m_WalkedUsed counts
    uint32_t m_RecentWalked[2] = {}; // slots of m_Walked found last, tried first
};

// The path as the disk spells it: each component that exists in another case takes
// the disk's spelling; from the first missing component on, the path keeps the case
// it is given (a name to create). True when the whole path exists.
bool PlatformResolvePath(const char* path, CStr& resolved);

// True only when the watched folder listings show, without asking the disk, that
// PlatformOpenFile finds nothing at the name in the folder (joined with '/' unless
// the folder is empty or ends in a separator), nor in the other folder when one is
// given. False when something may be there or the listings cannot tell: a relative
// path, a folder on the way that is not watched.
bool PlatformKnowsPathMissing(const char* folder, const char* name, const char* otherFolder = nullptr);

// Forgets every remembered folder listing (tests and benchmarks).
void PlatformForgetFolderListings();
// Number of folder scans made so far (tests and benchmarks).
uint64_t PlatformGetFolderScanCount();

// Helpers of the disk services. A normalized path has '/' for every '\'.
CStr NormalizedDiskPath(const char* path);
// The folder part of a normalized path ("" for the current folder, "/" for the root).
CStr DiskFolderOf(const CStr& path);
const char* DiskNamePart(const CStr& path);
// Name order of folder listings and search results: folded, then by bytes so that
// names differing only in case keep one fixed order.
int CompareDiskNames(const char* a, const char* b);
// PlatformResolvePath of a normalized path.
bool ResolveDiskPath(const CStr& normalized, CStr& out);
// The same for a normalized path known not to exist as given; the status of what it
// names is read when it exists.
bool ResolveMissingDiskPath(const CStr& normalized, CStr& out, struct stat* status = nullptr);
// Resolves the path and reads the status of what it names; false when nothing is there.
bool StatResolvedDiskPath(const char* path, CStr& resolved, struct stat& status);
// Makes the listing of the path's folder again on its next use (after a change).
void ForgetListingOfFolderOf(const CStr& path);
