/*
 * Holds the names of one folder as consecutive strings in one buffer, with an array of offsets
 * that carries the sorted order. A listing is filled by Append calls and one Sort, which also
 * builds the filter; Match, Insert and Remove search by halves and so need that order. Match asks
 * the filter first, which spares the search for most absent names. Separately, each listing keeps
 * hashes of the names looked up during one generation, so that a later change to such a name can
 * be recognized.
 */
#include "platform/FolderListing.h"

#include "platform/DiskNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Doubles an array's capacity (to the first one when it has none); false when memory
// runs out.
bool GrowWords(uint32_t*& words, uint32_t& capacity, uint32_t first)
{
    const uint32_t grownCapacity = capacity ? capacity * 2 : first;
    auto* grown = static_cast<uint32_t*>(std::realloc(words, grownCapacity * sizeof(uint32_t)));
    // A failed realloc leaves the old block valid, so words and capacity change only after
    // success.
    if (!grown)
        return false;
    words = grown;
    capacity = grownCapacity;
    return true;
}

} // namespace

CFolderStamp FolderStampOf(const struct stat& st)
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
    stamp = FolderStampOf(st);
    return true;
}

uint32_t FoldedNameHash(const char* name, unsigned length)
{
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < length; ++i) {
        const uint8_t ch = uint8_t(name[i]);
        // Only ASCII letters are folded, as in Match. If the two differed, the filter could turn
        // away a name that Match would find.
        h = (h ^ (ch >= 'A' && ch <= 'Z' ? ch + 32u : ch)) * 16777619u;
    }
    return h;
}

CFolderListing::~CFolderListing()
{
    std::free(m_pWalked);
    std::free(m_pFilter);
    std::free(m_pOffsets);
    std::free(m_pNames);
}

// May return the end of the offsets, so callers check for it before reading. The pointer lasts
// only until Append grows the array.
uint32_t* CFolderListing::LowerBound(const char* name) const
{
    const char* names = m_pNames;
    return std::lower_bound(m_pOffsets, m_pOffsets + m_Count, name, [names](uint32_t offset, const char* key) {
        return CompareDiskNames(names + offset, key) < 0;
    });
}

const char* CFolderListing::Match(const char* name) const
{
    if (!MayHold(name))
        return nullptr;
    // The first name not below the name ignoring case (as CompareTextNoCase orders):
    // every name between two others begins with what those two share with the name,
    // so each comparison starts after the shorter such part.
    const auto fold = [](char ch) {
        const unsigned u = uint8_t(ch);
        return u >= 'A' && u <= 'Z' ? u + 32 : u;
    };
    uint32_t low = 0, high = m_Count;
    unsigned sharedLow = 0, sharedHigh = 0;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const char* candidate = m_pNames + m_pOffsets[middle];
        // Both bounds share at least this many characters with the name, so everything between
        // them does too: with 4 shared below and 3 above, comparison starts at index 3.
        unsigned i = sharedLow < sharedHigh ? sharedLow : sharedHigh;
        while (fold(candidate[i]) == fold(name[i]) && name[i])
            ++i;
        if (fold(candidate[i]) < fold(name[i])) {
            low = middle + 1;
            sharedLow = i;
        } else {
            // Equal names land here as well, so low ends at the first of a group that differs only
            // in case.
            high = middle;
            sharedHigh = i;
        }
    }
    // Names equal ignoring case follow in byte order; the exact one wins.
    const auto sameFolded = [&fold](const char* a, const char* b) {
        for (; fold(*a) == fold(*b); ++a, ++b)
            if (!*a)
                return true;
        return false;
    };
    const char* match = nullptr;
    for (uint32_t at = low; at < m_Count && sameFolded(m_pNames + m_pOffsets[at], name); ++at) {
        const char* candidate = m_pNames + m_pOffsets[at];
        // With "README" and "Readme" in the folder, "readme" gets "README", the first in byte
        // order, while "Readme" gets itself.
        if (!match)
            match = candidate;
        if (std::strcmp(candidate, name) == 0)
            return candidate;
    }
    return match;
}

bool CFolderListing::Append(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    // Offsets are 32 bits wide, so the buffer must not outgrow them.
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
    // Both arrays have room before anything is written, so a failure leaves the names and the
    // count as they were.
    if (m_Count == m_OffsetsCapacity && !GrowWords(m_pOffsets, m_OffsetsCapacity, 64))
        return false;
    std::memcpy(m_pNames + m_NamesSize, name, length);
    m_pOffsets[m_Count++] = uint32_t(m_NamesSize);
    m_NamesSize += length;
    return true;
}

void CFolderListing::Sort()
{
    const char* names = m_pNames;
    // Only the offsets move; the text stays where Append put it.
    std::sort(m_pOffsets, m_pOffsets + m_Count,
              [names](uint32_t a, uint32_t b) { return CompareDiskNames(names + a, names + b) < 0; });
    MakeFilter();
}

void CFolderListing::Insert(const char* name)
{
    uint32_t* at = LowerBound(name);
    // Only an exact duplicate is dropped; a name that differs in case becomes an entry of its own.
    if (at != m_pOffsets + m_Count && std::strcmp(m_pNames + *at, name) == 0)
        return;
    // Kept as an index because Append may move the array.
    const uint32_t index = uint32_t(at - m_pOffsets);
    if (!Append(name)) {
        m_CheckedNs = 0; // made again on its next use
        return;
    }
    const uint32_t offset = m_pOffsets[m_Count - 1];
    // Append put the new offset last, and the shift overwrites that slot. Offsets 0, 5, 9 with 14
    // appended and index 1 become 0, 5, 5, 9 and then 0, 14, 5, 9.
    std::memmove(m_pOffsets + index + 1, m_pOffsets + index, (m_Count - 1 - index) * sizeof(uint32_t));
    m_pOffsets[index] = offset;
    // Rebuilt once there are fewer than 8 bits per name: 1024 bits last for 128 names, and the
    // 129th brings 4096.
    if (m_pFilter && 8u * m_Count > m_FilterBits)
        MakeFilter();
    else if (m_pFilter)
        AddToFilter(name);
}

void CFolderListing::Remove(const char* name)
{
    uint32_t* at = LowerBound(name);
    if (at == m_pOffsets + m_Count || std::strcmp(m_pNames + *at, name) != 0)
        return;
    // The text stays in m_pNames without an offset, and the filter bit stays because another name
    // may share it.
    std::memmove(at, at + 1, size_t(m_pOffsets + m_Count - at - 1) * sizeof(uint32_t));
    --m_Count;
}

void CFolderListing::MarkWalked(uint64_t generation)
{
    // The first call for a new generation empties the list but keeps its memory.
    if (m_WalkedGeneration != generation) {
        m_WalkedGeneration = generation;
        m_WalkedCount = 0;
    }
}

bool CFolderListing::NoteWalked(uint64_t generation, const char* name, unsigned length)
{
    MarkWalked(generation);
    const uint32_t hash = FoldedNameHash(name, length);
    for (uint32_t i = 0; i < m_WalkedCount; ++i)
        if (m_pWalked[i] == hash)
            return true;
    if (m_WalkedCount == m_WalkedCapacity && !GrowWords(m_pWalked, m_WalkedCapacity, 8))
        return false;
    m_pWalked[m_WalkedCount++] = hash;
    return true;
}

bool CFolderListing::WalkedThrough(uint64_t generation, const char* name) const
{
    // Hashes left from another generation do not count, even though they are still stored.
    if (m_WalkedGeneration != generation || m_WalkedCount == 0)
        return false;
    const uint32_t hash = FoldedNameHash(name, unsigned(std::strlen(name)));
    for (uint32_t i = 0; i < m_WalkedCount; ++i)
        if (m_pWalked[i] == hash)
            return true;
    return false;
}

void CFolderListing::MakeFilter()
{
    uint32_t bits = 1024;
    // The size stays a power of two so that a mask can pick the bit. 100 names ask for 1600 bits
    // and get 2048, in 32 words.
    while (bits < 16u * m_Count && bits < (1u << 28))
        bits *= 2;
    std::free(m_pFilter);
    m_pFilter = static_cast<uint64_t*>(std::calloc(bits / 64, sizeof(uint64_t)));
    // Without memory the listing still works: MayHold then lets every name through to the search.
    m_FilterBits = m_pFilter ? bits : 0;
    if (m_pFilter)
        for (uint32_t i = 0; i < m_Count; ++i)
            AddToFilter(m_pNames + m_pOffsets[i]);
}

void CFolderListing::AddToFilter(const char* name)
{
    const uint32_t bit = FoldedNameHash(name, unsigned(std::strlen(name))) & (m_FilterBits - 1);
    // Bit 70 is bit 6 of word 1.
    m_pFilter[bit / 64] |= uint64_t(1) << (bit % 64);
}

bool CFolderListing::MayHold(const char* name) const
{
    if (!m_pFilter)
        return true;
    const uint32_t bit = FoldedNameHash(name, unsigned(std::strlen(name))) & (m_FilterBits - 1);
    // A clear bit proves the name absent; a set one may come from another name, so Match still
    // searches.
    return (m_pFilter[bit / 64] >> (bit % 64)) & 1;
}
