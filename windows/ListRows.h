#pragma once

#include <cstdint>

// One row of a list box: an item of the model on show, with its place in the tree.
struct CListRow
{
    int32_t m_Key = -1;
    // Its children are in the rows right below it.
    uint8_t m_Expanded = 0;
    uint8_t m_HasChildren = 0;
    // 0 for the root's children.
    int32_t m_Depth = 0;
    int32_t m_ParentKey = -1;
    // Bit d: the row or its ancestor at depth d is the last child of its parent (the
    // tree lines stop there).
    uint32_t m_LastChildMask = 0;
};

// The rows of a list box, owned: a block that grows to the larger of the count needed
// and 1.2 times its capacity, with rows inserted and removed in runs.
class CListRowArray
{
public:
    CListRowArray() = default;
    ~CListRowArray() { Free(); }
    CListRowArray(const CListRowArray&) = delete;
    CListRowArray& operator=(const CListRowArray&) = delete;

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    CListRow& operator[](uint32_t i) { return m_pRows[i]; }
    const CListRow& operator[](uint32_t i) const { return m_pRows[i]; }
    CListRow* GetData() { return m_pRows; }

    // Room for count more rows at the index (not beyond the count), the rows after it
    // moved down; null when there is no memory, and nothing changed.
    CListRow* InsertGap(uint32_t index, uint32_t count);
    // The rows [index, index + count) within the array.
    void Remove(uint32_t index, uint32_t count);
    void Free();

private:
    CListRow* m_pRows = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};
