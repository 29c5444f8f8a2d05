#pragma once

#include <cstddef>
#include <cstdint>

struct stat;

// Identity and modification time of a folder.
struct CFolderStamp
{
    uint64_t m_Device = 0;
    uint64_t m_Inode = 0;
    int64_t m_ModifiedNs = 0; // nanoseconds since 1970
};

CFolderStamp FolderStampOf(const struct stat& status);
// False when the path names no folder; "" is the current folder.
bool ReadFolderStamp(const char* folder, CFolderStamp& stamp);

// Names compare ignoring case, so a name is known by the hash of its folded bytes; two
// names with one hash only cost some work made again.
uint32_t FoldedNameHash(const char* name, unsigned length);

// The names of one folder, sorted by CompareDiskNames, as the folder listing cache
// keeps them: with the watch that brings them up to date, and the names that walks of
// the cache looked up here.
struct CFolderListing
{
    CFolderListing() = default;
    ~CFolderListing();
    CFolderListing(const CFolderListing&) = delete;
    CFolderListing& operator=(const CFolderListing&) = delete;

    // The entry that matches the name: exactly, else the first ignoring case; null when
    // none does.
    const char* Match(const char* name) const;
    // Up to date by its watch, not waiting to be made again.
    bool Current() const { return m_Watch >= 0 && m_CheckedNs != 0; }

    // Appends a name in no order; false when memory runs out. Sort puts the names
    // appended in order.
    bool Append(const char* name);
    void Sort();
    // A change the watch told of.
    void Insert(const char* name);
    void Remove(const char* name);

    // The walks of the generation lead through here (the names noted before are another
    // generation's).
    void MarkWalked(uint64_t generation);
    // Notes a name a walk of the generation looked up here; false when memory runs out.
    bool NoteWalked(uint64_t generation, const char* name, unsigned length);
    // A walk of the generation looked the name up here.
    bool WalkedThrough(uint64_t generation, const char* name) const;

    CFolderStamp m_Stamp;
    int64_t m_CheckedNs = 0; // when the listing was made or last brought up to date; 0: make it again
    int m_Watch = -1;        // the watch that keeps it up to date, -1 without one
    uint64_t m_WalkedGeneration = 0; // the generation whose walks noted m_pWalked

private:
    uint32_t* LowerBound(const char* name) const;
    // Sixteen bits or more per name keep false hits rare.
    void MakeFilter();
    void AddToFilter(const char* name);
    bool MayHold(const char* name) const;

    uint32_t m_Count = 0;
    uint32_t m_WalkedCount = 0;
    uint32_t m_WalkedCapacity = 0;
    uint32_t* m_pWalked = nullptr; // folded hashes of the names walks looked up here
    uint32_t m_OffsetsCapacity = 0;
    uint32_t* m_pOffsets = nullptr; // into m_pNames
    char* m_pNames = nullptr;
    size_t m_NamesSize = 0;
    size_t m_NamesCapacity = 0;
    // One bit per folded name hash, so that most names the folder lacks are told at
    // once; a removed name leaves its bit. Null when it could not be made.
    uint64_t* m_pFilter = nullptr;
    uint32_t m_FilterBits = 0; // a power of two
};
