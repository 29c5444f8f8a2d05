#pragma once

#include "objects/classes/PropertyDecl.h"
#include "runtime/strings/Str.h"

#include <cstdint>

// The storage of an array value (object arrays, record arrays): a block of items,
// how many are in use and how many the block holds. Declarations reach it untyped
// through GetStorage (CArrayPropertyDecl); the member classes see it typed through
// TArrayValue.
struct CArrayStorage
{
    void* m_pItems = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};

// Read access to the items of an array member whose block holds T.
template <typename T>
class TArrayValue : protected CArrayStorage
{
public:
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    T& operator[](uint32_t i) { return Items()[i]; }
    const T& operator[](uint32_t i) const { return Items()[i]; }
    T* begin() { return Items(); }
    T* end() { return Items() + m_Count; }
    const T* begin() const { return Items(); }
    const T* end() const { return Items() + m_Count; }

protected:
    TArrayValue() = default;
    ~TArrayValue() = default;

    T* Items() const { return static_cast<T*>(m_pItems); }
    CArrayStorage& Storage() { return *this; }
};

// What the array declarations share: their values are arrays in a CArrayStorage, of
// at most kMaxCount items.
class CArrayPropertyDecl : public CPropertyDecl
{
public:
    // More items than this fail the read.
    static constexpr uint32_t kMaxCount = 65536;

    using CPropertyDecl::CPropertyDecl;
    bool IsSingleValue() const override { return false; }

    virtual CArrayStorage& GetStorage(void* target) const = 0;
    const CArrayStorage& GetStorage(const void* target) const { return GetStorage(const_cast<void*>(target)); }

    void SetMemberName(const char* name) { m_MemberName = name; }

private:
    CStr m_MemberName;
};
