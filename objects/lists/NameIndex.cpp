/*
 * Maps names to indices with open addressing and linear probing. Add calls Reserve before it
 * probes, and Reserve keeps at least half the slots free, so a probe in Add or Find reaches a free
 * slot and stops. Entries are not removed singly; Clear drops the whole table.
 */
#include "objects/lists/NameIndex.h"

#include "runtime/strings/SmallBlockPool.h"

#include <cstring>

uint32_t CNameIndex::Hash(const char* name, size_t length)
{
    uint64_t hash = 0x9E3779B97F4A7C15u ^ length;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, name + i, 8);
        hash = (hash ^ FoldWordLower(word)) * 0xFF51AFD7ED558CCDu;
    }
    // The last 1 to 7 bytes are padded with zeros; the length in the seed still tells a short name
    // from one that really ends in zero bytes.
    if (i < length) {
        uint64_t word = 0;
        std::memcpy(&word, name + i, length - i);
        hash = (hash ^ FoldWordLower(word)) * 0xFF51AFD7ED558CCDu;
    }
    return uint32_t(hash ^ (hash >> 32));
}

CNameIndex::~CNameIndex() { Clear(); }

void CNameIndex::Clear()
{
    EngineDelete(m_pSlots, sizeof(CSlot) * size_t(m_Capacity));
    m_pSlots = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}

bool CNameIndex::Reserve(uint32_t count)
{
    // 16 slots take 8 names; the ninth asks for 9 > 8 and doubles the table to 32.
    if (count <= m_Capacity / 2)
        return true;
    // A larger count would need 2^32 slots, and the doubling below would wrap to 0 and never end.
    if (count > 0x40000000u)
        return false;
    uint32_t capacity = 16;
    while (capacity / 2 < count)
        capacity *= 2;
    auto* slots = static_cast<CSlot*>(EngineNew(sizeof(CSlot) * size_t(capacity)));
    if (!slots)
        return false;
    for (uint32_t i = 0; i < capacity; ++i)
        slots[i] = {0, -1};
    // The names in it are distinct, so their hashes alone place them again.
    for (uint32_t i = 0; i < m_Capacity; ++i) {
        if (m_pSlots[i].m_Index < 0)
            continue;
        uint32_t slot = m_pSlots[i].m_Hash & (capacity - 1);
        while (slots[slot].m_Index >= 0)
            slot = (slot + 1) & (capacity - 1);
        slots[slot] = m_pSlots[i];
    }
    EngineDelete(m_pSlots, sizeof(CSlot) * size_t(m_Capacity));
    m_pSlots = slots;
    m_Capacity = capacity;
    return true;
}
