/*
 * Moves list rows as raw bytes within one owned block: InsertGap opens room, Remove closes it and
 * Free returns the block.
 */
#include "windows/ListRows.h"

#include "runtime/strings/ArrayStorage.h"
#include "runtime/strings/SmallBlockPool.h"

#include <cstring>

CListRow* CListRowArray::InsertGap(uint32_t index, uint32_t count)
{
    // The second test keeps m_Count + count from wrapping.
    if (index > m_Count || count > UINT32_MAX - m_Count)
        return nullptr;
    const uint32_t needed = m_Count + count;
    if (needed > m_Capacity) {
        uint32_t capacity = ArrayStorage::GrowCapacity(m_Count, m_Capacity);
        if (capacity < needed)
            capacity = needed;
        auto* rows = static_cast<CListRow*>(EngineNew(size_t(capacity) * sizeof(CListRow)));
        if (!rows)
            return nullptr;
        if (m_pRows) {
            std::memcpy(rows, m_pRows, size_t(m_Count) * sizeof(CListRow));
            // Released only after the copy; row pointers taken before the call are invalid from
            // here on.
            EngineDelete(m_pRows, size_t(m_Capacity) * sizeof(CListRow));
        }
        m_pRows = rows;
        m_Capacity = capacity;
    }
    std::memmove(m_pRows + index + count, m_pRows + index, size_t(m_Count - index) * sizeof(CListRow));
    m_Count += count;
    // The gap holds leftover bytes, so the caller must fill every row.
    return m_pRows + index;
}

void CListRowArray::Remove(uint32_t index, uint32_t count)
{
    if (index >= m_Count)
        return;
    // Of 5 rows, index 3 with count 9 removes 2.
    if (count > m_Count - index)
        count = m_Count - index;
    std::memmove(m_pRows + index, m_pRows + index + count, size_t(m_Count - index - count) * sizeof(CListRow));
    m_Count -= count;
}

void CListRowArray::Free()
{
    if (m_pRows)
        EngineDelete(m_pRows, size_t(m_Capacity) * sizeof(CListRow));
    m_pRows = nullptr;
    m_Count = 0;
    m_Capacity = 0;
}
