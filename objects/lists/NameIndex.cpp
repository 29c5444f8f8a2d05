#include "objects/lists/NameIndex.h"

#include "runtime/strings/SmallBlockPool.h"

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
    if (count <= m_Capacity / 2)
        return true;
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
