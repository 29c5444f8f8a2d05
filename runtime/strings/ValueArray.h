#pragma once

#include "runtime/strings/ArrayStorage.h"
#include "runtime/strings/Str.h"

#include <cstdint>
#include <utility>

// Growable array of small records held by value, with virtual release, clear and
// add. Storage lives on the heap: a raw block for plain records, a heap array of
// constructed elements for records holding strings or virtual tables.
template <typename T>
class CValueArray
{
public:
    CValueArray() = default;
    virtual ~CValueArray() { FreeStorage(); }
    CValueArray(const CValueArray&) = delete;
    CValueArray& operator=(const CValueArray&) = delete;

    // Sets the count to 0; storage and element values stay until overwritten.
    virtual void RemoveAll() { m_Count = 0; }

    virtual uint32_t Add(const T& element)
    {
        if (m_Count + 1 > m_Capacity) {
            T copy(element);
            if (!Grow(ArrayStorage::GrowCapacity(m_Count, m_Capacity)))
                return m_Count;
            m_pItems[m_Count] = std::move(copy);
        } else {
            m_pItems[m_Count] = element;
        }
        return m_Count++;
    }

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // The two arrays trade their elements and storage.
    void Swap(CValueArray& other)
    {
        std::swap(m_pItems, other.m_pItems);
        std::swap(m_Count, other.m_Count);
        std::swap(m_Capacity, other.m_Capacity);
    }
    T& operator[](uint32_t i) { return m_pItems[i]; }
    const T& operator[](uint32_t i) const { return m_pItems[i]; }
    T* begin() { return m_pItems; }
    T* end() { return m_pItems + m_Count; }
    const T* begin() const { return m_pItems; }
    const T* end() const { return m_pItems + m_Count; }

protected:
    void FreeStorage()
    {
        ArrayStorage::Free<T, false>(m_pItems, m_Capacity);
        m_pItems = nullptr;
        m_Count = 0;
        m_Capacity = 0;
    }

private:
    bool Grow(uint32_t n)
    {
        T* items = ArrayStorage::Alloc<T, false>(n);
        if (!items)
            return false;
        ArrayStorage::Move(items, m_pItems, m_Count);
        ArrayStorage::Free<T, false>(m_pItems, m_Capacity);
        m_pItems = items;
        m_Capacity = n;
        return true;
    }

    T* m_pItems = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};

// Array of owned heap strings: destroyed last to first, then the storage is freed.
class CStrPtrArray : public CValueArray<CStr*>
{
public:
    ~CStrPtrArray() override
    {
        for (uint32_t i = GetCount(); i-- > 0;)
            delete (*this)[i];
    }
};

// A heap block holding the count n and n empty strings; null when the heap fails.
inline CStr* NewStrArray(uint32_t n) { return ArrayStorage::NewArrayOf<CStr>(n); }
// Destroys the strings of an array made by NewStrArray and frees its block.
inline void DeleteStringArray(CStr* strings) { ArrayStorage::DeleteArrayOf(strings); }
