#pragma once

#include "runtime/strings/TextHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A hash of names to indices that ignores ASCII case, for lookups that would
// otherwise compare every name. It keeps only the hash and the index of each name;
// the names stay with their owner, which answers nameAt(index) when two hashes meet.
// So an index that outlived a change of its owner gives wrong answers, never reads
// freed text. Per name the first index added is kept.
class CNameIndex
{
public:
    CNameIndex() = default;
    ~CNameIndex();
    CNameIndex(const CNameIndex&) = delete;
    CNameIndex& operator=(const CNameIndex&) = delete;

    // The same for names that differ only in the case of ASCII letters.
    static uint32_t Hash(const char* name, size_t length);
    // True when text (zero-terminated) is the name of that length, ignoring case.
    static bool Matches(const char* text, const char* name, size_t length)
    {
        return strnlen(text, length + 1) == length && EqualBytesNoCase(text, name, unsigned(length));
    }

    void Clear();
    uint32_t GetCount() const { return m_Count; }

    // Adds index under the name unless an equal name is there already. False when
    // memory runs out (the index is then empty and must not be trusted).
    template <typename NameAt>
    bool Add(const char* name, size_t length, int32_t index, NameAt nameAt)
    {
        if (!Reserve(m_Count + 1)) {
            Clear();
            return false;
        }
        const uint32_t hash = Hash(name, length);
        uint32_t slot = hash & (m_Capacity - 1);
        for (; m_pSlots[slot].m_Index >= 0; slot = (slot + 1) & (m_Capacity - 1))
            if (m_pSlots[slot].m_Hash == hash && Matches(nameAt(m_pSlots[slot].m_Index), name, length))
                return true;
        m_pSlots[slot] = {hash, index};
        ++m_Count;
        return true;
    }

    // The index of the name, -1 when absent.
    template <typename NameAt>
    int32_t Find(const char* name, size_t length, NameAt nameAt) const
    {
        if (!m_Count)
            return -1;
        const uint32_t hash = Hash(name, length);
        for (uint32_t slot = hash & (m_Capacity - 1); m_pSlots[slot].m_Index >= 0; slot = (slot + 1) & (m_Capacity - 1))
            if (m_pSlots[slot].m_Hash == hash && Matches(nameAt(m_pSlots[slot].m_Index), name, length))
                return m_pSlots[slot].m_Index;
        return -1;
    }

private:
    struct CSlot
    {
        uint32_t m_Hash;
        int32_t m_Index; // -1: free
    };

    // Room for count names at most half the slots full.
    bool Reserve(uint32_t count);

    CSlot* m_pSlots = nullptr;
    uint32_t m_Capacity = 0; // a power of two
    uint32_t m_Count = 0;
};
