#pragma once

// PlatformResolvePath and the disk-name helpers ask this cache for folder listings.
#include "platform/DiskNames.h"
#include "platform/FolderWatches.h"

#include <cstdint>
#include <mutex>

struct CFolderListing;
struct CFolderStamp;

// Resolving many names must not scan a folder each time, so folder listings are
// remembered per folder (device and inode). On local file systems the cache watches
// each listed folder (FolderWatches.h) and applies its changes to the listing, so even
// a folder that changes all the time is listed once. Elsewhere, or without a watch, a
// listing is used while the folder's modification time is unchanged.
//
// That a name is missing can be told without asking the disk: absolute folders are
// walked once from "/" through watched listings, and what each folder text led to is
// remembered until a change touches a name the walk looked up on its way (or a watch
// ends, or something is mounted or unmounted). An answer that a name is missing
// first takes in the changes that arrived since the last one, so files made by this
// process or any other are seen at once.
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
        CFolderListing* m_pListing = nullptr; // Found: the folder's listing
    };
    static constexpr uint32_t kSlots = 1024;
    static constexpr uint32_t kMaxListings = 768;
    static constexpr uint32_t kWalkedSlots = 1024;
    static constexpr uint32_t kMaxWalked = 768;

    CFolderListingCache();
    void FreeListing(CFolderListing* listing);
    void Clear();
    uint32_t FindSlot(uint64_t device, uint64_t inode) const;
    CFolderListing* Get(const CFolderStamp& stamp, const char* folder);
    CFolderListing* Scan(const char* folder, const CFolderStamp& stamp);
    void ApplyChanges();
    static void ApplyChangeOf(void* cache, int watch, EFolderChange change, const char* name);
    void ApplyChange(int watch, EFolderChange change, const char* name);
    void LoseWatches(); // a child process must not read its parent's changes
    bool EnsureTelling();
    // Applies the changes that arrived; false when there were none.
    bool TakeChanges();
    // Every walked folder is forgotten.
    void ForgetWalks() { ++m_Generation; }
    bool IsMissing(const char* path, unsigned length);
    CWalkedFolder* FindWalked(const char* folder, unsigned length);
    const CWalkedFolder* WalkAndRemember(const char* folder, unsigned length);
    EWalk Walk(const char* folder, unsigned length, CFolderListing*& found);
    CFolderListing* GetWatched(const CStr& folder);
    void NoteWalkedName(CFolderListing* listing, const char* name, unsigned length);

    std::mutex m_Mutex;
    CFolderListing* m_pSlots[kSlots] = {};
    uint32_t m_Used = 0;
    uint64_t m_Scans = 0;
    CFolderWatches m_Watches;
    uint64_t m_Generation = 1;
    CWalkedFolder m_Walked[kWalkedSlots];
    uint32_t m_WalkedUsed = 0; // live entries of m_Walked
    uint64_t m_WalkedUsedGeneration = 0; // the generation m_WalkedUsed counts
    uint32_t m_RecentWalked[2] = {}; // slots of m_Walked found last, tried first
};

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
