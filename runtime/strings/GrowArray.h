#pragma once

#include "runtime/strings/ArrayStorage.h"

#include <cstdint>

// Growable array embedded in its owner: items, count, capacity. Storage of bytewise
// elements (pointers, numbers, small records) comes from the small-block pool; other
// elements (strings) live in a heap array of constructed elements. It grows by the
// shared rule and never shrinks until freed.
template <typename T>
class CGrowArray
{
public:
    CGrowArray() = default;
    ~CGrowArray() { FreeStorage(); }
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    uint32_t Add(const T& element)
    {
        if (m_Count + 1 > m_Capacity) {
            // The element may live in the old storage.
            T copy(element);
            SetCapacity(ArrayStorage::GrowCapacity(m_Count, m_Capacity));
            if (m_Count + 1 > m_Capacity)
                return m_Count; // no storage: nothing added
            m_pItems[m_Count] = std::move(copy);
        } else {
            m_pItems[m_Count] = element;
        }
        return m_Count++;
    }

    void SetCapacity(uint32_t n)
    {
        if (m_Capacity >= n)
            return;
        T* items = ArrayStorage::Alloc<T, true>(n);
        if (!items)
            return;
        ArrayStorage::Move(items, m_pItems, m_Count);
        ArrayStorage::Free<T, true>(m_pItems, m_Capacity);
        m_pItems = items;
        m_Capacity = n;
    }

    void RemoveAt(uint32_t index)
    {
        if (index >= m_Count)
            return;
        ArrayStorage::RemoveAt(m_pItems, index, m_Count);
        --m_Count;
    }

    void FreeStorage()
    {
        ArrayStorage::Free<T, true>(m_pItems, m_Capacity);
        m_pItems = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    T* GetData() { return m_pItems; }
    const T* GetData() const { return m_pItems; }
    T& operator[](uint32_t i) { return m_pItems[i]; }
    const T& operator[](uint32_t i) const { return m_pItems[i]; }
    T* begin() { return m_pItems; }
    T* end() { return m_pItems + m_Count; }
    const T* begin() const { return m_pItems; }
    const T* end() const { return m_pItems + m_Count; }

private:
    T* m_pItems = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};
